// The host seam: every service the library takes from the server's framework, behind one
// interface that a server (or a test) replaces.
//
// The library never calls the operating system for these services directly: its free host
// functions (XQTrace, ORB_OS::fopen, OrbCodeSetConvert, GetSysTime, ...) forward to the host
// that is current when they are called. XQPosixHost is the default: plain POSIX, iconv, the
// configuration files below the installation root, standard output for messages and standard
// error for traces once tracing is switched on (SetDefaultHostOutput below). It belongs to the
// library and is never destroyed, so it is usable during static construction and destruction.
//
// To plug in a server's own services derive from XQHostWrapper (which forwards every call to
// a target host) and override what differs; install it with SetHost or, for one scope (a
// test), with XQScopedHost. The host must outlive its installation. Installing is meant for
// start-up and tests; calls on other threads then see either the old or the new host.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

#include "xqplatform/export.h"
#include "xqplatform/xqtask.h"

class CPaxCommDBEngine;

namespace NSXQ_util {

class ProgressMgr;

class XQ_API XQHost {
public:
    virtual ~XQHost() = default;

    // Tracing: one finished line (no trailing line feed needed) / debug output with a level
    // (level 0: a failed check).
    virtual void Trace(const std::string& line) = 0;
    virtual void Debug(int level, const std::string& text) = 0;
    // A message for the user of the program: the parser's "Script parse error : syntax error \n"
    // and "Input string too long, limit 65536\n" and the XML reader's "Parse error in file ..."
    // lines, each one whole text with its line feed. Called on the thread that parses, from
    // several threads at once. A program that shows its users reasons of its own overrides it.
    virtual void Message(const std::string& text) = 0;

    // The installation root without the XQ_ROOT override; must end in "/".
    virtual std::string RootPath() = 0;
    // A value of a `key = value` file (section empty) or of an INI section.
    virtual bool ConfigValue(const std::string& file, const std::string& section, const std::string& key,
                             std::string& value) = 0;
    // A value of the user configuration (conf/usercfg.ini by default).
    virtual bool UserConfig(const std::string& section, const std::string& key, std::string& value) = 0;

    // The calling thread's task context (the innermost XQTaskScope by default) or null.
    virtual XQTaskContext* TaskContext() = 0;
    virtual bool IsLoadDataThread() = 0;

    // Files and directories; results as the POSIX calls give them.
    virtual FILE* OpenFile(const std::string& path, const char* mode) = 0;
    virtual int MakeDir(const std::string& path, unsigned int mode) = 0;
    virtual DIR* OpenDir(const std::string& path) = 0;
    virtual struct dirent* ReadDir(DIR* dir) = 0;
    virtual int CloseDir(DIR* dir) = 0;
    virtual int Stat(const std::string& path, struct stat* st) = 0;
    virtual int Rename(const std::string& from, const std::string& to) = 0;
    virtual int Unlink(const std::string& path) = 0;

    // Code sets: 0 and the whole converted text, or non-zero with `out` unchanged.
    virtual int CodeSetConvert(const std::string& from, const std::string& to, const std::string& in,
                               std::string& out) = 0;

    // Time, random numbers, sleeping.
    virtual int64_t Now() = 0;  // seconds since the epoch, UTC
    virtual bool LocalTime(int64_t seconds, struct tm& out) = 0;
    virtual int64_t UtcOffset(int64_t seconds) = 0;  // local minus UTC, in seconds
    virtual int Rand() = 0;                          // 0 to 32767
    virtual void SeedRand(unsigned int seed) = 0;
    virtual void SleepMs(unsigned int milliseconds) = 0;

    // The name of the management user `userId`, for the "Created by" line of script headers.
    // The default host answers the operating-system user's name (or "unknown") whatever the ID.
    // False when the host knows no name; `name` then holds the text to write anyway.
    virtual bool UserName(int userId, std::string& name) = 0;
    // The common database engine for a module (the topology); null when there is none. The
    // engine belongs to the host. The default host's engine reads a SQLite file.
    virtual CPaxCommDBEngine* CommDBEngine(const std::string& moduleName) = 0;
    // The progress manager of the tasks (the default host's is an XQDefaultProgressMgr that
    // lives for the process); never null.
    virtual ProgressMgr* ProgressManager() = 0;
    // True while a database backup runs and a guard named `guardName` must wait; the default
    // host runs no backups.
    virtual bool IsDBBackupBlocked(const std::string& guardName) = 0;
};

// Forwards every call to a target host; derive and override one call to change it.
class XQ_API XQHostWrapper : public XQHost {
public:
    explicit XQHostWrapper(XQHost* target) : m_pTarget(target) {}
    XQHost* Target() const { return m_pTarget; }

