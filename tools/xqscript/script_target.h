// Where convert, slot-convert and build put the script they write: the file a PendingFile
// replaces (pending_file.h), or standard output for "-". The writers need a file they can read
// back (for the check code, and build's comparison), so standard output gets the script once it
// is complete, copied from a file in a temporary directory of the tool's own.
#pragma once

#include <memory>
#include <string>

#include "pending_file.h"
#include "temp_file.h"

namespace xqscript {

class ScriptTarget {
public:
    explicit ScriptTarget(const std::string& arg);

    static bool IsStandardOutput(const std::string& arg) { return arg == "-"; }

    bool Ok() const { return m_strError.empty() && m_pending && m_pending->Ok(); }
    // Why the last step failed, naming the target and the system's reason.
    const std::string& Error() const { return m_strError.empty() && m_pending ? m_pending->Error() : m_strError; }
    // The library's replacement, for the writer's OpenForWrite.
    const NSXQ_script::TFileReplacement& Replacement() const { return m_pending->Replacement(); }
    // The file the writer writes.
    std::string Path() const { return m_pending->Path(); }
    // True when the target is written as the commands go (a device or FIFO).
    bool Direct() const { return m_pending->Direct(); }
    // The target in messages: as given, "<stdout>" for standard output.
    const std::string& Shown() const { return m_strShown; }
    // Puts the complete script in place, or on standard output (a failed write to it is said
    // once, at the end: StandardOutput::Finish).
    bool Commit();

private:
    bool CopyToStandardOutput();

    std::string m_strShown, m_strError;
    TempFile m_kept;  // the directory of the script for standard output
    std::unique_ptr<PendingFile> m_pending;
};

}  // namespace xqscript
