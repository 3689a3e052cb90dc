// The place a subcommand writes a file to: the library's safe replacement
// (scriptutil/scriptreplace.h: the target is either left as it was or replaced whole, and it
// stays what it was), with what a program adds around it.
//
// - A target that a rename would not keep as it is (other hard links, an owner or group the
//   tool may not give) is rewritten in place, as the library documents.
// - Until Commit(), the temporary file is removed by the destructor and when SIGINT, SIGTERM,
//   SIGHUP or SIGXFSZ arrives (signals the process ignored stay ignored). On those signals the
//   process then ends as the signal asks, except SIGXFSZ: that one says the file size limit
//   was reached and ends with exit code 2.
// - What the replacement did beside the target (a leftover of a cut-short run removed) is said
//   on standard error.
//
// One PendingFile at a time in a process: the size message names one target.
#pragma once

#include <scriptutil/scriptutil.h>

#include <cstddef>
#include <string>

namespace xqscript {

class PendingFile {
public:
    // Resolves `target` and creates the temporary file; Ok() says whether that worked.
    explicit PendingFile(const std::string& target);
    // Removes the temporary file unless Commit() put it in place.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    bool Ok() const { return m_replacement.Ok(); }
    // Why the last step failed, naming the target and the system's reason.
    const std::string& Error() const { return m_replacement.Error(); }
    // The library's replacement, for the writer's OpenForWrite.
    const NSXQ_script::TFileReplacement& Replacement() const { return m_replacement; }
    // Where a writer opens the file (the temporary file, or the target written directly).
    const std::string& Dir() const { return m_replacement.Dir(); }
    const std::string& Name() const { return m_replacement.Name(); }
    std::string Path() const { return m_replacement.Path(); }
    // True when the target is written directly (no temporary file, nothing to commit).
    bool Direct() const { return m_replacement.Direct(); }

    // Puts the content that the writer wrote and closed in place of the target. False with
    // Error() when it could not.
    bool Commit();

private:
    NSXQ_script::TFileReplacement m_replacement;
};

// Writes all `size` bytes to `fd`, again after a signal; false (errno set) on a failure.
bool WriteAll(int fd, const char* data, size_t size);

// The end of the tool's signal handlers: removes a pending temporary file and ends the process
// as `sig` does; for SIGXFSZ says which file the limit stopped (unless `sizeSaid`: another
// message said it) and exits with 2.
void LeaveOnSignal(int sig, bool sizeSaid);

}  // namespace xqscript