    void Trace(const std::string& line) override { m_pTarget->Trace(line); }
    void Debug(int level, const std::string& text) override { m_pTarget->Debug(level, text); }
    void Message(const std::string& text) override { m_pTarget->Message(text); }
    std::string RootPath() override { return m_pTarget->RootPath(); }
    bool ConfigValue(const std::string& file, const std::string& section, const std::string& key,
                     std::string& value) override {
        return m_pTarget->ConfigValue(file, section, key, value);
    }
    bool UserConfig(const std::string& section, const std::string& key, std::string& value) override {
        return m_pTarget->UserConfig(section, key, value);
    }
    XQTaskContext* TaskContext() override { return m_pTarget->TaskContext(); }
    bool IsLoadDataThread() override { return m_pTarget->IsLoadDataThread(); }
    FILE* OpenFile(const std::string& path, const char* mode) override { return m_pTarget->OpenFile(path, mode); }
    int MakeDir(const std::string& path, unsigned int mode) override { return m_pTarget->MakeDir(path, mode); }
    DIR* OpenDir(const std::string& path) override { return m_pTarget->OpenDir(path); }
    struct dirent* ReadDir(DIR* dir) override {
        return m_pTarget->ReadDir(dir);
    }
    int CloseDir(DIR* dir) override { return m_pTarget->CloseDir(dir); }
    int Stat(const std::string& path, struct stat* st) override { return m_pTarget->Stat(path, st); }
    int Rename(const std::string& from, const std::string& to) override { return m_pTarget->Rename(from, to); }
    int Unlink(const std::string& path) override { return m_pTarget->Unlink(path); }
    int CodeSetConvert(const std::string& from, const std::string& to, const std::string& in,
                       std::string& out) override {
        return m_pTarget->CodeSetConvert(from, to, in, out);
    }
    int64_t Now() override { return m_pTarget->Now(); }
    bool LocalTime(int64_t seconds, struct tm& out) override { return m_pTarget->LocalTime(seconds, out); }
    int64_t UtcOffset(int64_t seconds) override { return m_pTarget->UtcOffset(seconds); }
    int Rand() override { return m_pTarget->Rand(); }
    void SeedRand(unsigned int seed) override { m_pTarget->SeedRand(seed); }
    void SleepMs(unsigned int milliseconds) override { m_pTarget->SleepMs(milliseconds); }
    bool UserName(int userId, std::string& name) override { return m_pTarget->UserName(userId, name); }
    CPaxCommDBEngine* CommDBEngine(const std::string& moduleName) override {
        return m_pTarget->CommDBEngine(moduleName);
    }
    ProgressMgr* ProgressManager() override { return m_pTarget->ProgressManager(); }
    bool IsDBBackupBlocked(const std::string& guardName) override { return m_pTarget->IsDBBackupBlocked(guardName); }

private:
    XQHost* m_pTarget;
};

// The default host; belongs to the library, never destroyed.
XQ_API XQHost* DefaultHost();
// The host the library's calls go to now.
XQ_API XQHost* CurrentHost();
// Installs `host` (null restores the default) and returns the previous one.
XQ_API XQHost* SetHost(XQHost* host);

// Where the default host sends messages (XQHost::Message): standard output, the trace (as
// one trace line, shown only while tracing is on) or nowhere.
enum class XQMessageRoute { kStandardOutput, kTrace, kNowhere };

// The default host's outputs. Messages go to standard output and trace lines nowhere, unless
// the environment or the user configuration (section "TRANS") says otherwise:
//   XQ_TRACE          set and neither empty nor "0": trace and debug lines on standard error
//   ScriptTrace       1: the same (0: off; XQ_TRACE wins when set)
//   ScriptMessages    "stdout", "trace" or "none": where messages go
// A failed check (debug level 0) is written to standard error whether tracing is on or not.
// The settings are read once, at the first trace line or message; ReloadDefaultHostOutput
// reads them again. SetDefaultHostOutput fixes both for the process over the settings (for a
// program with options of its own). Any thread.
XQ_API void SetDefaultHostOutput(bool tracing, XQMessageRoute messages);
XQ_API void ReloadDefaultHostOutput();
// Whether the default host writes trace lines now.
XQ_API bool DefaultHostTracing();

// Installs a host for the scope's lifetime and restores the previous one after.
class XQ_API XQScopedHost {
public:
    explicit XQScopedHost(XQHost* host) : m_pPrevious(SetHost(host)) {}
    ~XQScopedHost() { SetHost(m_pPrevious); }
    XQScopedHost(const XQScopedHost&) = delete;
    XQScopedHost& operator=(const XQScopedHost&) = delete;

private:
    XQHost* m_pPrevious;
};

}  // namespace NSXQ_util
