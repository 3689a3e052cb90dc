/*
 * Gives the script writers a file to write and, on Commit(), delivers it. A named target goes
 * straight through a PendingFile. For standard output the PendingFile replaces a file in a
 * temporary directory, which Commit() then copies out. Ok() must hold before the other calls,
 * since a failed setup leaves no PendingFile.
 */
#include "script_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "standard_output.h"

namespace xqscript {
namespace {

const char kStdoutName[] = "<stdout>";
const char kKeptName[] = "stdout";

}  // namespace

ScriptTarget::ScriptTarget(const std::string& arg) : m_strShown(IsStandardOutput(arg) ? kStdoutName : arg) {
    if (!IsStandardOutput(arg)) {
        m_pending = std::make_unique<PendingFile>(arg);
        return;
    }
    std::string error;
    if (!m_kept.Create(kKeptName, "the script for standard output", error)) {
        m_strError = "cannot write standard output: " + error;
        return;
    }
    // `m_pending` is declared after `m_kept`, so it is destroyed first, while the directory it
    // writes to is still there.
    m_pending = std::make_unique<PendingFile>(m_kept.Path());
}

bool ScriptTarget::Commit() {
    if (!m_pending->Commit()) return false;
    return !m_kept.Exists() || CopyToStandardOutput();
}

bool ScriptTarget::CopyToStandardOutput() {
    m_kept.Stored();
    int fd = ::open(m_kept.Path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_strError = "cannot read " + m_kept.Path() + ": " + SystemReason(errno);
        return false;
    }
    StandardOutput& out = StandardOutput::Get();
    char block[65536];
    ssize_t n = 0;
    while (!out.Failed() && ((n = ::read(fd, block, sizeof block)) > 0 || (n < 0 && errno == EINTR)))
        if (n > 0) out.Append(block, static_cast<size_t>(n));
    // The reason is saved before close(), which may change errno.
    const int readError = n < 0 ? errno : 0;
    ::close(fd);
    if (readError) {
        m_strError = "cannot read " + m_kept.Path() + ": " + SystemReason(readError);
        return false;
    }
    out.Flush();
    return true;
}

}  // namespace xqscript
