#include "standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <streambuf>

#include "tool.h"

namespace xqscript {
namespace {

// What std::cout writes lands in StandardOutput's buffer.
class CheckedBuf : public std::streambuf {
protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        StandardOutput::Get().Append(&ch, 1);
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        StandardOutput::Get().Append(s, static_cast<size_t>(n));
        return n;
    }
    int sync() override { return StandardOutput::Get().Flush() ? 0 : -1; }
};

CheckedBuf g_coutBuf;
std::streambuf* g_pOriginalCoutBuf = nullptr;

// std::cout is flushed once more when the C++ runtime ends, after this file's objects are gone:
// it must hold its own buffer again by then.
void RestoreCoutBuf() { std::cout.rdbuf(g_pOriginalCoutBuf); }

}  // namespace

std::string SystemReason(int error) { return error ? std::strerror(error) : "the system gave no reason"; }

StandardOutput& StandardOutput::Get() {
    static StandardOutput s_output;
    return s_output;
}

void StandardOutput::Install() {
    std::cout.flush();
    if (!g_pOriginalCoutBuf) {
        g_pOriginalCoutBuf = std::cout.rdbuf(&g_coutBuf);
        std::atexit(RestoreCoutBuf);
    }
    m_bPipeSignalIgnored = std::signal(SIGPIPE, SIG_IGN) == SIG_IGN;
}

bool StandardOutput::WriteOut(const char* data, size_t size) {
    while (size > 0 && m_nError == 0) {
        ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_nError = n < 0 ? errno : EIO;
            break;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return m_nError == 0;
}

void StandardOutput::Append(const char* data, size_t size) {
    if (m_nError) return;
    if (size > kBufferSize - m_nUsed) {
        if (!Flush()) return;
        if (size >= kBufferSize) {
            WriteOut(data, size);
            return;
        }
    }
    std::memcpy(m_buffer + m_nUsed, data, size);
    m_nUsed += size;
}

bool StandardOutput::Flush() {
    const size_t used = m_nUsed;
    m_nUsed = 0;
    return WriteOut(m_buffer, used);
}

bool StandardOutput::WriteNow(const char* data, size_t size) { return Flush() && WriteOut(data, size); }

int StandardOutput::Finish(int exitCode) {
    Flush();
    if (m_nError == 0 && ::close(STDOUT_FILENO) != 0 && errno != EBADF && errno != EINTR) m_nError = errno;
    if (m_nError == 0) return exitCode;
    if (m_nError == EPIPE) {
        // Ended as a tool without a handler for SIGPIPE would have been; a SIGPIPE ignored
        // from the start stays ignored and the code says it.
        if (!m_bPipeSignalIgnored) {
            std::signal(SIGPIPE, SIG_DFL);
            std::raise(SIGPIPE);
        }
        return 128 + SIGPIPE;
    }
    Error("cannot write standard output: " + SystemReason(m_nError));
    return kExitError;
}

}  // namespace xqscript
