// Safe replacement of a file: the target is either left as it was or holds the complete new
// content, and it stays the file it was (its links, mode, owner, group, ACL and extended
// attributes).
//
// A TFileReplacement names where a writer writes (Dir, Name, Path) and, once the writer has
// flushed and closed its file (TScriptFileImpl::FinishWrite), puts that content in place of
// the target (Commit). Destroying it before Commit removes what it made. The rules:
//
// - A symbolic link is followed (up to 40 of them); the file it names is replaced, the link stays.
// - A target that is not a regular file (a device such as /dev/null, a FIFO, anything reached
//   through /proc such as /dev/stdout) is written directly (Direct()): there is nothing to
//   replace, and what a failed writer wrote stays there.
// - A regular target, or a new one, is written to a temporary file beside it,
//   "NAME.xqtmp-PPPPPPPP-XXXXXX" (PPPPPPPP the writing process's ID in hexadecimal, NAME
//   shortened, never inside a UTF-8 character, so that the whole fits the directory's name
//   limit). Commit syncs it, closes it (the result checked), gives it the target's owner, group,
//   mode, ACL and extended attributes, renames it over the target and syncs the directory.
//   A new target gets what creating a file gives (0666 less the umask, or the directory's
//   default ACL).
// - A target without any write permission bit (such as 0444), or one the caller may not write,
//   is refused (EACCES), whoever owns it and whoever the caller is: a replacement never changes
//   a file that an ordinary write would not.
// - A target whose replacement by rename cannot keep what it is, because it has other hard
//   links, or an owner or group this process may not give a new file, or an ACL or extended
//   attribute the new file cannot be given, is refused with that reason, unless the options
//   ask for the in-place rewrite. With it, Commit reserves the room of the new content in the
//   target (fallocate keeping its length, else posix_fallocate, cut back on failure), so that a
//   full disk refuses the rewrite before the first byte is overwritten, renames the temporary
//   file to "NAME.xqnew-PPPPPPPP-XXXXXX", syncs the directory, copies the content into the
//   target, cuts the target to its length, syncs it and removes the ".xqnew-" file. What a
//   crash (or SIGKILL) can leave: before the copy starts, the target as it was; during the
//   copy, the target holding the first bytes of the new content and the rest of its old
//   content (no shorter than it was), with the whole new content in the ".xqnew-"
//   file beside it; after the copy, the new content. A failed copy says so in
//   Error() and keeps the ".xqnew-" file. (On file systems that copy on write the reservation
//   cannot rule out a full disk during the copy; the ".xqnew-" file then holds the content.)
// - A temporary file of an earlier replacement of the same target whose process is gone (a
//   crash, SIGKILL) is found when the next replacement starts: a ".xqtmp-" file is removed and
//   said in Notes(); a ".xqnew-" file makes the replacement refuse (EEXIST), naming it, since the
//   target may hold part of a cut-short rewrite and that file its whole new content: put it in
//   place or remove it, then write again. Processes are told apart by their IDs within the PID
//   namespace of the caller.
// - Directories, names that end in "/", "." or "..", and names beyond the system's limits are
//   refused with the system's reason.
//
// The temporary files of the process's pending replacements (32 at a time; one beyond that
// is left to the next replacement of its target) are known to RemovePendingReplacements, which
// a program's signal handler may call. Each replacement reads the target's directory once to
// look for leftovers.
//
// Objects are used by one thread at a time; different threads may replace different files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xqplatform/export.h"

namespace NSXQ_script {

struct XQ_API TReplaceOptions {
    // Allows the in-place rewrite (above) of a target that a rename would not keep as it is;
    // without it such a target is refused.
    bool rewriteInPlace = false;
};

class XQ_API TFileReplacement {
public:
    // Resolves `target`, removes the dead leftovers of earlier replacements of it and creates
    // the temporary file; Ok() says whether that worked.
    explicit TFileReplacement(const std::string& target, const TReplaceOptions& options = TReplaceOptions());
    // Removes the temporary file unless Commit put it in place (or kept it, as Error() said).
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    bool Ok() const;
    // Why the last step failed, naming the target and the system's reason, and what became of
    // the target ("it is unchanged", or where the new content is).
    const std::string& Error() const;
    // The system's error number of that failure (0 when it was none of the system's).
    int Errno() const;
    // What was done beside the target that the caller may want to say (a dead leftover removed).
    const std::vector<std::string>& Notes() const;
    // The target as given.
    const std::string& Target() const;
    // Where a writer opens the file: the directory ("" for the current one) and the name, and
    // both joined. The temporary file, or the target itself when it is written directly.
    const std::string& Dir() const;
    const std::string& Name() const;
    std::string Path() const;
    // True when the target is written directly (no temporary file, nothing to commit).
    bool Direct() const;

    // Puts what the writer wrote, flushed and closed in place of the target (see above). True
    // at once for a direct target. False with Error() when it could not; the target is then
    // unchanged, except when an in-place rewrite failed after it began, as Error() says.
    bool Commit();

private:
    struct Impl;                    // the replacement's state and steps (filereplace.cpp)
    std::unique_ptr<Impl> m_pImpl;  // never null
};

// Removes the temporary files of every replacement of the process that is not yet committed.
// Async-signal-safe: for a program's handler of SIGINT, SIGTERM and the like, which then ends
// the process; the replacements cannot be committed afterwards.
XQ_API void RemovePendingReplacements() noexcept;

}  // namespace NSXQ_script
