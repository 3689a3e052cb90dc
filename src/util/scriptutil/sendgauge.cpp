#include "scriptutil/sendgauge.h"

#include <ace/Guard_T.h>
#include <ace/Recursive_Thread_Mutex.h>
#include <ace/Static_Object_Lock.h>
#include <climits>
#include <cmath>

#include "singleton.h"
#include "libstatics_gauge.h"
#include "scriptutil/scriptservices.h"
#include "xqplatform/hostapi.h"

// A failed check with a text of its own (the condition as the check reads it).
#define XQ_CHECK_TEXT(cond, text)                                                              \
    do {                                                                                       \
        if (!(cond))                                                                           \
            NSXQ_util::GetDefaultDebugInterface()->Output(                                     \
                "ASSERT: file %s, line %d assertion failed for '%s'.\n", __FILE__, __LINE__, text); \
    } while (0)

namespace NSXQ_script {

namespace {

struct CountGauge {
    uint32_t ulTotalCount = 0;
    uint32_t ulSentCount = 0;
    float fCurPercent = 0;
    float fBeginPercent = 0;
    float fEndPercent = 100;
    int8_t cLastSent = -1;
    bool bCanceled = false;
};

CountGauge g_gauge;  // constant-initialised: valid before any caller runs

// Without a progress manager the report is dropped silently.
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
    if (percent >= 0) g_gauge.fCurPercent = static_cast<float>(percent);
    ReportToHost(percent, detail);
}

// Truncation toward zero that stays defined for any double.
int TruncToInt(double value) {
    // A NaN is the one value unequal to itself. It and the out-of-range values are caught first
    // because casting them to int is undefined.
    if (!(value == value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

void ResetGaugeData() { g_gauge = CountGauge(); }

bool ResetTotalCount(unsigned long ulTotal, float percent) {
    if (percent == 0) return true;
    uint32_t total = static_cast<uint32_t>(ulTotal & 0xFFFFFFFFul);
    XQ_CHECK_TEXT(total != 0, "ulTotal != 0");
    g_gauge.ulTotalCount = total;
    float& fCurPercent = g_gauge.fCurPercent;
    if (fCurPercent >= 100) fCurPercent = 0;  // a full gauge starts over
    XQ_ASSERT(percent + fCurPercent <= 100);
    g_gauge.fBeginPercent = fCurPercent;
    g_gauge.fEndPercent = fCurPercent + percent;
    g_gauge.ulSentCount = 0;
    return total != 0;
}

bool SendIncreaseGauge(unsigned long ulWillSend, const char* detail) {
    CountGauge& g = g_gauge;
    if (g.ulTotalCount == 0) return g.bCanceled;
    if (g.fCurPercent >= g.fEndPercent || g.fCurPercent < g.fBeginPercent) {
        g.fCurPercent = g.fBeginPercent;
        g.ulSentCount = 0;
    }
    uint32_t n = g.ulSentCount + static_cast<uint32_t>(ulWillSend & 0xFFFFFFFFul);
    XQ_CHECK_TEXT(n <= g.ulTotalCount, "ulTotalCount >= ulWillSend");
    double target = static_cast<double>(g.fBeginPercent) +
                    (static_cast<double>(g.fEndPercent) - static_cast<double>(g.fBeginPercent)) *
                        static_cast<double>(static_cast<float>(n)) / static_cast<double>(g.ulTotalCount);
    XQ_CHECK_TEXT(target >= g.fCurPercent,
                  "fCurPercent <= fBeginPercent + ulWillSend * (fEndPercent - fBeginPercent) / ulTotalCount");
    g.ulSentCount = n;
    g.fCurPercent = static_cast<float>(target);
    return SendGuageAndGetCancelOperation(g.fCurPercent, detail);
}

bool SendGuageAndGetCancelOperation(float percent, const char* detail) {
    CountGauge& g = g_gauge;
    if (AskCanceled()) {
        g.bCanceled = true;
        return true;
    }
    // Written so that a NaN never counts as grown.
    if (!(percent >= static_cast<float>(g.cLastSent) + 1)) return g.bCanceled;
    if (percent > 100) percent = 100;  // keeps the whole percentage inside the 8-bit field
    g.cLastSent = static_cast<int8_t>(percent);
    Report(g.cLastSent, detail);
    return g.bCanceled;
}

void SendDetail(const char* detail) { Report(g_gauge.cLastSent, detail); }

std::atomic<XQSCGuageMgr*> XQSCGuageMgr::m_pInstance{nullptr};

// The lock lives outside the object and is only pointed to, so deleting the manager leaves it in
// place.
XQSCGuageMgr::XQSCGuageMgr() : m_pLock(&GaugeLock()) {}

XQSCGuageMgr* XQSCGuageMgr::Instance() {
    return CreateSingleton(m_pInstance, [] { return new XQSCGuageMgr; });
}

void XQSCGuageMgr::Destroy() {
    DeleteSingleton(m_pInstance, [](XQSCGuageMgr* object) { delete object; });
}

// Starts a new run with default shares that add up to 1. The lock covers just the time and text of
// the last report, the pair SendGuageToC compares.
void XQSCGuageMgr::Init() {
    m_ulNeFileCount = 0;
    m_ulPortFileCount = 0;
    m_dNeShare = 0.6;
    m_dPortShare = 0.1;
    m_dNetShare = 0.3;
    m_TotalGuage = 0;
    m_dStepPercent = 0;
    struct tm now {};
    GetSysTime(now);
    ACE_Guard<ACE_Thread_Mutex> guard(*m_pLock);
    m_lastReportTime = now;
    m_strLastDetail.clear();
}

void XQSCGuageMgr::SetFileCount(unsigned long neCount, unsigned long portCount) {
    m_ulNeFileCount = neCount & 0xFFFFFFFFul;
    m_ulPortFileCount = portCount & 0xFFFFFFFFul;
}

// Taken as given: the shares need to add up to 1 for the three kinds of step to come to 100
// together.
void XQSCGuageMgr::SetPercent(double neShare, double portShare, double netShare) {
    m_dNeShare = neShare;
    m_dPortShare = portShare;
    m_dNetShare = netShare;
}

void XQSCGuageMgr::SetStepPercent(StepFlag flag, double percent) {
    switch (flag) {
    case STEP_NE:
        if (m_ulNeFileCount) m_dStepPercent = percent / static_cast<double>(m_ulNeFileCount) * m_dNeShare;
        break;
    case STEP_PORT:
        if (m_ulPortFileCount) m_dStepPercent = percent / static_cast<double>(m_ulPortFileCount) * m_dPortShare;
        break;
    case STEP_NET:
        m_dStepPercent = m_dNetShare * percent * 0.7;
        break;
    default:
        break;
    }
}

bool XQSCGuageMgr::IsCanceled() const { return AskCanceled(); }

void XQSCGuageMgr::SendNeIncGuage(double percent, const char* detail) {
    if (!m_ulNeFileCount) return;
    // The percentage refers to one file, so it is spread over all of them: 50 percent of one file
    // out of 4 at a share of 0.6 adds 7.5.
    m_TotalGuage += percent / static_cast<double>(m_ulNeFileCount) * m_dNeShare;
    SendGuageToC(detail);
}

void XQSCGuageMgr::SendPortIncGuage(double percent, const char* detail) {
    if (!m_ulPortFileCount) return;
    m_TotalGuage += percent / static_cast<double>(m_ulPortFileCount) * m_dPortShare;
    SendGuageToC(detail);
}

void XQSCGuageMgr::SendNetIncGuage(double percent, const char* detail) {
    // Not divided by a count: the percentage refers to the net part as a whole.
    m_TotalGuage += m_dNetShare * percent;
    SendGuageToC(detail);
}

void XQSCGuageMgr::SendStepPercent(double percent, const char* detail) {
    XQTRACE(">>Script m_TotalGuage: %d \n", TruncToInt(m_TotalGuage));
    // Added as it is, so the caller must pass an already weighted amount, such as the one
    // SetStepPercent prepared. The trace above shows the total before this addition.
    m_TotalGuage += percent;
    SendGuageToC(detail);
}

// Sends the running total unless the same text was already reported within the same second.
void XQSCGuageMgr::SendGuageToC(const char* detail) {
    int64_t seconds = 0;
    GetSysTime(seconds);
    struct tm now {};
    XQUTC2LOCAL(seconds, now);
    // A null detail is compared as an empty text, while the host still receives the original
    // pointer.
    std::string text = detail ? detail : "";
    {
        ACE_Guard<ACE_Thread_Mutex> guard(*m_pLock);  // when it cannot be taken the test runs without it
        const struct tm& last = m_lastReportTime;
        // The whole time is compared, so the same text an hour later is not taken for a repeat.
        bool sameSecond = now.tm_sec == last.tm_sec && now.tm_min == last.tm_min && now.tm_hour == last.tm_hour &&
                          now.tm_yday == last.tm_yday && now.tm_year == last.tm_year;
        // Only the report is skipped. The caller has already raised the total, so the next report
        // that passes includes this step.
        if (sameSecond && text == m_strLastDetail) return;
        m_strLastDetail = text;
        m_lastReportTime = now;
    }
    // Compared before narrowing, so that a total of 256 or more is not wrapped into a small one.
    uint8_t percent = 0;
    if (m_TotalGuage < 100) {
        // Truncated, so 99.6 is reported as 99, and a negative total becomes 0 because its
        // conversion to an unsigned type would be undefined.
        percent = m_TotalGuage > 0 ? static_cast<uint8_t>(m_TotalGuage) : 0;
        XQTRACE(">>Script Guage: %d \n", percent);
    } else {
        // This route stops at 99, however far the total runs past 100.
        percent = 99;
        XQTRACE(">>Script Guage is 100 but report 99\n");
    }
    ReportToHost(percent, detail);
}

void ImportScriptSendProgress(double percent, const char* detail) {
    if (XQSCGuageMgr* mgr = XQSCGuageMgr::Instance()) mgr->SendStepPercent(percent, detail);
}

bool IsImportCancel() {
    XQSCGuageMgr* mgr = XQSCGuageMgr::Instance();
    return mgr && mgr->IsCanceled();
}

void GetImportPercent(double& stepPercent, double& netPercent) {
    // Cleared first, so that the caller gets zeros and not stale values when there is no manager.
    stepPercent = 0;
    netPercent = 0;
    XQSCGuageMgr* mgr = XQSCGuageMgr::Instance();
    if (!mgr) return;
    stepPercent = mgr->GetStepPercent();
    netPercent = mgr->GetNetIncGuage() * 30;
}

// Registers this record for as long as the object lives. The request's fields are copied in before
// RegisterGuage, so the manager is handed a filled record; without a task or a current request
// they keep their initial values.
XQGuageRegister::XQGuageRegister(OrbGnlTask* task, long value) : m_pMgr(NSXQ_util::ProgressMgr::Instance()) {
    lValue = static_cast<int32_t>(value);
    NSXQ_util::XQCmdMsg msg;
    if (task && task->GetCurReqMsg(msg)) {
        ulRequestId = msg.ulRequestId;
        usSourceId = msg.usSourceId;
        usCommandId = msg.usCommandId;
        usSequence = msg.usSequence;
    }
    if (m_pMgr) m_pMgr->RegisterGuage(this, task);
}

XQGuageRegister::~XQGuageRegister() {
    // Uses the pointer kept at construction, so the record is withdrawn from the manager that it
    // was registered with.
    if (m_pMgr) m_pMgr->UnregisterGuage(this);
}

XQGuageRegister& XQGuageRegister::operator=(const XQGuageRegister& other) {
    // Copies the record part alone. m_pMgr stays as it was, so each object still unregisters
    // itself from its own manager.
    static_cast<NSXQ_util::XQGuageRecord&>(*this) = other;
    return *this;
}

}  // namespace NSXQ_script
