// The place a subcommand writes a file to: the target is either left as it was or replaced
// whole by the complete new content.
//
// The content is written to a temporary file beside the target ("NAME.xqtmp-XXXXXX");
// Commit() gives it the target's permissions (0666 less the umask for a new file) and renames
// it over the target. Until then the destructor removes it, so a failure leaves the target as
// it was and no half-written file.
#pragma once

#include <string>

namespace xqscript {

class PendingFile {
public:
    // Creates the temporary file; Ok() says whether that worked.
    explicit PendingFile(const std::string& target);
    // Removes the temporary file unless Commit() put it in place.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    bool Ok() const { return !m_path.empty(); }
    // Where a writer opens the file: directory ("" for the current one), name, and both joined.
    const std::string& Path() const { return m_path; }
    std::string Dir() const;
    std::string Name() const;

    // Renames the written and flushed file over the target; false (target unchanged, the
    // temporary file still removed later) when it could not.
    bool Commit();

private:
    std::string m_target, m_path;
};

}  // namespace xqscript
