#include "tool_signals.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>

#include "pending_file.h"

namespace xqscript {
namespace {

const int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

// What the handler removes, kept where it may read it.
struct Slot {
    volatile std::sig_atomic_t armed;
    char file[PATH_MAX];
    char dir[PATH_MAX];
    char sizeMessage[PATH_MAX + 128];
    size_t sizeMessageLen;
};
Slot g_slots[4];

volatile std::sig_atomic_t g_interrupted = 0;
volatile std::sig_atomic_t g_cooperative = 0;

extern "C" void OnToolSignal(int sig) {
    if (sig == SIGINT && g_cooperative > 0 && !g_interrupted) {
        g_interrupted = 1;
        return;
    }
    for (Slot& slot : g_slots) {
        if (!slot.armed) continue;
        ::unlink(slot.file);
        ::rmdir(slot.dir);
        slot.armed = 0;
        if (sig == SIGXFSZ) {
            ssize_t ignored = ::write(STDERR_FILENO, slot.sizeMessage, slot.sizeMessageLen);
            (void)ignored;
        }
    }
    LeaveOnSignal(sig);  // the pending output file, then the end the signal asks for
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

CooperativeInterrupt::CooperativeInterrupt() { g_cooperative = g_cooperative + 1; }
CooperativeInterrupt::~CooperativeInterrupt() { g_cooperative = g_cooperative - 1; }

bool RemovedOnSignal::Arm(const std::string& file, const std::string& dir, const std::string& sizeMessage) {
    Disarm();
    for (int i = 0; i < static_cast<int>(sizeof g_slots / sizeof g_slots[0]); ++i) {
        Slot& slot = g_slots[i];
        if (slot.armed) continue;
        if (!CopyInto(slot.file, sizeof slot.file, file) || !CopyInto(slot.dir, sizeof slot.dir, dir)) return false;
        slot.sizeMessageLen = std::min(sizeMessage.size(), sizeof slot.sizeMessage);
        std::memcpy(slot.sizeMessage, sizeMessage.data(), slot.sizeMessageLen);
        // The handler reads a slot only once it is armed, and the texts are in place before.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        slot.armed = 1;
        m_nSlot = i;
        return true;
    }
    return false;
}

void RemovedOnSignal::Disarm() {
    if (m_nSlot < 0) return;
    g_slots[m_nSlot].armed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    m_nSlot = -1;
}

}  // namespace xqscript
