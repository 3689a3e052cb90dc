// Safe replacement of a file: a temporary file beside the target, put in place by rename, or
// copied into the target in place where a rename would not keep what the target is.
#include "scriptutil/scriptreplace.h"

#include <acl/libacl.h>
#include <attr/error_context.h>
#include <attr/libattr.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "filereplace_system.h"

namespace NSXQ_script {

namespace {

// Reserves the room without changing the file's length, where the file system can; elsewhere
// as posix_fallocate does (the caller cuts the length back when it gives up).
int ReserveRoom(int fd, off_t offset, off_t length) {
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, length) == 0) return 0;
    if (errno != EOPNOTSUPP) return errno;
    return ::posix_fallocate(fd, offset, length);
}

const TReplaceSystem kSystem = {::fsync, ::close, ::renameat, ::read, ::write, ReserveRoom, ::ftruncate, ::fchown};
TReplaceSystem g_system = kSystem;

const int kMaxLinks = 40;  // as the system follows them
// Both markers have the same length, so that the shortened name is the same for both.
const char kTempMark[] = ".xqtmp-";
const char kKeptMark[] = ".xqnew-";
constexpr size_t kMarkChars = sizeof kTempMark - 1;
constexpr size_t kPidChars = 8;
constexpr size_t kRandomChars = 6;
constexpr size_t kSuffixChars = kMarkChars + kPidChars + 1 + kRandomChars;
static_assert(sizeof kTempMark == sizeof kKeptMark, "the markers differ in length");

// The temporary files a signal handler may remove: a fixed table, written before a slot is
// marked used and read only after.
constexpr int kSlots = 32;
struct TPendingSlot {
    std::atomic<int> used{0};
    int dirFd = -1;
    char name[NAME_MAX + 1] = {};
};
TPendingSlot g_slots[kSlots];

int TakeSlot(int dirFd, const std::string& name) {
    if (name.size() > NAME_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (!g_slots[i].used.compare_exchange_strong(expected, 2)) continue;  // 2: being filled
        g_slots[i].dirFd = dirFd;
        std::memcpy(g_slots[i].name, name.c_str(), name.size() + 1);
        g_slots[i].used.store(1);
        return i;
    }
    return -1;  // the next replacement of the target clears what a signal leaves
}

void FreeSlot(int& slot) {
    if (slot >= 0) g_slots[slot].used.store(0);
    slot = -1;
}

std::string Reason(int err) { return std::strerror(err); }

void Split(const std::string& path, std::string& dir, std::string& name) {
    const size_t slash = path.rfind('/');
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

std::string PidText(pid_t pid) {
    char text[kPidChars + 1];
    std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(pid) & 0xFFFFFFFFul);
    return text;
}

std::string RandomChars() {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 t_gen{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
    std::string out;
    for (size_t i = 0; i < kRandomChars; ++i) out += kChars[pick(t_gen)];
    return out;
}

// `name` shortened so that it and the suffix fit in `limit` bytes, cut before a UTF-8
// continuation byte, never inside a character.
std::string TempPrefix(const std::string& name, size_t limit) {
    const size_t room = limit > kSuffixChars ? limit - kSuffixChars : 0;
    size_t keep = std::min(name.size(), room);
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return name.substr(0, keep);
}

// The process ID of a leftover's name after `prefix` and its marker; false for another name.
bool LeftoverPid(const std::string& entry, const std::string& prefix, const char* mark, pid_t& pid) {
    if (entry.size() != prefix.size() + kSuffixChars || entry.compare(0, prefix.size(), prefix) != 0 ||
        entry.compare(prefix.size(), kMarkChars, mark) != 0 || entry[prefix.size() + kMarkChars + kPidChars] != '-')
        return false;
    const std::string hex = entry.substr(prefix.size() + kMarkChars, kPidChars);
    char* end = nullptr;
    const unsigned long value = std::strtoul(hex.c_str(), &end, 16);
    if (*end || hex.find_first_not_of("0123456789abcdef") != std::string::npos || value == 0) return false;
    pid = static_cast<pid_t>(value);
    return true;
}

bool ProcessGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// The messages libacl and libattr give, kept for the refusal.
struct TCopyErrors {
    error_context context;
    std::string text;
};

// libacl and libattr pass printf formats; saying so lets the compilers check the forwarding.
extern "C" void NoteCopyError(error_context* context, const char* format, ...) __attribute__((format(printf, 2, 3)));

extern "C" void NoteCopyError(error_context* context, const char* format, ...) {
    const int err = errno;
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    auto* errors = reinterpret_cast<TCopyErrors*>(context);
    if (!errors->text.empty()) errors->text += "; ";
    errors->text += std::string(buffer) + ": " + Reason(err);
}

}  // namespace

