/*
 * Makes a uniquely named private directory with one empty file in it and removes both with the
 * object. Create registers the paths with RemovedOnSignal before anything exists on disk, and the
 * destructor withdraws them only after removal, so a handled signal in between finds them. Both
 * work inside a SignalSafeSection.
 */
#include "temp_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "standard_output.h"

namespace xqscript {
namespace {

// Ten letters or digits: from the kernel's random source, else from
// the clock and a count (mkdir still refuses a name that is taken).
std::string RandomWord() {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<uint64_t> count{0};
    const uint64_t kSpread = 0x9E3779B97F4A7C15u;
    uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        // The count keeps two calls within one clock tick apart, the process id two processes.
        bits = (static_cast<uint64_t>(now.tv_nsec) << 20) ^ static_cast<uint64_t>(now.tv_sec) ^
               (count.fetch_add(1) * kSpread) ^ static_cast<uint64_t>(::getpid());
    }
    std::string word(10, 'X');
    for (char& c : word) {
        // The size includes the closing zero, so the base is 62. Ten digits of that base fit in 64
        // bits; bits of 64 gives "CB" and then eight "A".
        c = kLetters[bits % (sizeof kLetters - 1)];
        bits /= sizeof kLetters - 1;
    }
    return word;
}

}  // namespace

TempFile::~TempFile() {
    // Empty until mkdir succeeded, so there is nothing to remove.
    if (m_dir.empty()) return;
    SignalSafeSection section;
    ::unlink(m_path.c_str());
    ::rmdir(m_dir.c_str());
    m_removed.Disarm();
}

void TempFile::Stored() { m_removed.Quiet(); }

bool TempFile::Create(const std::string& base, const std::string& what, std::string& error) {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    const std::string parent = tmp && *tmp ? tmp : "/tmp";
    const std::string sizeMessage = "xqscript: the file size limit was reached storing " + what + "\n";
    // Armed under its name before it is made, in a section no signal falls into; mkdir refuses
    // a name already taken, as mkdtemp does.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string dir = parent + "/xqscript-" + RandomWord();
        const std::string path = dir + "/" + base;
        SignalSafeSection section;
        if (section.Ending()) {
            error = "no temporary directory: the tool is ending";
            return false;
        }
        m_removed.Arm(path, dir, sizeMessage);
        if (::mkdir(dir.c_str(), 0700) == 0) {
            // Set before the file is opened, so that the destructor removes the directory even
            // when the open below fails.
            m_dir = dir;
            m_path = path;
            int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0 || ::close(fd) != 0) {
                error = "cannot create " + m_path + ": " + SystemReason(errno);
                return false;
            }
            return true;
        }
        const int reason = errno;
        // The name was not made here: left armed, a signal would remove what another process holds
        // under it. Only a taken name is worth another try.
        m_removed.Disarm();
        if (reason != EEXIST) {
            error = "no temporary directory: " + SystemReason(reason);
            return false;
        }
    }
    error = "no temporary directory: " + SystemReason(EEXIST);
    return false;
}

}  // namespace xqscript
