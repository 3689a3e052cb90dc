#include "pending_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace xqscript {
namespace {

const int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};
const int kMaxLinks = 40;  // as the system follows them
const char kTempMark[] = ".xqtmp-";
const size_t kRandomChars = 6;

// What the signal handlers need, kept where they may read it.
volatile std::sig_atomic_t g_armed = 0;
int g_dirFd = -1;
char g_tempName[NAME_MAX + 1];
char g_sizeMessage[PATH_MAX + 128];
size_t g_sizeMessageLen = 0;
struct sigaction g_previous[sizeof kCleanedSignals / sizeof kCleanedSignals[0]];
bool g_installed[sizeof kCleanedSignals / sizeof kCleanedSignals[0]] = {};

bool IsOurs(const struct sigaction& sa) { return !(sa.sa_flags & SA_SIGINFO) && sa.sa_handler == LeaveOnSignal; }

// Takes over the signals whose action is the default one; ignored signals stay ignored and
// handlers of others (the progress bar's Ctrl-C) stay theirs.
void InstallHandlers() {
    for (size_t i = 0; i < sizeof kCleanedSignals / sizeof kCleanedSignals[0]; ++i) {
        struct sigaction now {};
        if (::sigaction(kCleanedSignals[i], nullptr, &now) != 0) continue;
        if ((now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL) continue;
        struct sigaction ours {};
        ours.sa_handler = LeaveOnSignal;
        sigemptyset(&ours.sa_mask);
        if (::sigaction(kCleanedSignals[i], &ours, &g_previous[i]) == 0) g_installed[i] = true;
    }
}

void RestoreHandlers() {
    for (size_t i = 0; i < sizeof kCleanedSignals / sizeof kCleanedSignals[0]; ++i) {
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

// The signals above wait while a step must not be cut short (creating and naming the
// temporary file, putting it in place).
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : kCleanedSignals) sigaddset(&set, sig);
        ::sigprocmask(SIG_BLOCK, &set, &m_previous);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &m_previous, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t m_previous;
};

void Split(const std::string& path, std::string& dir, std::string& name) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        dir.clear();
        name = path;
        return;
    }
    dir = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
}

std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir == "/" ? "/" + name : dir + "/" + name;
}

bool UnderProc(const std::string& realDir) { return realDir == "/proc" || realDir.rfind("/proc/", 0) == 0; }

std::string Reason(int err) { return std::strerror(err); }

