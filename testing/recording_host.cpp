/*
 * Stands in for the host in tests: texts sent to it are kept in lists instead of being printed,
 * and questions about configuration, time and users get preset answers or go on to the wrapped
 * host. The lists are guarded by a mutex, and readers get copies. On top of this, the faulting
 * host makes a chosen open, rename or conversion fail, or hands out streams that run out of room.
 */
#include "recording_host.h"

#include <cerrno>
#include <cstring>
#include <ctime>

namespace xqtest {

void RecordingHost::Trace(const std::string& line) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_traces.push_back(line);
}

void RecordingHost::Debug(int, const std::string& text) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_debugs.push_back(text);
}

void RecordingHost::Message(const std::string& text) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_messages.push_back(text);
}

// Preset values are keyed by section and key joined with a newline. The inner block releases the
// lock before the wrapped host is asked.
bool RecordingHost::UserConfig(const std::string& section, const std::string& key, std::string& value) {
    ++m_iUserConfigLookups;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_userCfg.find(section + "\n" + key);
        if (it != m_userCfg.end()) {
            value = it->second;
            return true;
        }
    }
    return Target()->UserConfig(section, key, value);
}

bool RecordingHost::LocalTime(int64_t seconds, struct tm& out) {
    if (!m_bOffsetFixed) return Target()->LocalTime(seconds, out);
    time_t local = static_cast<time_t>(seconds + m_iUtcOffset);
    // Shifting the seconds and then reading them as UTC makes the result independent of the
    // machine's time zone: second 0 with an offset of 3600 gives 01:00.
    return ::gmtime_r(&local, &out) != nullptr;
}

bool RecordingHost::UserName(int userId, std::string& name) {
    m_iLastUserId = userId;
    if (!m_bUserFixed) return Target()->UserName(userId, name);
    name = m_strUserName;
    return m_bUserKnown;
}

void RecordingHost::SleepMs(unsigned int milliseconds) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_ulSleptMs += milliseconds;  // tests never really sleep
}

bool RecordingHost::IsDBBackupBlocked(const std::string&) {
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_iBackupChecks;
    if (m_iBlockedChecks == 0) return false;
    // A positive count runs down: 2 answers true, true, then false. A negative one is never
    // changed, so it blocks for good.
    if (m_iBlockedChecks > 0) --m_iBlockedChecks;
    return true;
}

void RecordingListener::OnProgress(const OrbTask* task, int percent, const std::string& detail) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_events.push_back({task, percent, detail});
}

bool RecordingListener::IsCancelRequested(const OrbTask*) {
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_iQuestions;
    return m_bCancel;
}

std::vector<RecordingListener::Event> RecordingListener::Events() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_events;
}

std::vector<int> RecordingListener::Percents() const {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<int> percents;
    for (const auto& e : m_events) percents.push_back(e.percent);
    return percents;
}

void RecordingListener::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_events.clear();
}

std::vector<std::string> RecordingHost::Traces() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_traces;
}

std::vector<std::string> RecordingHost::Debugs() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_debugs;
}

std::vector<std::string> RecordingHost::Messages() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_messages;
}

std::string RecordingHost::TakeMessages() {
    // Joining and clearing under one lock means that a message arriving meanwhile is kept for the
    // next call. No separator is put between messages.
    std::lock_guard<std::mutex> guard(m_lock);
    std::string joined;
    for (const auto& m : m_messages) joined += m;
    m_messages.clear();
    return joined;
}

bool RecordingHost::Traced(const std::string& text) const {
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& line : m_traces)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

namespace {
int CountContaining(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const auto& line : lines) n += line.find(text) != std::string::npos;
    return n;
}
}  // namespace

// These counts search a copy, so the lock is not held while searching. A line that holds the text
// twice counts once.
int RecordingHost::TracesWith(const std::string& text) const { return CountContaining(Traces(), text); }
int RecordingHost::DebugsWith(const std::string& text) const { return CountContaining(Debugs(), text); }
int RecordingHost::MessagesWith(const std::string& text) const { return CountContaining(Messages(), text); }

