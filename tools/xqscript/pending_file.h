// The place a subcommand writes a file to: the target is either left as it was or replaced
// whole by the complete new content, and it stays what it was.
//
// - A symbolic link is followed; the file it names is replaced and the link stays.
// - A target that is not a regular file (a device such as /dev/null, a FIFO, anything reached
//   through /proc such as /dev/stdout) is written directly: there is nothing to replace.
// - A regular target, or a new one, is written to a temporary file beside it
//   ("NAME.xqtmp-XXXXXX", NAME shortened when the whole would not fit the directory's name
//   limit). Commit() syncs the file, gives it the target's mode, owner and group, renames it
//   over the target and syncs the directory. A new file gets 0666 less the umask.
// - When a rename could not keep what the target was (the target has other hard links, or
//   its owner or group is not one this process may give), Commit() copies the complete new
//   content into the target in place instead, then removes the temporary file.
// - Until Commit(), the temporary file is removed by the destructor and when SIGINT, SIGTERM,
//   SIGHUP or SIGXFSZ arrives (signals the process ignored stay ignored). On those signals the
//   process then ends as the signal asks, except SIGXFSZ: that one says the file size limit
//   was reached and ends with exit code 2.
//
// One PendingFile at a time in a process: the signal handlers know one temporary file.
#pragma once

#include <sys/stat.h>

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

    bool Ok() const { return m_bOk; }
    // Why the last step failed, naming the target and the system's reason.
    const std::string& Error() const { return m_strError; }
    // Where a writer opens the file: directory ("" for the current one) and name, and both
    // joined. The temporary file, or the target itself when it is written directly.
    const std::string& Dir() const { return m_strDir; }
    const std::string& Name() const { return m_strWriteName; }
    std::string Path() const;
    // True when the target is written directly (no temporary file, nothing to commit).
    bool Direct() const { return m_bDirect; }

    // Puts the content that the writer wrote and flushed in place of the target (see above).
    // False with Error() when it could not; the target is then unchanged, except when an
    // in-place copy failed after it began: Error() says so and where the new content is kept.
    bool Commit();

private:
    bool Resolve(const std::string& target);
    bool CreateTemporary();
    bool GiveTargetsAttributes(bool& renameKeepsAll);
    bool CopyInPlace();
    bool SyncDirectory();
    bool Fail(const std::string& what);
    // The temporary file is no longer this object's to remove (put in place, or kept).
    void Disarm();

    bool m_bOk = false;
    bool m_bDirect = false;
    bool m_bExists = false;       // the target exists (as a regular file)
    bool m_bTempPending = false;  // the temporary file exists and goes unless put in place
    struct stat m_stTarget {};
    std::string m_strTarget;  // as the user gave it, for messages
    std::string m_strDir;     // the directory of the replaced file, symbolic links resolved
    std::string m_strName;    // the replaced file's name in m_strDir
    std::string m_strWriteName;
    std::string m_strError;
    int m_nDirFd = -1;
    int m_nTempFd = -1;
};

// Writes all `size` bytes to `fd`, again after a signal; false (errno set) on a failure.
bool WriteAll(int fd, const char* data, size_t size);

// The SIGINT action for handlers of the tool that let go of the signal: removes a pending
// temporary file and ends the process as SIGINT does.
extern "C" void LeaveOnSignal(int sig);

}  // namespace xqscript
