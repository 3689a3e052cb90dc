#include "scriptutil/scriptservices.h"

#include <new>

#include "cfgswitch.h"
#include "numtext.h"
#include "scriptutil/sendgauge.h"
#include "xqplatform/hostapi.h"

namespace NSXQ_script {

std::atomic<bool> RestoreNEdataFlag::m_bExportRestoreNeData{false};

RestoreNEdataFlag::RestoreNEdataFlag(bool flag) {
    NSXQ_util::GetDefaultDebugInterface()->Output(1, "RestoreNEdataFlag %d.", flag ? 1 : 0);
    m_bExportRestoreNeData.store(flag);
}

RestoreNEdataFlag::~RestoreNEdataFlag() { m_bExportRestoreNeData.store(false); }

bool GetFlagNESciptFileToRestoreNEdata(bool) { return RestoreNEdataFlag::GetFlagNESciptFileToRestoreNEdata(); }

void GetSysTime(struct tm& local) { NSXQ_util::GetSysTime(local); }
void GetSysTime(int64_t& seconds) { NSXQ_util::GetSysTime(seconds); }
void XQLOCAL2UTC(struct tm local, struct tm& utc) { NSXQ_util::XQLOCAL2UTC(local, utc); }
void XQUTC2LOCAL(int64_t utc, struct tm& local) { NSXQ_util::XQUTC2LOCAL(utc, local); }

bool Str2ULong(const std::string& text, unsigned long& value) { return StrictDecimal(text, value); }

namespace {
const int kBackupBudgetSeconds = 7200;
const int kBackupStepSeconds = 40;
}  // namespace

struct __attribute__((visibility("hidden"))) XQDBBackUpChecker::Impl {
    explicit Impl(const std::string& name) : m_guard(name) {}
    DBBACKUP_FRAME::DBBackupGuard m_guard;
};

XQDBBackUpChecker::XQDBBackUpChecker(const std::string& name) : m_pImpl(new (std::nothrow) Impl(name)) {}

XQDBBackUpChecker::~XQDBBackUpChecker() = default;

void XQDBBackUpChecker::RunFirst(bool sendGauge) {
    if (!m_pImpl) {
        XQ_ASSERT(false);
        return;
    }
    DBBACKUP_FRAME::DBBackupGuard& guard = m_pImpl->m_guard;
    if (!guard.IsBlocked()) return;
    for (int budget = kBackupBudgetSeconds; budget > 0;) {
        XQTRACE("Import wait:Waiting database backup finished");
        budget -= kBackupStepSeconds;
        NSXQ_util::XQSleepMs(kBackupStepSeconds * 1000);
        if (sendGauge) (void)SendIncreaseGauge(1, nullptr);
        if (!guard.IsBlocked()) break;
    }
}

const char* GetCfgEncoding() { return ConfiguredScriptEncoding(); }

}  // namespace NSXQ_script
