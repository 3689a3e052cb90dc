// Test doubles of the host layer.
//
// RecordingHost captures trace and debug lines and messages, serves settings from maps, fixes the clock, the
// local time offset and the user name, counts sleeps instead of sleeping, keeps its own
// progress manager, answers the database backup guard as told and roots the installation in a
// directory of the test.
// RecordingListener keeps every progress report it receives. FaultingHost fails the Nth file open,
// rename or code-set conversion, and can hand out write streams that fill up like a full disk.
// Install either with NSXQ_util::XQScopedHost.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "xqplatform/xqhost.h"
#include "xqplatform/xqprogress.h"

namespace xqtest {

class RecordingHost : public NSXQ_util::XQHostWrapper {
public:
    RecordingHost() : XQHostWrapper(NSXQ_util::DefaultHost()) {}

    void Trace(const std::string& line) override;
    void Debug(int level, const std::string& text) override;
    void Message(const std::string& text) override;
    std::string RootPath() override { return m_strRoot.empty() ? Target()->RootPath() : m_strRoot; }
    bool UserConfig(const std::string& section, const std::string& key, std::string& value) override;
    int64_t Now() override { return m_iNow >= 0 ? m_iNow : Target()->Now(); }
    int64_t UtcOffset(int64_t seconds) override { return m_bOffsetFixed ? m_iUtcOffset : Target()->UtcOffset(seconds); }
    bool LocalTime(int64_t seconds, struct tm& out) override;
    bool UserName(int userId, std::string& name) override;
    void SleepMs(unsigned int milliseconds) override;
    NSXQ_util::ProgressMgr* ProgressManager() override { return &m_progress; }
    bool IsDBBackupBlocked(const std::string& guardName) override;

    void SetRoot(const std::string& root) { m_strRoot = root; }
    void SetUserConfig(const std::string& section, const std::string& key, const std::string& value) {
        m_userCfg[section + "\n" + key] = value;
    }
    void FixClock(int64_t seconds) { m_iNow = seconds; }
    void FixUtcOffset(int64_t seconds) {
        m_iUtcOffset = seconds;
        m_bOffsetFixed = true;
    }
    // Every user ID gets `name`; with `known` false the lookup reports an unknown user.
    void FixUserName(const std::string& name, bool known = true) {
        m_strUserName = name;
        m_bUserKnown = known;
        m_bUserFixed = true;
    }
    int LastUserId() const { return m_iLastUserId; }
    // How many user configuration values were asked for.
    int UserConfigLookups() const { return m_iUserConfigLookups.load(); }
    // The next `checks` backup questions answer "blocked" (-1: every one).
    void SetBackupBlocked(int checks) { m_iBlockedChecks = checks; }
    int BackupChecks() const { return m_iBackupChecks; }
    NSXQ_util::XQDefaultProgressMgr& Progress() { return m_progress; }

    std::vector<std::string> Traces() const;
    std::vector<std::string> Debugs() const;
    // The messages (the parser's and the XML reader's lines), in order.
    std::vector<std::string> Messages() const;
    // How many messages contain `text`.
    int MessagesWith(const std::string& text) const;
    // The messages so far, joined, and forgets them.
    std::string TakeMessages();
    // True when some trace line contains `text`.
    bool Traced(const std::string& text) const;
    // How many trace / debug lines contain `text`.
    int TracesWith(const std::string& text) const;
    int DebugsWith(const std::string& text) const;
    // True when a debug line reports the failed check `check` ("assertion failed for '...'").
    bool Asserted(const std::string& check) const { return DebugsWith("assertion failed for '" + check + "'") > 0; }
    unsigned long SleptMs() const { return m_ulSleptMs; }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_traces;
    std::vector<std::string> m_debugs;
    std::vector<std::string> m_messages;
    std::map<std::string, std::string> m_userCfg;
    std::string m_strRoot;
    int64_t m_iNow = -1;
    int64_t m_iUtcOffset = 0;
    bool m_bOffsetFixed = false;
    std::string m_strUserName;
    bool m_bUserKnown = true;
    bool m_bUserFixed = false;
    int m_iLastUserId = -1;
    std::atomic<int> m_iUserConfigLookups{0};
    unsigned long m_ulSleptMs = 0;
    int m_iBlockedChecks = 0;
    int m_iBackupChecks = 0;
    NSXQ_util::XQDefaultProgressMgr m_progress;
};

class RecordingListener : public NSXQ_util::XQProgressListener {
public:
    struct Event {
        const OrbTask* task;
        int percent;
        std::string detail;
    };
    void OnProgress(const OrbTask* task, int percent, const std::string& detail) override;
    bool IsCancelRequested(const OrbTask*) override;

    void SetCancel(bool cancel) { m_bCancel = cancel; }
    int CancelQuestions() const { return m_iQuestions; }
    std::vector<Event> Events() const;
    std::vector<int> Percents() const;  // the percentages in arrival order
    void Clear();

private:
    mutable std::mutex m_lock;
    std::vector<Event> m_events;
    bool m_bCancel = false;
    int m_iQuestions = 0;
};

class FaultingHost : public RecordingHost {
public:
    // 0 turns a fault off; n fails the nth call from now on (once, or every call from then on
    // when `sticky`).
    void FailOpenAt(int n, bool sticky = false) {
        m_iOpenFailAt = n;
        m_iOpens = 0;
        m_bOpenSticky = sticky;
    }
    void FailRenameAt(int n) {
        m_iRenameFailAt = n;
        m_iRenames = 0;
    }
    void FailConvertAt(int n) {
        m_iConvertFailAt = n;
        m_iConverts = 0;
    }
    // Files opened for writing or appending from now on take `bytes` bytes in all, then every
    // write fails with ENOSPC (-1: no limit). With `failClose` closing them fails as well.
    void LimitWrites(long bytes, bool failClose = false) {
        m_lWriteBudget = bytes;
        m_bFailClose = failClose;
    }
    int Faults() const { return m_iFaults; }

    FILE* OpenFile(const std::string& path, const char* mode) override;
    int Rename(const std::string& from, const std::string& to) override;
    int CodeSetConvert(const std::string& from, const std::string& to, const std::string& in,
                       std::string& out) override;

private:
    static bool Hit(int failAt, int& count, bool sticky);
    int m_iOpenFailAt = 0, m_iOpens = 0;
    bool m_bOpenSticky = false;
    int m_iRenameFailAt = 0, m_iRenames = 0;
    int m_iConvertFailAt = 0, m_iConverts = 0;
    int m_iFaults = 0;
    long m_lWriteBudget = -1;
    bool m_bFailClose = false;
};

}  // namespace xqtest