std::string RandomChars() {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 s_gen{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
    std::string out;
    for (size_t i = 0; i < kRandomChars; ++i) out += kChars[pick(s_gen)];
    return out;
}

// `name` shortened so that it and the temporary suffix fit in `limit` bytes, cut before a
// UTF-8 continuation byte never inside a character.
std::string TempPrefix(const std::string& name, size_t limit) {
    const size_t suffix = (sizeof kTempMark - 1) + kRandomChars;
    size_t room = limit > suffix ? limit - suffix : 0;
    size_t keep = std::min(name.size(), room);
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return name.substr(0, keep);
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

extern "C" void LeaveOnSignal(int sig) {
    if (g_armed) {
        ::unlinkat(g_dirFd, g_tempName, 0);
        g_armed = 0;
    }
    if (sig == SIGXFSZ) {
        ssize_t ignored = ::write(STDERR_FILENO, g_sizeMessage, g_sizeMessageLen);
        (void)ignored;
        ::_exit(2);
    }
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);  // delivered when the handler returns: the process ends by the signal
}

PendingFile::PendingFile(const std::string& target) : m_strTarget(target) {
    if (target.empty()) {
        Fail("no output file given");
        return;
    }
    if (!Resolve(target)) return;
    InstallHandlers();
    if (m_bDirect) {
        SetSizeMessage("xqscript: the file size limit was reached writing " + target + "\n");
        m_bOk = true;
        return;
    }
    SetSizeMessage("xqscript: the file size limit was reached writing " + target + "; it is unchanged\n");
    m_nDirFd = ::open(m_strDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_nDirFd < 0) {
        Fail("cannot create a file beside " + target + ": " + Reason(errno));
        return;
    }
    m_bOk = CreateTemporary();
}

PendingFile::~PendingFile() {
    {
        SignalsHeld held;
        if (m_bTempPending) ::unlinkat(m_nDirFd, m_strWriteName.c_str(), 0);
        Disarm();
    }
    if (m_nTempFd >= 0) ::close(m_nTempFd);
    if (m_nDirFd >= 0) ::close(m_nDirFd);
    RestoreHandlers();
}

void PendingFile::Disarm() {
    m_bTempPending = false;
    g_armed = 0;
}

std::string PendingFile::Path() const { return Join(m_strDir, m_strWriteName); }

bool PendingFile::Fail(const std::string& what) {
    m_strError = what;
    return false;
}

bool PendingFile::Resolve(const std::string& target) {
    std::string path = target;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        std::string dir, name;
        Split(path, dir, name);
        if (name.empty() || name == "." || name == "..") return Fail(target + " is a directory");
        char* real = ::realpath(dir.empty() ? "." : dir.c_str(), nullptr);
        if (!real) return Fail("cannot write " + target + ": " + Reason(errno));
        std::string realDir = real;
        std::free(real);
        struct stat st {};
        bool exists = !UnderProc(realDir) && ::lstat(Join(realDir, name).c_str(), &st) == 0;
        if (!UnderProc(realDir) && !exists && errno != ENOENT)
            return Fail("cannot write " + target + ": " + Reason(errno));
        if (exists && S_ISLNK(st.st_mode)) {
            std::vector<char> link(PATH_MAX + 1);
            ssize_t n = ::readlink(Join(realDir, name).c_str(), link.data(), link.size() - 1);
            if (n < 0) return Fail("cannot write " + target + ": " + Reason(errno));
            std::string to(link.data(), static_cast<size_t>(n));
            path = to[0] == '/' ? to : Join(realDir, to);
            continue;
        }
        if (exists && S_ISDIR(st.st_mode)) return Fail(target + " is a directory");
        if (UnderProc(realDir) || (exists && !S_ISREG(st.st_mode))) {
            // Devices, FIFOs and the process's own descriptors: write where the name leads.
            m_bDirect = true;
            Split(target, m_strDir, m_strWriteName);
            return true;
        }
        m_strDir = realDir;
        m_strName = name;
        m_bExists = exists;
        m_stTarget = st;
        return true;
    }
    return Fail("cannot write " + target + ": " + Reason(ELOOP));
}

bool PendingFile::CreateTemporary() {
    long limit = ::fpathconf(m_nDirFd, _PC_NAME_MAX);
    if (limit <= 0 || limit > NAME_MAX) limit = NAME_MAX;
    std::string prefix = TempPrefix(m_strName, static_cast<size_t>(limit)) + kTempMark;
    SignalsHeld held;  // the file exists only once the handlers know its name
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix + RandomChars();
        int fd = ::openat(m_nDirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return Fail("cannot create a file beside " + m_strTarget + ": " + Reason(errno));
        m_nTempFd = fd;
        m_strWriteName = name;
        g_dirFd = m_nDirFd;
        std::memcpy(g_tempName, name.c_str(), name.size() + 1);
        g_armed = 1;
        m_bTempPending = true;
        return true;
    }
    return Fail("cannot create a file beside " + m_strTarget + ": " + Reason(EEXIST));
}

