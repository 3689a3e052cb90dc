#include "pending_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include "tool.h"

namespace xqscript {
namespace {

const int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};
constexpr size_t kSignals = sizeof kCleanedSignals / sizeof kCleanedSignals[0];

// What the signal handlers need, kept where they may read it.
char g_sizeMessage[PATH_MAX + 128];
size_t g_sizeMessageLen = 0;
struct sigaction g_previous[kSignals];
bool g_installed[kSignals] = {};

extern "C" void LeaveOnSignalAlone(int sig) { LeaveOnSignal(sig, false); }

bool IsOurs(const struct sigaction& sa) { return !(sa.sa_flags & SA_SIGINFO) && sa.sa_handler == LeaveOnSignalAlone; }

// Takes over the signals whose action is the default one; ignored signals stay ignored and
// handlers of others (the progress bar's Ctrl-C) stay theirs.
void InstallHandlers() {
    for (size_t i = 0; i < kSignals; ++i) {
        struct sigaction now {};
        if (::sigaction(kCleanedSignals[i], nullptr, &now) != 0) continue;
        if ((now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL) continue;
        struct sigaction ours {};
        ours.sa_handler = LeaveOnSignalAlone;
        sigemptyset(&ours.sa_mask);
        if (::sigaction(kCleanedSignals[i], &ours, &g_previous[i]) == 0) g_installed[i] = true;
    }
}

void RestoreHandlers() {
    for (size_t i = 0; i < kSignals; ++i) {
        if (!g_installed[i]) continue;
        struct sigaction now {};
        if (::sigaction(kCleanedSignals[i], nullptr, &now) == 0 && IsOurs(now))
            ::sigaction(kCleanedSignals[i], &g_previous[i], nullptr);
        g_installed[i] = false;
    }
}

void SetSizeMessage(const std::string& text) {
    g_sizeMessageLen = std::min(text.size(), sizeof g_sizeMessage);
    std::memcpy(g_sizeMessage, text.data(), g_sizeMessageLen);
}

NSXQ_script::TReplaceOptions ToolOptions() {
    NSXQ_script::TReplaceOptions options;
    options.rewriteInPlace = true;
    return options;
}

}  // namespace

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void LeaveOnSignal(int sig, bool sizeSaid) {
    NSXQ_script::RemovePendingReplacements();
    if (sig == SIGXFSZ) {
        // With no file pending, what the limit stopped is standard output sent to a file.
        static const char kStandardOutput[] = "xqscript: the file size limit was reached writing standard output\n";
        const bool pending = g_sizeMessageLen > 0;
        ssize_t ignored = sizeSaid  ? 0
                          : pending ? ::write(STDERR_FILENO, g_sizeMessage, g_sizeMessageLen)
                                    : ::write(STDERR_FILENO, kStandardOutput, sizeof kStandardOutput - 1);
        (void)ignored;
        ::_exit(2);
    }
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);  // delivered when the handler returns: the process ends by the signal
}

PendingFile::PendingFile(const std::string& target) : m_replacement(target, ToolOptions()) {
    for (const std::string& note : m_replacement.Notes()) Info("xqscript: " + note);
    if (!m_replacement.Ok()) return;
    InstallHandlers();
    SetSizeMessage("xqscript: the file size limit was reached writing " + target +
                   (m_replacement.Direct() ? "\n" : "; it is unchanged\n"));
}

PendingFile::~PendingFile() {
    RestoreHandlers();
    SetSizeMessage("");
}

bool PendingFile::Commit() {
    const bool committed = m_replacement.Commit();
    if (committed) SetSizeMessage("");  // in place: a later limit is another file's
    return committed;
}

}  // namespace xqscript
