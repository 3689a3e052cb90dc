#include "tool_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "pending_file.h"

namespace xqscript {
namespace {

const int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

// What the handler removes, kept where it may read it. A slot is taken by one thread at a time
// (the language server's worker arms its own), and read by the handler only once armed.
enum SlotState : int { kFree = 0, kFilling = 1, kArmed = 2 };
struct Slot {
    std::atomic<int> state;
    char file[PATH_MAX];
    char dir[PATH_MAX];
    char sizeMessage[PATH_MAX + 128];
    std::atomic<size_t> sizeMessageLen;
};
Slot g_slots[16];
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<size_t>::is_always_lock_free,
              "the handler reads the slots' states");

// Threads inside a SignalSafeSection, and whether a signal is ending the tool: each side
// announces itself before it looks at the other (sequentially consistent), so either the
// section sees the end coming or the handler sees the section and waits for it.
std::atomic<int> g_busy{0};
std::atomic<bool> g_ending{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the handler reads them");

void WaitForSections() {
    const timespec pause{0, 1000000};
    for (int i = 0; i < 2000 && g_busy.load() > 0; ++i) ::nanosleep(&pause, nullptr);
}

// A file still being written may be made again between the two steps: then once more.
void RemoveFileAndDir(const char* file, const char* dir) {
    for (int i = 0; i < 100; ++i) {
        ::unlink(file);
        if (::rmdir(dir) == 0 || errno != ENOTEMPTY) return;
    }
}

volatile std::sig_atomic_t g_interrupted = 0;
volatile std::sig_atomic_t g_cooperative = 0;

extern "C" void OnToolSignal(int sig) {
    if (sig == SIGINT && g_cooperative > 0 && !g_interrupted) {
        g_interrupted = 1;
        return;
    }
    // The pending output file first: it may stand in one of the directories removed below
    // (the script kept for standard output).
    NSXQ_script::RemovePendingReplacements();
    g_ending.store(true);
    WaitForSections();
    bool sizeSaid = false;
    for (Slot& slot : g_slots) {
        int armed = kArmed;
        if (!slot.state.compare_exchange_strong(armed, kFree)) continue;
        RemoveFileAndDir(slot.file, slot.dir);
        const size_t len = slot.sizeMessageLen.load();
        if (sig == SIGXFSZ && len > 0) {
            ssize_t ignored = ::write(STDERR_FILENO, slot.sizeMessage, len);
            (void)ignored;
            sizeSaid = true;
        }
    }
    // The pending output file, then the end the signal asks for; the file size limit is said
    // once, by the file still being filled.
    LeaveOnSignal(sig, sizeSaid);
}

bool CopyInto(char* to, size_t room, const std::string& from) {
    if (from.size() >= room) return false;
    std::memcpy(to, from.c_str(), from.size() + 1);
    return true;
}

}  // namespace

void InstallSignalHandlers() {
    for (int sig : kHandledSignals) {
        struct sigaction now {};
        if (::sigaction(sig, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL) continue;
        struct sigaction ours {};
        ours.sa_handler = OnToolSignal;  // without SA_RESTART: a blocked read returns at Ctrl-C
        sigemptyset(&ours.sa_mask);
        ::sigaction(sig, &ours, nullptr);
    }
}

bool Interrupted() { return g_interrupted != 0; }

SignalSafeSection::SignalSafeSection() {
    sigset_t handled;
    sigemptyset(&handled);
    for (int sig : kHandledSignals) sigaddset(&handled, sig);
    ::pthread_sigmask(SIG_BLOCK, &handled, &m_previous);
    g_busy.fetch_add(1);
}

SignalSafeSection::~SignalSafeSection() {
    g_busy.fetch_sub(1);
    ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

bool SignalSafeSection::Ending() const { return g_ending.load(); }

CooperativeInterrupt::CooperativeInterrupt() { g_cooperative = g_cooperative + 1; }
CooperativeInterrupt::~CooperativeInterrupt() { g_cooperative = g_cooperative - 1; }

bool RemovedOnSignal::Arm(const std::string& file, const std::string& dir, const std::string& sizeMessage) {
    Disarm();
    for (int i = 0; i < static_cast<int>(sizeof g_slots / sizeof g_slots[0]); ++i) {
        Slot& slot = g_slots[i];
        int expected = kFree;
        if (!slot.state.compare_exchange_strong(expected, kFilling)) continue;
        if (!CopyInto(slot.file, sizeof slot.file, file) || !CopyInto(slot.dir, sizeof slot.dir, dir)) {
            slot.state.store(kFree);
            return false;
        }
        const size_t len = std::min(sizeMessage.size(), sizeof slot.sizeMessage);
        std::memcpy(slot.sizeMessage, sizeMessage.data(), len);
        slot.sizeMessageLen.store(len);
        slot.state.store(kArmed);  // the texts are in place before the handler may read them
        m_nSlot = i;
        return true;
    }
    return false;
}

void RemovedOnSignal::Quiet() {
    if (m_nSlot >= 0) g_slots[m_nSlot].sizeMessageLen.store(0);
}

void RemovedOnSignal::Disarm() {
    if (m_nSlot < 0) return;
    g_slots[m_nSlot].state.store(kFree);
    m_nSlot = -1;
}

}  // namespace xqscript
