// A file in a directory of the tool's own below $TMPDIR (else /tmp): both are removed when the
// object goes, and when a handled signal ends the tool (tool_signals.h).
#pragma once

#include <string>

#include "tool_signals.h"

namespace xqscript {

class TempFile {
public:
    TempFile() = default;
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Makes the directory and the empty file `base` in it (mode 0600); false with `error`
    // ("no temporary directory: reason") when that fails. `what` names the content for the
    // message of the file size limit.
    bool Create(const std::string& base, const std::string& what, std::string& error);
    // The content is complete: the file size limit, when it strikes later, is another file's,
    // so its message no longer names this one (a signal still removes it).
    void Stored();
    const std::string& Path() const { return m_path; }
    const std::string& Dir() const { return m_dir; }
    bool Exists() const { return !m_dir.empty(); }

private:
    std::string m_dir, m_path;
    RemovedOnSignal m_removed;
};

}  // namespace xqscript