bool PendingFile::Commit() {
    if (!m_bOk) return false;
    if (m_bDirect) return true;
    SignalsHeld held;
    const std::string unchanged = "; " + m_strTarget + " is unchanged";
    if (::fsync(m_nTempFd) != 0)
        return Fail("cannot sync the new content of " + m_strTarget + ": " + Reason(errno) + unchanged);
    // The target as it is now: writing may have taken long.
    struct stat now {};
    if (::fstatat(m_nDirFd, m_strName.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(now.st_mode)) return Fail(m_strTarget + " changed while it was written" + unchanged);
        m_bExists = true;
        m_stTarget = now;
    } else {
        m_bExists = false;
    }
    bool renameKeepsAll = true;
    if (!GiveTargetsAttributes(renameKeepsAll)) return false;
    if (!renameKeepsAll) return CopyInPlace() && SyncDirectory();
    int fd = m_nTempFd;
    m_nTempFd = -1;
    if (::close(fd) != 0) {
        return Fail("cannot close the new content of " + m_strTarget + ": " + Reason(errno) + unchanged);
    }
    if (::renameat(m_nDirFd, m_strWriteName.c_str(), m_nDirFd, m_strName.c_str()) != 0)
        return Fail("cannot rename the new file to " + m_strTarget + ": " + Reason(errno) + unchanged);
    Disarm();
    return SyncDirectory();
}

bool PendingFile::GiveTargetsAttributes(bool& renameKeepsAll) {
    if (!m_bExists) {
        mode_t mask = ::umask(0);  // a new file gets what the umask allows, as with fopen
        ::umask(mask);
        if (::fchmod(m_nTempFd, 0666 & ~mask) != 0)
            return Fail("cannot set the mode of " + m_strTarget + ": " + Reason(errno));
        return true;
    }
    // Another name of the same file would keep the old content.
    renameKeepsAll = m_stTarget.st_nlink == 1;
    struct stat mine {};
    if (::fstat(m_nTempFd, &mine) != 0) return Fail("cannot write " + m_strTarget + ": " + Reason(errno));
    if ((mine.st_uid != m_stTarget.st_uid || mine.st_gid != m_stTarget.st_gid) &&
        ::fchown(m_nTempFd, m_stTarget.st_uid, m_stTarget.st_gid) != 0) {
        if (errno != EPERM) return Fail("cannot give " + m_strTarget + " its owner: " + Reason(errno));
        renameKeepsAll = false;
    }
    // After the owner: changing it clears the set-user-ID and set-group-ID bits.
    if (renameKeepsAll && ::fchmod(m_nTempFd, m_stTarget.st_mode & 07777) != 0)
        return Fail("cannot give " + m_strTarget + " its mode: " + Reason(errno));
    return true;
}

bool PendingFile::CopyInPlace() {
    const std::string why = " (it has other hard links, or an owner this process cannot give a new file)";
    int fd = ::openat(m_nDirFd, m_strName.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Fail("cannot rewrite " + m_strTarget + " in place" + why + ": " + Reason(errno) + "; it is unchanged");
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_dev != m_stTarget.st_dev || st.st_ino != m_stTarget.st_ino) {
        ::close(fd);
        return Fail(m_strTarget + " changed while it was written; it is unchanged");
    }
    bool ok = ::lseek(m_nTempFd, 0, SEEK_SET) == 0;
    off_t total = 0;
    std::vector<char> block(1 << 16);
    while (ok) {
        ssize_t n = ::read(m_nTempFd, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = WriteAll(fd, block.data(), static_cast<size_t>(n));
        total += n;
    }
    ok = ok && ::ftruncate(fd, total) == 0 && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        Disarm();  // the only whole copy of the new content: it stays
        return Fail("rewriting " + m_strTarget + " in place" + why + " failed: " + Reason(err) +
                    "; it may be partly rewritten, its new content is in " + Path());
    }
    ::unlinkat(m_nDirFd, m_strWriteName.c_str(), 0);
    Disarm();
    return true;
}

bool PendingFile::SyncDirectory() {
    // Some file systems cannot sync a directory (EINVAL); the rename stands all the same.
    if (::fsync(m_nDirFd) != 0 && errno != EINVAL)
        return Fail(m_strTarget + " was replaced, but its directory could not be synced: " + Reason(errno));
    return true;
}

}  // namespace xqscript
