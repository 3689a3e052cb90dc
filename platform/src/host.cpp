#include "xqplatform/xqhost.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <mutex>
#include <pwd.h>
#include <random>
#include <thread>
#include <unistd.h>
#include <vector>

#include "xqplatform/commdbengine.h"
#include "xqplatform/xqconfig.h"
#include "xqplatform/xqdbutil.h"
#include "xqplatform/threadowned.h"
#include "xqplatform/xqprogress.h"
#include "gbkchars.h"
#include "rootpath.h"

namespace NSXQ_util {
namespace detail {
// Thread-local, so TaskContext() and IsLoadDataThread() answer for the calling thread alone; a
// worker thread does not see what its starter has set.
extern thread_local XQTaskContext* t_pTaskContext;
extern thread_local bool t_bLoadDataThread;
}  // namespace detail

namespace {

// The code sets the library converts between, by their iconv names.
const char* const kIconvNames[] = {"ISO-8859-1", "UTF-8", "GBK"};
constexpr int kCodeSets = 3;
constexpr int kUtf8CodeSet = 1;
constexpr int kGbkCodeSet = 2;

// The index of a code set's iconv name; -1 for one the library does not use.
int CodeSetIndex(const std::string& name) {
    if (name == "ISO8859-1" || name == "ISO-8859-1") return 0;
    if (name == "UTF-8" || name == "UTF8") return 1;
    if (name == "GBK") return 2;
    return -1;
}

const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);

// The calling thread's conversion descriptors, one for each pair of code sets, opened at
// their first use and closed with the thread: opening one costs more than converting a
// command's text. Each is put back in its initial state before it is handed out again.
class TIconvDescriptors {
public:
    TIconvDescriptors() {
        for (iconv_t& cd : m_cds) cd = kNoDescriptor;
    }
    ~TIconvDescriptors() {
        for (iconv_t cd : m_cds)
            if (cd != kNoDescriptor) ::iconv_close(cd);
    }
    TIconvDescriptors(const TIconvDescriptors&) = delete;
    TIconvDescriptors& operator=(const TIconvDescriptors&) = delete;

