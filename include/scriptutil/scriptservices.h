// Small services of import and export handlers: the restore-NE-data export flag, time, a
// strict decimal reader, the wait for a running database backup and the configured script
// encoding.
//
// The restore flag is one process-wide flag (atomic; overlapping scopes on different threads
// share it). The other functions keep no state and may be called from any thread; an
// XQDBBackUpChecker is used by one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "xqplatform/export.h"

namespace NSXQ_script {

// Marks, for its lifetime, an export whose script is to restore NE data. Construction writes
// "RestoreNEdataFlag %d." to the debug interface and sets the flag; destruction clears it
// (also when another scope set it meanwhile).
class XQ_API RestoreNEdataFlag {
public:
    explicit RestoreNEdataFlag(bool flag);
    ~RestoreNEdataFlag();
    RestoreNEdataFlag(const RestoreNEdataFlag&) = delete;
    RestoreNEdataFlag& operator=(const RestoreNEdataFlag&) = delete;

    static bool GetFlagNESciptFileToRestoreNEdata() { return m_bExportRestoreNeData.load(); }

    static std::atomic<bool> m_bExportRestoreNeData;  // false at library load
};

// The same flag; the argument is not used.
XQ_API bool GetFlagNESciptFileToRestoreNEdata(bool unused);

// Time through the host: now as broken-down local time / as seconds since the epoch (UTC);
// broken-down local time to broken-down UTC; UTC seconds to broken-down local time.
XQ_API void GetSysTime(struct tm& local);
XQ_API void GetSysTime(int64_t& seconds);
XQ_API void XQLOCAL2UTC(struct tm local, struct tm& utc);
XQ_API void XQUTC2LOCAL(int64_t utc, struct tm& local);

// Strict decimal reading: true and the number when `text` is one or more digits 0-9 only and
// its value fits the host's integer reader (at most 2147483647); false and 0 otherwise (empty
// text, signs, blanks, letters, bytes from 0x80 up, larger values).
XQ_API bool Str2ULong(const std::string& text, unsigned long& value);

// Waits, before an import writes, while a database backup blocks the import.
class XQ_API XQDBBackUpChecker {
public:
    // `name` names the waiting task to the host's backup guard.
    explicit XQDBBackUpChecker(const std::string& name);
    ~XQDBBackUpChecker();
    XQDBBackUpChecker(const XQDBBackUpChecker&) = delete;
    XQDBBackUpChecker& operator=(const XQDBBackUpChecker&) = delete;

    // Returns at once when no backup blocks. Otherwise waits in steps of 40 seconds (tracing
    // each step and, with `sendGauge`, advancing the count gauge by one unit per step) until
    // the backup ends, for at most two hours; then returns even if it still blocks. Blocks the
    // calling thread while it waits (the sleep goes through the host).
    void RunFirst(bool sendGauge);

private:
    struct Impl;                    // the host's backup guard (scriptservices.cpp)
    std::unique_ptr<Impl> m_pImpl;  // null when the guard could not be created
};

// The configured script encoding: "GBK" (value 0), "ISO8859-1" (2) or "UTF-8" (1, any other
// value, or none configured). Points to a constant text.
XQ_API const char* GetCfgEncoding();

}  // namespace NSXQ_script
