/*
 * Makes a command-line argument readable as a regular file and words the messages for failures.
 * Open checks the kind of the input before opening it, then either keeps the path or has Spool
 * copy the bytes into a temporary file, whose path takes its place. Refusals go through Refuse,
 * which needs the name and verb that Open stores first. That standard input was used is remembered
 * for the whole process.
 */
#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pending_file.h"
#include "standard_output.h"
#include "tool_signals.h"
#include "tool.h"

namespace xqscript {

namespace {

const char kStdinArg[] = "-";
const char kStdinName[] = "<stdin>";

// Standard input can be read once; a second "-" would read as an empty script.
bool g_bStdinTaken = false;

std::string Reason(int error) { return SystemReason(error); }

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // A path ending in a slash, "." or ".." gives no usable file name, so the copy is called
    // "input".
    return base.empty() || base == "." || base == ".." ? "input" : base;
}

}  // namespace

// Reads errno itself, so call it right after the call that failed.
std::string CannotOpen(const std::string& name) { return "cannot open " + name + ": " + Reason(errno); }

// Takes the error as an argument, so calls made since the failure cannot change the reason.
std::string CannotRead(const std::string& name, int error) { return "cannot read " + name + ": " + Reason(error); }

std::string SizeText(uint64_t bytes) {
    static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
    // Units are used for exact multiples alone: 1536 stays "1536 bytes", 1572864 becomes "1536
    // KiB" and 2147483648 becomes "2 GiB".
    if (bytes < 1024 || bytes % 1024 != 0) return std::to_string(bytes) + " bytes";
    int unit = 0;
    for (bytes /= 1024; unit < 3 && bytes % 1024 == 0 && bytes >= 1024; ++unit) bytes /= 1024;
    return std::to_string(bytes) + " " + kUnits[unit];
}

void InputFile::Refuse(const std::string& reason) const { Error("cannot " + m_verb + " " + m_name + ": " + reason); }

bool InputFile::Open(const std::string& arg, const std::string& verb) {
    const bool isStdin = arg == kStdinArg;
    m_name = isStdin ? kStdinName : arg;
    m_verb = verb;
    if (isStdin && g_bStdinTaken) {
        Refuse("standard input (\"-\") can be read only once");
        return false;
    }
    struct stat st {};
    if ((isStdin ? ::fstat(STDIN_FILENO, &st) : ::stat(arg.c_str(), &st)) != 0) {
        Refuse(Reason(errno));
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        Refuse("is a directory");
        return false;
    }
    // Tested before open(), which on a FIFO waits for a writer.
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode)) {
        Refuse("not a regular file");  // a device: it may never end
        return false;
    }
    int fd = isStdin ? STDIN_FILENO : ::open(arg.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Refuse(Reason(errno));
        return false;
    }
    if (isStdin) g_bStdinTaken = true;
    bool ok = true;
    if (S_ISREG(st.st_mode) && !isStdin) {
        m_path = arg;
    } else {
        ok = Spool(fd, isStdin ? "stdin" : BaseName(arg));
    }
    // Standard input belongs to the process and stays open.
    if (!isStdin) ::close(fd);
    return ok;
}

// The copy keeps the input's base name: the reader takes an NE ID from a script's file name.
bool InputFile::Spool(int fd, const std::string& base) {
    std::string error;
    if (!m_spool.Create(base, m_name, error)) {
        Refuse(error);
        return false;
    }
    m_path = m_spool.Path();
    int out = ::open(m_path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) {
        Refuse("cannot store it in " + m_path + ": " + Reason(errno));
        return false;
    }
    const uint64_t limit = Options().spoolLimit;
    uint64_t stored = 0;
    char buf[65536];
    bool ok = true;
    for (;;) {
        // Asked before each read; a read broken off by a signal comes back here through
        // `continue`.
        if (Interrupted()) {
            Refuse("interrupted");
            ok = false;
            break;
        }
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            Refuse(Reason(errno));
            ok = false;
            break;
        }
        if (n == 0) break;
        stored += static_cast<uint64_t>(n);
        // A limit of 0 means none. The count includes the block just read, so the block that
        // passes the limit is not written.
        if (limit != 0 && stored > limit) {
            Refuse("it holds more than " + SizeText(limit) +
                   ", the most the tool stores of a pipe (--spool-limit); give it as a file, or a larger limit");
            ok = false;
            break;
        }
        if (!WriteAll(out, buf, static_cast<size_t>(n))) {
            Refuse("cannot store it in " + m_path + ": " + Reason(errno));
            ok = false;
            break;
        }
    }
    // Closing can report a write error that came late, so it counts as a failure too, unless a
    // reason was already given.
    if (::close(out) != 0 && ok) {
        Refuse("cannot store it in " + m_path + ": " + Reason(errno));
        ok = false;
    }
    if (ok) m_spool.Stored();
    return ok;
}

}  // namespace xqscript