    iconv_t Get(int from, int to) {
        iconv_t& cd = m_cds[from * kCodeSets + to];
        if (cd == kNoDescriptor) cd = ::iconv_open(kIconvNames[to], kIconvNames[from]);
        else ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        return cd;
    }
    // Room for the converted bytes, kept from one conversion to the next.
    std::string& Room() { return m_room; }

private:
    iconv_t m_cds[kCodeSets * kCodeSets];
    std::string m_room;
};

// The calling thread's descriptors; null while the thread ends, after they were closed:
// conversions then open and close their own.
TIconvDescriptors* ThreadDescriptors() { return ThreadOwned<TIconvDescriptors>(); }

// A descriptor for one conversion: the thread's own, or one opened for it alone.
class TConversion {
public:
    TConversion(int from, int to) : m_pShared(ThreadDescriptors()) {
        m_cd = m_pShared ? m_pShared->Get(from, to) : ::iconv_open(kIconvNames[to], kIconvNames[from]);
    }
    ~TConversion() {
        if (!m_pShared && m_cd != kNoDescriptor) ::iconv_close(m_cd);
    }
    TConversion(const TConversion&) = delete;
    TConversion& operator=(const TConversion&) = delete;
    iconv_t Descriptor() const { return m_cd; }
    // Room for the result: the thread's, or this conversion's own.
    std::string& Room() { return m_pShared ? m_pShared->Room() : m_ownRoom; }

private:
    TIconvDescriptors* m_pShared;
    iconv_t m_cd = kNoDescriptor;
    std::string m_ownRoom;
};

// Bytes of conversion room a thread keeps after a call.
constexpr size_t kKeptConversionRoom = 64 * 1024;

// Room that one huge text made large is not kept.
void BoundRoom(std::string& room) {
    if (room.size() > kKeptConversionRoom) std::string().swap(room);
}

// GBK to UTF-8 from iconv's kept answers (gbkchars.h), in the thread's conversion room; false
// leaves the text to iconv.
bool GbkByTable(const std::string& in, std::string& out) {
    TIconvDescriptors* shared = ThreadDescriptors();
    std::string own;
    std::string& room = shared ? shared->Room() : own;
    const bool converted = detail::GbkToUtf8ByTable(in, room, out);
    BoundRoom(room);
    return converted;
}

int IconvConvert(const std::string& from, const std::string& to, const std::string& in, std::string& out) {
    const int src = CodeSetIndex(from);
    const int dst = CodeSetIndex(to);
    if (src < 0 || dst < 0) return -1;
    if (src == kGbkCodeSet && dst == kUtf8CodeSet && GbkByTable(in, out)) return 0;
    TConversion conversion(src, dst);
    const iconv_t cd = conversion.Descriptor();
    if (cd == kNoDescriptor) return -1;
    // The thread's room for the result, kept from one call to the next (within a bound) so
    // that converting text after text allocates nothing; `out` changes only on success.
    std::string& result = conversion.Room();
    if (result.size() < in.size() * 2 + 16) result.resize(in.size() * 2 + 16);
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    size_t used = 0;
    int rc = 0;
    while (true) {
        char* outPtr = &result[used];
        size_t outLeft = result.size() - used;
        size_t r = ::iconv(cd, inLeft ? &inPtr : nullptr, &inLeft, &outPtr, &outLeft);
        used = result.size() - outLeft;
        if (r != static_cast<size_t>(-1)) {
            if (inLeft == 0) break;
            continue;
        }
        if (errno == E2BIG) {
            result.resize(result.size() * 2);
            continue;
        }
        rc = -1;  // EILSEQ or EINVAL: invalid or cut-off input
        break;
    }
    if (rc == 0) out.assign(result.data(), used);
    BoundRoom(result);
    return rc;
}

// The name of the effective operating-system user; the buffer grows until the entry fits.
bool OsUserName(std::string& name) {
    // sysconf may answer -1 for "no fixed limit"; 1024 bytes are the start then.
    long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 1024u);
    struct passwd entry {};
    struct passwd* found = nullptr;
    int rc = 0;
    while ((rc = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    // getpwuid_r returns 0 with a null `found` when the user id has no entry, so rc alone does not
    // prove success. A buffer still too small at 1 MiB leaves rc at ERANGE and ends here as well.
    if (rc != 0 || !found || !found->pw_name || !*found->pw_name) return false;
    name = found->pw_name;
    return true;
}

// The words of the "ScriptMessages" setting.
struct RouteWord {
    const char* word;
    XQMessageRoute route;
};
const RouteWord kRouteWords[] = {
    {"stdout", XQMessageRoute::kStandardOutput},
    {"trace", XQMessageRoute::kTrace},
    {"none", XQMessageRoute::kNowhere},
};

// XQ_TRACE set and neither empty nor "0".
bool TraceFromEnvironment(bool& on) {
    const char* env = std::getenv("XQ_TRACE");
    if (!env) return false;
    on = *env != 0 && std::strcmp(env, "0") != 0;
    return true;
}

// Where the default host's trace lines and messages go: from the environment and the settings,
// read once at the first use, or as the program fixed them. Reading the settings may trace;
// on the reading thread that line is gated by the environment alone.
class TDefaultOutput {
public:
    bool Tracing(XQHost& host) {
        if (Ready(host)) return m_bTracing.load(std::memory_order_relaxed);
        bool on = false;
        return TraceFromEnvironment(on) && on;
    }
    XQMessageRoute Messages(XQHost& host) {
        return Ready(host) ? m_route.load(std::memory_order_relaxed) : XQMessageRoute::kStandardOutput;
    }
    void Fix(bool tracing, XQMessageRoute route) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bTracing.store(tracing, std::memory_order_relaxed);
        m_route.store(route, std::memory_order_relaxed);
        m_bReady.store(true, std::memory_order_release);
    }
    void Forget() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bReady.store(false, std::memory_order_release);
    }

private:
    // True once the choices are known; the first caller reads them. False on the thread that
    // is reading them.
    bool Ready(XQHost& host) {
        if (m_bReady.load(std::memory_order_acquire)) return true;
        static thread_local bool t_bReading = false;
        if (t_bReading) return false;
        std::string unknown;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_bReady.load(std::memory_order_relaxed)) return true;
            t_bReading = true;
            bool tracing = false;
            std::string text;
            if (!TraceFromEnvironment(tracing) && host.UserConfig("TRANS", "ScriptTrace", text)) tracing = text == "1";
            XQMessageRoute route = XQMessageRoute::kStandardOutput;
            if (host.UserConfig("TRANS", "ScriptMessages", text) && !text.empty()) {
                unknown = text;
                for (const RouteWord& w : kRouteWords)
                    if (text == w.word) {
                        route = w.route;
                        unknown.clear();
                    }
            }
            t_bReading = false;
            m_bTracing.store(tracing, std::memory_order_relaxed);
            m_route.store(route, std::memory_order_relaxed);
            m_bReady.store(true, std::memory_order_release);
        }
        if (!unknown.empty())
            host.Trace("TRANS/ScriptMessages is none of stdout, trace, none (" + unknown + "); stdout applies.");
        return true;
    }

    std::mutex m_lock;  // held while the choices are read or fixed
    std::atomic<bool> m_bReady{false};
    std::atomic<bool> m_bTracing{false};
    std::atomic<XQMessageRoute> m_route{XQMessageRoute::kStandardOutput};
};

TDefaultOutput& DefaultOutput() {
    static TDefaultOutput* s_pOutput = new TDefaultOutput;  // never destroyed: usable at exit
    return *s_pOutput;
}

