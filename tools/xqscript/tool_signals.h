// The tool's handling of SIGINT, SIGTERM, SIGHUP and SIGXFSZ, set up once by main.
//
// Each of them removes the temporary files the tool registered (RemovedOnSignal: a spooled
// input, a script kept for standard output) and the pending output file, then ends the process
// as the signal asks (SIGXFSZ: exit code 2 with the reason). The one exception is Ctrl-C while
// work that stops cleanly runs (a CooperativeInterrupt lives): the first press only asks it to
// stop (Interrupted(), and a blocked read returns); a second press ends the tool at once.
// Signals the tool was started with ignored stay ignored.
#pragma once

#include <csignal>
#include <string>

namespace xqscript {

void InstallSignalHandlers();

// True once Ctrl-C was pressed.
bool Interrupted();

// While one lives, the first Ctrl-C only sets Interrupted().
class CooperativeInterrupt {
public:
    CooperativeInterrupt();
    ~CooperativeInterrupt();
    CooperativeInterrupt(const CooperativeInterrupt&) = delete;
    CooperativeInterrupt& operator=(const CooperativeInterrupt&) = delete;
};

// Where a thread makes or removes what a signal would remove (TempFile): the handled signals
// wait while one is open (blocked on its thread; the handler, on another thread, lets it
// finish before it removes what is armed), so that nothing is made after the handler looked.
// Ending() is true once a signal ends the tool: make nothing then.
class SignalSafeSection {
public:
    SignalSafeSection();
    ~SignalSafeSection();
    SignalSafeSection(const SignalSafeSection&) = delete;
    SignalSafeSection& operator=(const SignalSafeSection&) = delete;
    bool Ending() const;

private:
    sigset_t m_previous;
};

// A file and the directory holding it that a handled signal removes while armed (up to 16 at a
// time, from any thread: Arm() is false when every place is taken).
class RemovedOnSignal {
public:
    RemovedOnSignal() = default;
    ~RemovedOnSignal() { Disarm(); }
    RemovedOnSignal(const RemovedOnSignal&) = delete;
    RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

    // `sizeMessage` is said when the file size limit (SIGXFSZ) ends the tool.
    bool Arm(const std::string& file, const std::string& dir, const std::string& sizeMessage);
    // The file is complete: a signal still removes it, but the file size limit is no longer
    // said of it.
    void Quiet();
    // The signals no longer remove them (the caller does, or keeps them).
    void Disarm();

private:
    int m_nSlot = -1;
};

}  // namespace xqscript
