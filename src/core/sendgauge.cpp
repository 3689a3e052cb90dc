#include "scriptutil/sendgauge.h"

#include <ace/Guard_T.h>
#include <ace/Recursive_Thread_Mutex.h>
#include <ace/Static_Object_Lock.h>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cmath>
#include <ctime>
#include <string>

#include "singleton.h"
#include "libstatics_gauge.h"
#include "xqplatform/hostapi.h"

// A failed check with a text of its own (the condition as the check reads it).
#define XQ_CHECK_TEXT(cond, text)                                                                                  \
    do {                                                                                                           \
        if (!(cond))                                                                                               \
            NSXQ_util::GetDefaultDebugInterface()->Output("ASSERT: file %s, line %d assertion failed for '%s'.\n", \
                                                          __FILE__, __LINE__, text);                               \
    } while (0)

namespace NSXQ_script {

namespace {

// The count gauge serves one task at a time, yet the script files of other threads hand their
// description texts to it (SendDetail) while it runs: every field is an atomic of its own, so
// that no read or write is a data race, and the gauge stays free of locks.
struct CountGauge {
    std::atomic<uint32_t> ulTotalCount{0};
    std::atomic<uint32_t> ulSentCount{0};
    std::atomic<float> fCurPercent{0};
    std::atomic<float> fBeginPercent{0};
    std::atomic<float> fEndPercent{100};
    std::atomic<int8_t> cLastSent{-1};
    std::atomic<bool> bCanceled{false};