// With failAt 3, calls 1 and 2 pass and call 3 fails; sticky makes every later call fail too.
// Calls made while failAt is 0 or less are not counted.
bool FaultingHost::Hit(int failAt, int& count, bool sticky) {
    if (failAt <= 0) return false;
    ++count;
    return sticky ? count >= failAt : count == failAt;
}

namespace {

// A real file behind a stream that takes only so many bytes, as a filling disk does.
struct LimitedFile {
    FILE* real;
    long budget;
    bool failClose;
};

ssize_t LimitedRead(void* cookie, char* buf, size_t size) {
    auto* f = static_cast<LimitedFile*>(cookie);
    size_t got = std::fread(buf, 1, size, f->real);
    return std::ferror(f->real) ? -1 : static_cast<ssize_t>(got);
}

ssize_t LimitedWrite(void* cookie, const char* buf, size_t size) {
    auto* f = static_cast<LimitedFile*>(cookie);
    // With a budget of 10, a first write of 8 is taken whole and a second of 8 only in part, 2
    // bytes. The budget is never negative here, as OpenFile wraps no stream for a negative one, so
    // the cast is sound.
    size_t take = size < static_cast<size_t>(f->budget) ? size : static_cast<size_t>(f->budget);
    if (take == 0) {
        errno = ENOSPC;
        return 0;  // stdio takes 0 as the failed write
    }
    size_t put = std::fwrite(buf, 1, take, f->real);
    std::fflush(f->real);
    f->budget -= static_cast<long>(put);
    return static_cast<ssize_t>(put);
}

int LimitedSeek(void* cookie, off64_t* offset, int whence) {
    auto* f = static_cast<LimitedFile*>(cookie);
    if (fseeko(f->real, *offset, whence) != 0) return -1;
    *offset = ftello(f->real);
    return 0;
}

int LimitedClose(void* cookie) {
    auto* f = static_cast<LimitedFile*>(cookie);
    // The real file is closed and the cookie freed even when failure is to be reported; errno is
    // set last so that neither step can overwrite it.
    int rc = std::fclose(f->real);
    bool failClose = f->failClose;
    delete f;
    if (failClose) {
        errno = EIO;
        return -1;
    }
    return rc;
}

}  // namespace

FILE* FaultingHost::OpenFile(const std::string& path, const char* mode) {
    if (Hit(m_iOpenFailAt, m_iOpens, m_bOpenSticky)) {
        ++m_iFaults;
        return nullptr;
    }
    FILE* real = RecordingHost::OpenFile(path, mode);
    bool writes = std::strpbrk(mode, "wa+") != nullptr;
    // A negative budget means no limit, and then the close failure does not apply either. Each
    // wrapped stream starts with the full budget, and wrapping itself counts as a fault, even if
    // no write fails later.
    if (!real || !writes || m_lWriteBudget < 0) return real;
    ++m_iFaults;
    auto* limited = new LimitedFile{real, m_lWriteBudget, m_bFailClose};
    FILE* stream = fopencookie(limited, mode, {LimitedRead, LimitedWrite, LimitedSeek, LimitedClose});
    // Without a stream the close callback will not run, so the file and the cookie are released
    // here.
    if (!stream) {
        std::fclose(real);
        delete limited;
    }
    return stream;
}

int FaultingHost::Rename(const std::string& from, const std::string& to) {
    if (Hit(m_iRenameFailAt, m_iRenames, false)) {
        ++m_iFaults;
        return -1;
    }
    return RecordingHost::Rename(from, to);
}

int FaultingHost::CodeSetConvert(const std::string& from, const std::string& to, const std::string& in,
                                 std::string& out) {
    if (Hit(m_iConvertFailAt, m_iConverts, false)) {
        ++m_iFaults;
        return -1;
    }
    return RecordingHost::CodeSetConvert(from, to, in, out);
}

}  // namespace xqtest