TReplaceSystem& ReplaceSystem() { return g_system; }
const TReplaceSystem& DefaultReplaceSystem() { return kSystem; }

void RemovePendingReplacements() noexcept {
    for (TPendingSlot& slot : g_slots) {
        if (slot.used.load() != 1) continue;
        ::unlinkat(slot.dirFd, slot.name, 0);
        slot.used.store(0);
    }
}

// The replacement's state and steps; hidden, as a nested class would otherwise take the
// class's export.
struct __attribute__((visibility("hidden"))) TFileReplacement::Impl {
    Impl(const std::string& target, const TReplaceOptions& options);
    ~Impl();
    std::string Path() const;
    bool Commit();

    bool Resolve(const std::string& target);
    bool Refuse(int err, const std::string& what);
    bool CheckWritable(const struct stat& st);
    bool ClearLeftovers();
    bool CreateTemporary();
    bool GiveTargetsAttributes(bool& renameKeepsAll, std::string& why);
    bool CopyAttributes(std::string& why);
    bool RewriteInPlace(const std::string& why);
    bool SyncDirectory();
    std::string TargetPath() const;
    std::string TempPath() const;
    void Disarm();

    TReplaceOptions m_options;
    bool m_bOk = false;
    bool m_bDirect = false;
    bool m_bExists = false;       // the target exists (as a regular file)
    bool m_bTempPending = false;  // the temporary file exists and goes unless put in place
    int m_nSlot = -1;             // its entry in the table of RemovePendingReplacements
    struct stat m_stTarget {};
    std::string m_strTarget;  // as the caller gave it, for messages
    std::string m_strDir;     // the directory of the replaced file, symbolic links resolved
    std::string m_strName;    // the replaced file's name in m_strDir
    std::string m_strPrefix;  // the start of the temporary files' names
    std::string m_strWriteDir;
    std::string m_strWriteName;
    std::string m_strError;
    int m_nErrno = 0;
    std::vector<std::string> m_notes;
    int m_nDirFd = -1;
    int m_nTempFd = -1;
};

TFileReplacement::Impl::Impl(const std::string& target, const TReplaceOptions& options)
    : m_options(options), m_strTarget(target) {
    if (target.empty()) {
        Refuse(ENOENT, "no file name given");
        return;
    }
    if (!Resolve(target)) return;
    if (m_bDirect) {
        m_bOk = true;
        return;
    }
    m_nDirFd = ::open(m_strDir.empty() ? "." : m_strDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_nDirFd < 0) {
        Refuse(errno, "cannot create a file beside " + target + ": " + Reason(errno));
        return;
    }
    long limit = ::fpathconf(m_nDirFd, _PC_NAME_MAX);
    if (limit <= 0 || limit > NAME_MAX) limit = NAME_MAX;
    if (m_strName.size() > static_cast<size_t>(limit)) {
        Refuse(ENAMETOOLONG, "cannot write " + target + ": " + Reason(ENAMETOOLONG));
        return;
    }
    m_strPrefix = TempPrefix(m_strName, static_cast<size_t>(limit));
    if (m_bExists && !CheckWritable(m_stTarget)) return;
    m_bOk = ClearLeftovers() && CreateTemporary();
}

TFileReplacement::Impl::~Impl() {
    if (m_bTempPending) ::unlinkat(m_nDirFd, m_strWriteName.c_str(), 0);
    Disarm();
    if (m_nTempFd >= 0) ::close(m_nTempFd);
    if (m_nDirFd >= 0) ::close(m_nDirFd);
}

void TFileReplacement::Impl::Disarm() {
    m_bTempPending = false;
    FreeSlot(m_nSlot);
}

