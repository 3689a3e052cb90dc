// The tool's standard output: every byte goes through one buffer on descriptor 1 whose writes
// are checked, so that a full disk or a closed pipe is noticed where it happens instead of
// ending in a cut-off output and exit code 0.
//
// std::cout writes through it once Install() ran. The first failed write is kept: later
// output is dropped, Failed() tells the work to stop, and Finish() turns it into the exit
// code: EPIPE (the reader went away) ends the tool quietly as the broken pipe would have, any
// other failure is said with the system's reason and gives exit code 2.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace xqscript {

class StandardOutput {
public:
    static StandardOutput& Get();
    // std::cout writes through this buffer from now on, and SIGPIPE is ignored so that a
    // closed pipe is a failed write (EPIPE) the work can stop at.
    void Install();
    // Appends to the buffer (written when it is full, and by Flush).
    void Append(const char* data, size_t size);
    void Append(std::string_view text) { Append(text.data(), text.size()); }
    // Writes what the buffer holds; false when a write failed, now or before.
    bool Flush();
    // Writes `data` at once, past the buffer (which is flushed first): for texts that must
    // not linger in memory.
    bool WriteNow(const char* data, size_t size);
    // True once a write failed.
    bool Failed() const { return m_nError != 0; }
    // Flushes and closes descriptor 1; gives the exit code the subcommand's `exitCode`
    // becomes: unchanged when all went out, kExitError after saying why a write or the
    // close failed, and for a closed pipe the code of SIGPIPE (without a word).
    int Finish(int exitCode);

private:
    StandardOutput() = default;
    bool WriteOut(const char* data, size_t size);

    static constexpr size_t kBufferSize = size_t(1) << 16;
    char m_buffer[kBufferSize];
    size_t m_nUsed = 0;
    int m_nError = 0;                   // errno of the first failed write; 0 while all went out
    bool m_bPipeSignalIgnored = false;  // SIGPIPE was ignored when the tool started
};

// The system's text for `error` (errno), or a plain word when the system gave none.
std::string SystemReason(int error);

}  // namespace xqscript
