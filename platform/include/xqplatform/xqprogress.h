// Task progress: the host's progress manager, the current task and the request it serves.
//
// The library reports how far the calling task has come (a whole percentage and a detail
// text) to ProgressMgr::Instance(), the current host's manager, and asks it whether the task
// has been canceled. XQDefaultProgressMgr is the manager of the default host: it keeps the
// latest report of each task and hands every report to one replaceable XQProgressListener
// (a command-line tool draws its progress bar with one). All operations may be called from
// any thread; a listener is called on the reporting thread and must not report itself.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "xqplatform/export.h"
#include "xqplatform/xqtask.h"

// The task of a thread is its task context (null outside a task).
using OrbTask = NSXQ_util::XQTaskContext;
using OrbGnlTask = NSXQ_util::XQTaskContext;

// The calling thread's task, or null outside a task.
XQ_API OrbTask* OrbGetCurrentTask();

namespace NSXQ_util {

// What the progress manager keeps of one registered request, read through a pointer.
struct XQ_API XQGaugeRecord {
    int32_t lValue = 0;        // registration value given by the registering handler
    uint32_t ulRequestId = 0;  // from the request message
    uint16_t usSourceId = 0;
    uint16_t usCommandId = 0;
    uint16_t usSequence = 0;
    uint16_t usReserved = 0;  // always 0
};

// The detail text of one report; null stays distinguishable from empty.
class XQ_API TaskProgressInfo {
public:
    explicit TaskProgressInfo(const char* detail)
        : m_bHasDetail(detail != nullptr), m_strDetail(detail ? detail : "") {}
    bool HasDetail() const { return m_bHasDetail; }
    const std::string& Detail() const { return m_strDetail; }  // empty when null

private:
    bool m_bHasDetail;
    std::string m_strDetail;
};

// The receiver of progress reports, e.g. a progress bar. Not owned by the manager.
class XQ_API XQProgressListener {
public:
    virtual ~XQProgressListener() = default;
    // A report of `task` (null outside a task): `percent` 0 to 100, or -1 when only the detail
    // text changed before any percentage was reached; `detail` empty when there is none.
    virtual void OnProgress(const OrbTask* task, int percent, const std::string& detail) = 0;
    // Asked whenever the library checks for cancellation; true cancels `task` for good (the
    // manager then marks the task context canceled). The default never cancels.
    virtual bool IsCancelRequested(const OrbTask* task) {
        (void)task;
        return false;
    }
};

// The host's progress manager. The slot order of the four operations is fixed.
class XQ_API ProgressMgr {
public:
    virtual ~ProgressMgr() = default;
    // The current host's manager; belongs to the host, never deleted by callers.
    static ProgressMgr* Instance();

    // `record` (not owned) stays known to the manager until UnregisterGuage(record).
    virtual void RegisterGuage(const XQGaugeRecord* record, OrbTask* task) = 0;
    // True once `task` has been canceled.
    virtual bool IsTaskCanceled(OrbTask* task) = 0;
    // A report of `task`; `sender` is the reporting task (the library passes the same task).
    virtual void SetTaskProgress(OrbTask* task, OrbTask* sender, int percent, TaskProgressInfo& info) = 0;
    virtual void UnregisterGuage(const XQGaugeRecord* record) = 0;
};

// The default manager: the latest report per task (keyed by the task pointer; a new task at
// the address of an ended one overwrites its entry on its first report), the registrations,
// and one listener.
class XQ_API XQDefaultProgressMgr : public ProgressMgr {
public:
    void RegisterGuage(const XQGaugeRecord* record, OrbTask* task) override;
    bool IsTaskCanceled(OrbTask* task) override;
    void SetTaskProgress(OrbTask* task, OrbTask* sender, int percent, TaskProgressInfo& info) override;
    void UnregisterGuage(const XQGaugeRecord* record) override;

    // Installs `listener` (null: none) and returns the previous one. The listener must outlive
    // its installation and any report already under way on another thread.
    XQProgressListener* SetListener(XQProgressListener* listener);

    // True and the latest report of `task`; false when it has reported nothing.
    bool LatestReport(const OrbTask* task, int& percent, std::string& detail) const;
    // True and a copy of the registered record of `task` (the latest registered one).
    bool FindRegistration(const OrbTask* task, XQGaugeRecord& record) const;
    size_t RegistrationCount() const;
    // Drops what is kept of `task`.
    void ForgetTask(const OrbTask* task);

private:
    struct Report {
        int percent;
        std::string detail;
    };
    mutable std::mutex m_lock;
    std::map<const OrbTask*, Report> m_reports;
    std::vector<std::pair<const XQGaugeRecord*, const OrbTask*>> m_registrations;  // in order
    XQProgressListener* m_pListener = nullptr;
};

}  // namespace NSXQ_util