std::string TFileReplacement::Impl::Path() const { return Join(m_strWriteDir, m_strWriteName); }
std::string TFileReplacement::Impl::TargetPath() const { return Join(m_strDir, m_strName); }
std::string TFileReplacement::Impl::TempPath() const { return Join(m_strDir, m_strWriteName); }

bool TFileReplacement::Impl::Refuse(int err, const std::string& what) {
    m_nErrno = err;
    m_strError = what;
    return false;
}

bool TFileReplacement::Impl::Resolve(const std::string& target) {
    std::string path = target;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        std::string dir, name;
        Split(path, dir, name);
        if (name.empty() || name == "." || name == "..") return Refuse(EISDIR, target + " is a directory");
        char* real = ::realpath(dir.empty() ? "." : dir.c_str(), nullptr);
        if (!real) return Refuse(errno, "cannot write " + target + ": " + Reason(errno));
        const std::string realDir = real;
        std::free(real);
        struct stat st {};
        const bool proc = UnderProc(realDir);
        const bool exists = !proc && ::lstat(Join(realDir, name).c_str(), &st) == 0;
        if (!proc && !exists && errno != ENOENT) return Refuse(errno, "cannot write " + target + ": " + Reason(errno));
        if (exists && S_ISLNK(st.st_mode)) {
            std::vector<char> link(PATH_MAX + 1);
            const ssize_t n = ::readlink(Join(realDir, name).c_str(), link.data(), link.size() - 1);
            if (n <= 0) return Refuse(errno, "cannot write " + target + ": " + Reason(errno));
            const std::string to(link.data(), static_cast<size_t>(n));
            path = to[0] == '/' ? to : Join(realDir, to);
            continue;
        }
        if (exists && S_ISDIR(st.st_mode)) return Refuse(EISDIR, target + " is a directory");
        if (proc || (exists && !S_ISREG(st.st_mode))) {
            // Devices, FIFOs and the process's own descriptors: written where the name leads.
            m_bDirect = true;
            Split(target, m_strWriteDir, m_strWriteName);
            return true;
        }
        m_strDir = realDir;
        m_strName = name;
        m_bExists = exists;
        m_stTarget = st;
        return true;
    }
    return Refuse(ELOOP, "cannot write " + target + ": " + Reason(ELOOP));
}

bool TFileReplacement::Impl::CheckWritable(const struct stat& st) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    if ((st.st_mode & 0222) == 0)
        return Refuse(EACCES, "cannot write " + m_strTarget + ": it is write-protected (mode " + mode + ")");
    if (::faccessat(m_nDirFd, m_strName.c_str(), W_OK, AT_EACCESS) != 0)
        return Refuse(errno, "cannot write " + m_strTarget + ": " + Reason(errno));
    return true;
}

bool TFileReplacement::Impl::ClearLeftovers() {
    const int fd = ::dup(m_nDirFd);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0) ::close(fd);
        return true;  // nothing to look at is nothing left over
    }
    bool ok = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        pid_t pid = 0;
        if (LeftoverPid(name, m_strPrefix, kKeptMark, pid) && ProcessGone(pid)) {
            ok = Refuse(EEXIST, "an earlier rewrite of " + m_strTarget + " in place was cut short: " + m_strTarget +
                                    " may hold the start of its new content and the rest of its old one; the "
                                    "whole new content is in " +
                                    Join(m_strDir, name) + ". Put it in place or remove it, then write again");
            break;
        }
        if (LeftoverPid(name, m_strPrefix, kTempMark, pid) && ProcessGone(pid) &&
            ::unlinkat(m_nDirFd, name.c_str(), 0) == 0)
            m_notes.push_back("removed " + Join(m_strDir, name) + ", left by a write of " + m_strTarget +
                              " that was cut short");
    }
    ::closedir(dir);
    return ok;
}

bool TFileReplacement::Impl::CreateTemporary() {
    const std::string prefix = m_strPrefix + kTempMark + PidText(::getpid()) + "-";
    // An existing target's content may be private: the new file is the caller's alone until
    // it has the target's mode. A new target gets what creating a file gives.
    const mode_t mode = m_bExists ? 0600 : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = prefix + RandomChars();
        const int fd = ::openat(m_nDirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return Refuse(errno, "cannot create a file beside " + m_strTarget + ": " + Reason(errno));
        m_nTempFd = fd;
        m_strWriteName = name;
        m_strWriteDir = m_strDir;
        m_bTempPending = true;
        m_nSlot = TakeSlot(m_nDirFd, name);
        return true;
    }
    return Refuse(EEXIST, "cannot create a file beside " + m_strTarget + ": " + Reason(EEXIST));
}