    void Reset() {
        ulTotalCount.store(0, kOrder);
        ulSentCount.store(0, kOrder);
        fCurPercent.store(0, kOrder);
        fBeginPercent.store(0, kOrder);
        fEndPercent.store(100, kOrder);
        cLastSent.store(-1, kOrder);
        bCanceled.store(false, kOrder);
    }
    // Each field is a value of its own: no field publishes another.
    static constexpr std::memory_order kOrder = std::memory_order_relaxed;
};
static_assert(std::atomic<uint32_t>::is_always_lock_free && std::atomic<float>::is_always_lock_free &&
                  std::atomic<int8_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the count gauge takes no lock");

CountGauge g_gauge;  // constant-initialised: valid before any caller runs
constexpr std::memory_order kOrder = CountGauge::kOrder;

void ReportToHost(int percent, const char* detail) {
    NSXQ_util::ProgressMgr* mgr = NSXQ_util::ProgressMgr::Instance();
    if (!mgr) return;
    OrbTask* task = OrbGetCurrentTask();
    NSXQ_util::TaskProgressInfo info(detail);
    mgr->SetTaskProgress(task, task, percent, info);
}

bool AskCanceled() {
    NSXQ_util::ProgressMgr* mgr = NSXQ_util::ProgressMgr::Instance();
    return mgr && mgr->IsTaskCanceled(OrbGetCurrentTask());
}

void Report(int percent, const char* detail) {
    // -1 only carries a detail text before anything was sent; as a position it would start the
    // next span below 0, so that the gauge could never reach 100.
    if (percent >= 0) g_gauge.fCurPercent.store(static_cast<float>(percent), kOrder);
    ReportToHost(percent, detail);
}

// Truncation toward zero that stays defined for any double.
int TruncToInt(double value) {
    if (!(value == value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

void ResetGaugeData() { g_gauge.Reset(); }

bool ResetTotalCount(unsigned long ulTotal, float percent) {
    if (percent == 0) return true;
    uint32_t total = static_cast<uint32_t>(ulTotal & 0xFFFFFFFFul);
    XQ_CHECK_TEXT(total != 0, "ulTotal != 0");
    g_gauge.ulTotalCount.store(total, kOrder);
    float fCurPercent = g_gauge.fCurPercent.load(kOrder);
    if (fCurPercent >= 100) {  // a full gauge starts over
        fCurPercent = 0;
        g_gauge.fCurPercent.store(fCurPercent, kOrder);
    }
    XQ_ASSERT(percent + fCurPercent <= 100);
    g_gauge.fBeginPercent.store(fCurPercent, kOrder);
    g_gauge.fEndPercent.store(fCurPercent + percent, kOrder);
    g_gauge.ulSentCount.store(0, kOrder);
    return total != 0;
}

bool SendIncreaseGauge(unsigned long ulWillSend, const char* detail) {
    CountGauge& g = g_gauge;
    const uint32_t total = g.ulTotalCount.load(kOrder);
    if (total == 0) return g.bCanceled.load(kOrder);
    const float begin = g.fBeginPercent.load(kOrder);
    const float end = g.fEndPercent.load(kOrder);
    float current = g.fCurPercent.load(kOrder);
    uint32_t sent = g.ulSentCount.load(kOrder);
    if (current >= end || current < begin) {
        current = begin;
        sent = 0;
    }
    uint32_t n = sent + static_cast<uint32_t>(ulWillSend & 0xFFFFFFFFul);
    XQ_CHECK_TEXT(n <= total, "ulTotalCount >= ulWillSend");
    double target = static_cast<double>(begin) + (static_cast<double>(end) - static_cast<double>(begin)) *
                                                     static_cast<double>(static_cast<float>(n)) /
                                                     static_cast<double>(total);
    XQ_CHECK_TEXT(target >= current,
                  "fCurPercent <= fBeginPercent + ulWillSend * (fEndPercent - fBeginPercent) / ulTotalCount");
    g.ulSentCount.store(n, kOrder);
    g.fCurPercent.store(static_cast<float>(target), kOrder);
    return SendGuageAndGetCancelOperation(static_cast<float>(target), detail);
}

bool SendGuageAndGetCancelOperation(float percent, const char* detail) {
    CountGauge& g = g_gauge;
    if (AskCanceled()) {
        g.bCanceled.store(true, kOrder);
        return true;
    }
    // Written so that a NaN never counts as grown.
    if (!(percent >= static_cast<float>(g.cLastSent.load(kOrder)) + 1)) return g.bCanceled.load(kOrder);
    if (percent > 100) percent = 100;  // keeps the whole percentage inside the 8-bit field
    const int8_t sent = static_cast<int8_t>(percent);
    g.cLastSent.store(sent, kOrder);
    Report(sent, detail);
    return g.bCanceled.load(kOrder);
}

void SendDetail(const char* detail) { Report(g_gauge.cLastSent.load(kOrder), detail); }

namespace {
std::atomic<XQSCGuageMgr*> g_pGaugeMgr{nullptr};
}  // namespace

struct __attribute__((visibility("hidden"))) XQSCGuageMgr::Impl {
    // Counts and total to 0, default shares, no detail; the report time is the caller's.
    void Reset() { *this = Impl(); }
    // Adds `percent` to the total (driven by one import at a time), then reports it.
    void Send(double percent, const char* detail) {
        m_TotalGuage += percent;
        Report(detail);
    }
    // Reports the total unless the detail repeats within the second; only reads the total,
    // so that reports may come from several threads.
    void Report(const char* detail);

    unsigned long m_ulNeFileCount = 0;
    unsigned long m_ulPortFileCount = 0;
    double m_dNeShare = 0.6;
    double m_dPortShare = 0.1;
    double m_dNetShare = 0.3;
    double m_TotalGuage = 0;
    double m_dStepPercent = 0;
    // Guarded by the library's gauge lock: the last report's time and detail text.
    struct tm m_lastReportTime {};
    std::string m_strLastDetail;
};

XQSCGuageMgr::XQSCGuageMgr() : m_pImpl(new Impl) {}
XQSCGuageMgr::~XQSCGuageMgr() = default;

XQSCGuageMgr* XQSCGuageMgr::Instance() {
    return CreateSingleton(g_pGaugeMgr, [] { return new XQSCGuageMgr; });
}

void XQSCGuageMgr::Destroy() {
    DeleteSingleton(g_pGaugeMgr, [](XQSCGuageMgr* object) { delete object; });
}

void XQSCGuageMgr::Init() {
    struct tm now {};
    NSXQ_util::GetSysTime(now);
    ACE_Guard<ACE_Thread_Mutex> guard(GaugeLock());
    m_pImpl->Reset();
    m_pImpl->m_lastReportTime = now;
}

void XQSCGuageMgr::SetFileCount(unsigned long neCount, unsigned long portCount) {
    m_pImpl->m_ulNeFileCount = neCount & 0xFFFFFFFFul;
    m_pImpl->m_ulPortFileCount = portCount & 0xFFFFFFFFul;
}

void XQSCGuageMgr::SetPercent(double neShare, double portShare, double netShare) {
    m_pImpl->m_dNeShare = neShare;
    m_pImpl->m_dPortShare = portShare;
    m_pImpl->m_dNetShare = netShare;
}

void XQSCGuageMgr::SetStepPercent(StepFlag flag, double percent) {
    Impl& g = *m_pImpl;
    switch (flag) {
    case STEP_NE:
        if (g.m_ulNeFileCount) g.m_dStepPercent = percent / static_cast<double>(g.m_ulNeFileCount) * g.m_dNeShare;
        break;
    case STEP_PORT:
        if (g.m_ulPortFileCount) g.m_dStepPercent = percent / static_cast<double>(g.m_ulPortFileCount) * g.m_dPortShare;
        break;
    case STEP_NET: g.m_dStepPercent = g.m_dNetShare * percent * 0.7; break;
    default: break;
    }
}

double XQSCGuageMgr::GetStepPercent() const { return m_pImpl->m_dStepPercent; }
double XQSCGuageMgr::GetNetIncGuage() const { return m_pImpl->m_dNetShare; }

bool XQSCGuageMgr::IsCanceled() const { return AskCanceled(); }

void XQSCGuageMgr::SendNeIncGuage(double percent, const char* detail) {
    const Impl& g = *m_pImpl;
    if (!g.m_ulNeFileCount) return;
    m_pImpl->Send(percent / static_cast<double>(g.m_ulNeFileCount) * g.m_dNeShare, detail);
}

void XQSCGuageMgr::SendPortIncGuage(double percent, const char* detail) {
    const Impl& g = *m_pImpl;
    if (!g.m_ulPortFileCount) return;
    m_pImpl->Send(percent / static_cast<double>(g.m_ulPortFileCount) * g.m_dPortShare, detail);
}

void XQSCGuageMgr::SendNetIncGuage(double percent, const char* detail) {
    m_pImpl->Send(m_pImpl->m_dNetShare * percent, detail);
}

void XQSCGuageMgr::SendStepPercent(double percent, const char* detail) {
    XQTRACE(">>Script m_TotalGuage: %d \n", TruncToInt(m_pImpl->m_TotalGuage));
    m_pImpl->Send(percent, detail);
}

void XQSCGuageMgr::SendGuageToC(const char* detail) { m_pImpl->Report(detail); }

void XQSCGuageMgr::Impl::Report(const char* detail) {
    int64_t seconds = 0;
    NSXQ_util::GetSysTime(seconds);
    struct tm now {};
    NSXQ_util::XQUTC2LOCAL(seconds, now);
    std::string text = detail ? detail : "";
    {
        ACE_Guard<ACE_Thread_Mutex> guard(GaugeLock());  // when it cannot be taken the test runs without it
        const struct tm& last = m_lastReportTime;
        // The whole time is compared, so the same text an hour later is not taken for a repeat.
        bool sameSecond = now.tm_sec == last.tm_sec && now.tm_min == last.tm_min && now.tm_hour == last.tm_hour &&
                          now.tm_yday == last.tm_yday && now.tm_year == last.tm_year;
        if (sameSecond && text == m_strLastDetail) return;
        m_strLastDetail = text;
        m_lastReportTime = now;
    }
    // Compared before narrowing, so that a total of 256 or more is not wrapped into a small one.
    uint8_t whole = 0;
    if (m_TotalGuage < 100) {
        whole = m_TotalGuage > 0 ? static_cast<uint8_t>(m_TotalGuage) : 0;
        XQTRACE(">>Script Guage: %d \n", whole);
    } else {
        whole = 99;
        XQTRACE(">>Script Guage is 100 but report 99\n");
    }
    ReportToHost(whole, detail);
}

void ImportScriptSendProgress(double percent, const char* detail) {
    if (XQSCGuageMgr* mgr = XQSCGuageMgr::Instance()) mgr->SendStepPercent(percent, detail);
}

bool IsImportCancel() {
    XQSCGuageMgr* mgr = XQSCGuageMgr::Instance();
    return mgr && mgr->IsCanceled();
}

void GetImportPercent(double& stepPercent, double& netPercent) {
    stepPercent = 0;
    netPercent = 0;
    XQSCGuageMgr* mgr = XQSCGuageMgr::Instance();
    if (!mgr) return;
    stepPercent = mgr->GetStepPercent();
    netPercent = mgr->GetNetIncGuage() * 30;
}

struct __attribute__((visibility("hidden"))) XQGuageRegister::Impl {
    NSXQ_util::ProgressMgr* m_pMgr;  // the manager registered with, so the same one unregisters
};

XQGuageRegister::XQGuageRegister(OrbGnlTask* task, long value) : m_pImpl(new Impl{NSXQ_util::ProgressMgr::Instance()}) {
    lValue = static_cast<int32_t>(value);
    NSXQ_util::XQCmdMsg msg;
    if (task && task->GetCurReqMsg(msg)) {
        ulRequestId = msg.ulRequestId;
        usSourceId = msg.usSourceId;
        usCommandId = msg.usCommandId;
        usSequence = msg.usSequence;
    }
    if (m_pImpl->m_pMgr) m_pImpl->m_pMgr->RegisterGuage(this, task);
}

XQGuageRegister::~XQGuageRegister() {
    if (m_pImpl->m_pMgr) m_pImpl->m_pMgr->UnregisterGuage(this);
}

XQGuageRegister& XQGuageRegister::operator=(const XQGuageRegister& other) {
    static_cast<NSXQ_util::XQGaugeRecord&>(*this) = other;
    return *this;
}

}  // namespace NSXQ_script