class XQPosixHost final : public XQHost {
public:
    void Trace(const std::string& line) override {
        if (!DefaultOutput().Tracing(*this)) return;
        std::lock_guard<std::mutex> guard(m_ioLock);
        std::fprintf(stderr, "%s%s", line.c_str(), (!line.empty() && line.back() == '\n') ? "" : "\n");
    }
    // Failed checks are shown whatever the trace says: they name a fault of the program.
    void Debug(int level, const std::string& text) override {
        if (level != 0 && !DefaultOutput().Tracing(*this)) return;
        std::lock_guard<std::mutex> guard(m_ioLock);
        std::fputs(text.c_str(), stderr);
    }
    void Message(const std::string& text) override {
        switch (DefaultOutput().Messages(*this)) {
        case XQMessageRoute::kStandardOutput: {
            std::lock_guard<std::mutex> guard(m_ioLock);
            std::fputs(text.c_str(), stdout);
            return;
        }
        case XQMessageRoute::kTrace: Trace(text); return;
        case XQMessageRoute::kNowhere: return;
        }
    }
    std::string RootPath() override { return detail::ChooseRoot(GetDefaultRootCandidates(), m_bRootTraced); }
    bool ConfigValue(const std::string& file, const std::string& section, const std::string& key,
                     std::string& value) override {
        return ReadConfigValue(file, section, key, value);
    }
    bool UserConfig(const std::string& section, const std::string& key, std::string& value) override {
        return ReadConfigValue(GetORBRootPath() + "conf/usercfg.ini", section, key, value);
    }
    XQTaskContext* TaskContext() override { return detail::t_pTaskContext; }
    bool IsLoadDataThread() override { return detail::t_bLoadDataThread; }
    FILE* OpenFile(const std::string& path, const char* mode) override { return std::fopen(path.c_str(), mode); }
    int MakeDir(const std::string& path, unsigned int mode) override {
        return ::mkdir(path.c_str(), static_cast<mode_t>(mode));
    }
    DIR* OpenDir(const std::string& path) override { return ::opendir(path.c_str()); }
    struct dirent* ReadDir(DIR* dir) override {
        return ::readdir(dir);
    }
    int CloseDir(DIR* dir) override { return ::closedir(dir); }
    int Stat(const std::string& path, struct stat* st) override { return ::stat(path.c_str(), st); }
    int Rename(const std::string& from, const std::string& to) override {
        return std::rename(from.c_str(), to.c_str());
    }
    int Unlink(const std::string& path) override { return ::unlink(path.c_str()); }
    int CodeSetConvert(const std::string& from, const std::string& to, const std::string& in,
                       std::string& out) override {
        return IconvConvert(from, to, in, out);
    }
    int64_t Now() override {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    bool LocalTime(int64_t seconds, struct tm& out) override {
        time_t t = static_cast<time_t>(seconds);
        return ::localtime_r(&t, &out) != nullptr;
    }
    int64_t UtcOffset(int64_t seconds) override {
        struct tm local {};
        time_t t = static_cast<time_t>(seconds);
        if (!::localtime_r(&t, &local)) return 0;
        return local.tm_gmtoff;
    }
    int Rand() override {
        std::lock_guard<std::mutex> guard(m_randLock);
        return static_cast<int>(m_rand() % 32768u);
    }
    void SeedRand(unsigned int seed) override {
        std::lock_guard<std::mutex> guard(m_randLock);
        m_rand.seed(seed);
    }
    void SleepMs(unsigned int milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    // Without a user database of its own the default host names the process's user.
    bool UserName(int, std::string& name) override {
        if (OsUserName(name)) return true;
        name = OrbCommonDBUtility::kUnknownUserName;
        return false;
    }
    CPaxCommDBEngine* CommDBEngine(const std::string&) override { return DefaultCommDBEngine(); }
    ProgressMgr* ProgressManager() override {
        static XQDefaultProgressMgr* s_pMgr = new XQDefaultProgressMgr;  // never destroyed: usable at exit
        return s_pMgr;
    }
    bool IsDBBackupBlocked(const std::string&) override { return false; }

private:
    std::mutex m_ioLock;
    std::mutex m_randLock;
    std::atomic<bool> m_bRootTraced{false};  // the places tried for the root were traced
    // The fixed seed gives the same sequence in each run until SeedRand() is called.
    std::minstd_rand m_rand{1};
};

// Null means that the default host is in use. The pointer does not own its host.
std::atomic<XQHost*> g_pCurrentHost{nullptr};

}  // namespace

XQHost* DefaultHost() {
    static XQHost* s_pHost = new XQPosixHost;  // never destroyed: usable during static destruction
    return s_pHost;
}

void SetDefaultHostOutput(bool tracing, XQMessageRoute messages) { DefaultOutput().Fix(tracing, messages); }

void ReloadDefaultHostOutput() { DefaultOutput().Forget(); }

bool DefaultHostTracing() { return DefaultOutput().Tracing(*DefaultHost()); }

XQHost* CurrentHost() {
    // Acquire pairs with the release in SetHost(): a thread that sees a new host also sees
    // everything written to it before it was set.
    XQHost* host = g_pCurrentHost.load(std::memory_order_acquire);
    return host ? host : DefaultHost();
}

// Passing null brings back the default host. The result is never null, and the replaced host is
// not deleted: it must live until calls already running on it have ended.
XQHost* SetHost(XQHost* host) {
    XQHost* previous = g_pCurrentHost.exchange(host, std::memory_order_acq_rel);
    return previous ? previous : DefaultHost();
}

}  // namespace NSXQ_util