bool TFileReplacement::Impl::Commit() {
    if (!m_bOk) return false;
    if (m_bDirect) return true;
    const std::string unchanged = "; " + m_strTarget + " is unchanged";
    if (g_system.fsync(m_nTempFd) != 0)
        return Refuse(errno, "cannot sync the new content of " + m_strTarget + ": " + Reason(errno) + unchanged);
    // The target as it is now: writing may have taken long.
    struct stat now {};
    if (::fstatat(m_nDirFd, m_strName.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(now.st_mode)) return Refuse(EEXIST, m_strTarget + " changed while it was written" + unchanged);
        if (!CheckWritable(now)) return Refuse(m_nErrno, m_strError + unchanged);
        m_bExists = true;
        m_stTarget = now;
    } else {
        m_bExists = false;
    }
    bool renameKeepsAll = true;
    std::string why;
    if (!GiveTargetsAttributes(renameKeepsAll, why)) return false;
    if (!renameKeepsAll) {
        if (!m_options.rewriteInPlace)
            return Refuse(EPERM, "cannot replace " + m_strTarget + " by a new file: " + why +
                                     "; it would be rewritten in place, which was not asked for" + unchanged);
        return RewriteInPlace(why);
    }
    const int fd = m_nTempFd;
    m_nTempFd = -1;
    if (g_system.close(fd) != 0)
        return Refuse(errno, "cannot close the new content of " + m_strTarget + ": " + Reason(errno) + unchanged);
    if (g_system.renameat(m_nDirFd, m_strWriteName.c_str(), m_nDirFd, m_strName.c_str()) != 0)
        return Refuse(errno, "cannot rename the new file to " + m_strTarget + ": " + Reason(errno) + unchanged);
    Disarm();
    return SyncDirectory();
}

bool TFileReplacement::Impl::GiveTargetsAttributes(bool& renameKeepsAll, std::string& why) {
    if (!m_bExists) return true;
    if (m_stTarget.st_nlink > 1) {
        renameKeepsAll = false;
        why = "it has " + std::to_string(m_stTarget.st_nlink) + " hard links, which a new file would not keep";
        return true;
    }
    struct stat mine {};
    if (::fstat(m_nTempFd, &mine) != 0) return Refuse(errno, "cannot write " + m_strTarget + ": " + Reason(errno));
    if ((mine.st_uid != m_stTarget.st_uid || mine.st_gid != m_stTarget.st_gid) &&
        g_system.fchown(m_nTempFd, m_stTarget.st_uid, m_stTarget.st_gid) != 0) {
        if (errno != EPERM)
            return Refuse(errno, "cannot give " + m_strTarget + " its owner: " + Reason(errno) + "; it is unchanged");
        renameKeepsAll = false;
        why = "its owner or group is not one this process may give a new file";
        return true;
    }
    // After the owner: changing it clears the set-user-ID and set-group-ID bits.
    if (!CopyAttributes(why)) renameKeepsAll = false;
    return true;
}

bool TFileReplacement::Impl::CopyAttributes(std::string& why) {
    TCopyErrors errors{{NoteCopyError, nullptr, nullptr}, std::string()};
    const std::string from = TargetPath(), to = TempPath();
    // Mode and ACL together, then the other extended attributes (those the system keeps
    // for permissions are left to the first step).
    if (::perm_copy_file(from.c_str(), to.c_str(), &errors.context) != 0 ||
        ::attr_copy_file(from.c_str(), to.c_str(), attr_copy_check_permissions, &errors.context) != 0) {
        why = "its mode, ACL or extended attributes cannot be given a new file (" + errors.text + ")";
        return false;
    }
    return true;
}

