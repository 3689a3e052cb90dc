// Progress reporting of import and export tasks to the host's progress manager.
//
// The count gauge (the free functions below) is one process-wide set of state without a lock:
// it serves one task at a time and must not be driven from two threads at once; its fields are
// atomics, so that a detail text (SendDetail, ScriptFile::SendDescription) handed to it from
// another thread meanwhile is no data race. The caller
// cuts the range 0..100 into consecutive spans (ResetTotalCount), reports finished units
// (SendIncreaseGauge) and gets back whether the task has been canceled; a cancellation, once
// seen, is remembered until ResetGaugeData. A report goes out only when the whole percentage
// has grown by at least one.
//
// XQSCGuageMgr is the import gauge: NE files, port files and network-level data fill weighted
// shares of the whole (0.6, 0.1, 0.3 by default). It never reports more than 99, and drops a
// report whose detail text equals the previous one within the same second; that test is
// atomic, the rest of its state is driven by one import at a time.
//
// XQGuageRegister registers the request its handler serves with the progress manager for as
// long as it lives.
//
// "Guage" in the names of this interface and of the progress manager's calls is kept as callers
// have always spelt it; the trace texts keep it too, for the log readers that match them.
#pragma once

#include <memory>

#include "xqplatform/export.h"
#include "xqplatform/xqprogress.h"

namespace NSXQ_script {

// Every count gauge field back to its initial value: no span, position 0, nothing sent, not
// canceled.
XQ_API void ResetGaugeData();
// Declares the next span: `percent` per cent of the range, filled by `ulTotal` units, starting
// where the gauge stands (at 0 again when it stands at 100). `percent` 0: true, nothing changes.
// `ulTotal` 0: a failed check, no span (later increments send nothing) and false.
XQ_API bool ResetTotalCount(unsigned long ulTotal, float percent);
// Adds `ulWillSend` finished units of the span and reports the position when its whole
// percentage grew. Result: whether the task is canceled. Without a span nothing is asked or sent.
XQ_API bool SendIncreaseGauge(unsigned long ulWillSend, const char* detail);
// Reports the absolute `percent` (values above 100 as 100) when it is at least one above the
// last report. Result: whether the task is canceled (then nothing is sent).
XQ_API bool SendGuageAndGetCancelOperation(float percent, const char* detail);
// Reports the last sent percentage (-1 when none since the reset; the position then stays) with
// a new detail text.
XQ_API void SendDetail(const char* detail);

// Fixed to int so that any value a caller passes stays a valid StepFlag (unknown ones are ignored).
enum StepFlag : int { STEP_NE = 0, STEP_PORT = 1, STEP_NET = 2 };

class XQ_API XQSCGuageMgr {
public:
    // The process-wide import gauge, created on first call; null only when the static-object
    // lock cannot be taken. Owned by the library until Destroy.
    static XQSCGuageMgr* Instance();
    // Deletes the gauge; the next Instance() creates a fresh one. Not while another thread uses it.
    static void Destroy();

    XQSCGuageMgr(const XQSCGuageMgr&) = delete;
    XQSCGuageMgr& operator=(const XQSCGuageMgr&) = delete;

    // Counts and total to 0, default shares, no detail, last report time = now.
    void Init();
    void SetFileCount(unsigned long neCount, unsigned long portCount);
    void SetPercent(double neShare, double portShare, double netShare);
    // Prepares the weighted share of `percent` of one file of the kind (network data: net share
    // x percent x 0.7); unchanged for a kind whose file count is 0 or an unknown flag.
    void SetStepPercent(StepFlag flag, double percent);
    double GetStepPercent() const;
    double GetNetIncGuage() const;
    // Asks the progress manager, on every call, whether the calling task is canceled.
    bool IsCanceled() const;

    // `percent` (0 to 100) of one NE file / port file / of the network-level data, weighted by
    // the kind's share and file count, then reported. No effect when the kind's count is 0.
    void SendNeIncGuage(double percent, const char* detail);
    void SendPortIncGuage(double percent, const char* detail);
    void SendNetIncGuage(double percent, const char* detail);
    // Adds an already weighted percentage, then reports.
    void SendStepPercent(double percent, const char* detail);
    // Reports the accumulated percentage, at most 99, unless it repeats the last detail text
    // within the same second.
    void SendGuageToC(const char* detail);

private:
    struct Impl;  // the shares, counts and last report (sendgauge.cpp)

    XQSCGuageMgr();
    ~XQSCGuageMgr();

    std::unique_ptr<Impl> m_pImpl;  // never null
};

// Import wrappers for callers that do not hold the gauge; without a gauge they do nothing
// (IsImportCancel: false, GetImportPercent: both 0).
XQ_API void ImportScriptSendProgress(double percent, const char* detail);
XQ_API bool IsImportCancel();
// `stepPercent` = the prepared step percent; `netPercent` = the net share x 30.
XQ_API void GetImportPercent(double& stepPercent, double& netPercent);

// Registers the request that `task` serves with the progress manager while the object lives.
// The record fields (NSXQ_util::XQGaugeRecord) hold `value` and the identifying fields of the
// task's current request message (0 when the task is null or serves none).
class XQ_API XQGuageRegister : public NSXQ_util::XQGaugeRecord {
public:
    XQGuageRegister(OrbGnlTask* task, long value);
    ~XQGuageRegister();
    // Copies the six record fields; the registration stays as it was.
    XQGuageRegister& operator=(const XQGuageRegister& other);
    // Not copy-constructed: a copy would be a record the manager never registered.
    XQGuageRegister(const XQGuageRegister&) = delete;

private:
    struct Impl;                    // the manager registered with (sendgauge.cpp)
    std::unique_ptr<Impl> m_pImpl;  // never null
};

}  // namespace NSXQ_script