bool TFileReplacement::Impl::RewriteInPlace(const std::string& why) {
    const std::string unchanged = "; it is unchanged";
    const std::string rewriting = "rewriting " + m_strTarget + " in place (" + why + ")";
    const int fd = ::openat(m_nDirFd, m_strName.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Refuse(errno, rewriting + " failed: " + Reason(errno) + unchanged);
    struct stat st {
    }, mine{};
    if (::fstat(fd, &st) != 0 || st.st_dev != m_stTarget.st_dev || st.st_ino != m_stTarget.st_ino ||
        ::fstat(m_nTempFd, &mine) != 0) {
        ::close(fd);
        return Refuse(EEXIST, m_strTarget + " changed while it was written" + unchanged);
    }
    const off_t total = mine.st_size;
    // Gives up before the first byte is overwritten: the target as it was.
    auto giveUp = [&](int err, const std::string& what) {
        struct stat grown {};
        const bool longer = ::fstat(fd, &grown) != 0 || grown.st_size > st.st_size;
        const bool asItWas = !longer || ::ftruncate(fd, st.st_size) == 0;
        ::close(fd);
        return Refuse(err, rewriting + what + Reason(err) +
                               (asItWas ? unchanged : "; its content is unchanged, but zero bytes may follow it"));
    };
    int err = total > 0 ? g_system.fallocate(fd, 0, total) : 0;
    if (err != 0) return giveUp(err, ": no room for the new content: ");
    // From here on the only whole copy of the new content is the kept file.
    const std::string kept = m_strPrefix + kKeptMark + m_strWriteName.substr(m_strPrefix.size() + kMarkChars);
    if (g_system.renameat(m_nDirFd, m_strWriteName.c_str(), m_nDirFd, kept.c_str()) != 0)
        return giveUp(errno, " failed: ");
    FreeSlot(m_nSlot);
    m_strWriteName = kept;  // still removed by the destructor until the copy begins
    if (g_system.fsync(m_nDirFd) != 0 && errno != EINVAL) return giveUp(errno, " failed: ");
    Disarm();
    bool ok = ::lseek(m_nTempFd, 0, SEEK_SET) == 0;
    off_t copied = 0;
    std::vector<char> block(1 << 16);
    while (ok && copied < total) {
        const ssize_t n = g_system.read(m_nTempFd, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            if (n == 0) errno = EIO;  // the new content is shorter than it was
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = g_system.write(fd, block.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) ok = false;
            else done += w, copied += w;
        }
    }
    ok = ok && g_system.ftruncate(fd, total) == 0 && g_system.fsync(fd) == 0;
    err = errno;
    if (g_system.close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok)
        return Refuse(err, rewriting + " failed: " + Reason(err) + "; it may hold the first " + std::to_string(copied) +
                               " bytes of its new content and the rest of its old one; the whole new content is in " +
                               TempPath());
    ::unlinkat(m_nDirFd, kept.c_str(), 0);
    return SyncDirectory();
}

bool TFileReplacement::Impl::SyncDirectory() {
    // Some file systems cannot sync a directory (EINVAL); the rename stands all the same.
    if (g_system.fsync(m_nDirFd) != 0 && errno != EINVAL)
        return Refuse(errno, m_strTarget + " was replaced, but its directory could not be synced: " + Reason(errno));
    return true;
}

TFileReplacement::TFileReplacement(const std::string& target, const TReplaceOptions& options)
    : m_pImpl(new Impl(target, options)) {}
TFileReplacement::~TFileReplacement() = default;
bool TFileReplacement::Ok() const { return m_pImpl->m_bOk; }
const std::string& TFileReplacement::Error() const { return m_pImpl->m_strError; }
int TFileReplacement::Errno() const { return m_pImpl->m_nErrno; }
const std::vector<std::string>& TFileReplacement::Notes() const { return m_pImpl->m_notes; }
const std::string& TFileReplacement::Target() const { return m_pImpl->m_strTarget; }
const std::string& TFileReplacement::Dir() const { return m_pImpl->m_strWriteDir; }
const std::string& TFileReplacement::Name() const { return m_pImpl->m_strWriteName; }
bool TFileReplacement::Direct() const { return m_pImpl->m_bDirect; }
std::string TFileReplacement::Path() const { return m_pImpl->Path(); }
bool TFileReplacement::Commit() { return m_pImpl->Commit(); }

}  // namespace NSXQ_script
