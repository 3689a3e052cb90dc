/*
 * Keeps the latest progress report of each task and the gauge records registered for it, and
 * passes progress and cancel questions to one optional listener. The current task and the manager
 * both come from the current host. One mutex guards the registrations, the reports and the
 * listener pointer, but the listener is called after the lock is released, so it must stay alive
 * until such a call returns, even once SetListener has replaced it.
 */
#include "xqplatform/xqprogress.h"

#include "xqplatform/xqhost.h"

OrbTask* OrbGetCurrentTask() { return NSXQ_util::CurrentHost()->TaskContext(); }

namespace NSXQ_util {

ProgressMgr* ProgressMgr::Instance() { return CurrentHost()->ProgressManager(); }

void XQDefaultProgressMgr::RegisterGuage(const XQGaugeRecord* record, OrbTask* task) {
    if (!record) return;
    std::lock_guard<std::mutex> guard(m_lock);
    // A record has at most one entry: registering it again gives it the new task but leaves it at
    // its old position, which FindRegistration's search order depends on.
    for (auto& entry : m_registrations)
        if (entry.first == record) {
            entry.second = task;
            return;
        }
    m_registrations.emplace_back(record, task);
}

bool XQDefaultProgressMgr::IsTaskCanceled(OrbTask* task) {
    if (task && task->IsCanceled()) return true;
    XQProgressListener* listener = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        listener = m_pListener;
    }
    // The listener runs outside the lock so that it may ask the manager about the task.
    if (!listener || !listener->IsCancelRequested(task)) return false;
    // A null task has nowhere to keep the answer, so the listener is asked again on the next call.
    if (task) task->Cancel();
    return true;
}

void XQDefaultProgressMgr::SetTaskProgress(OrbTask* task, OrbTask*, int percent, TaskProgressInfo& info) {
    XQProgressListener* listener = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The first report of a task creates its entry; later ones overwrite it, so only the
        // newest is kept.
        Report& report = m_reports[task];
        report.percent = percent;
        report.detail = info.Detail();
        listener = m_pListener;
    }
    if (listener) listener->OnProgress(task, percent, info.Detail());
}

void XQDefaultProgressMgr::UnregisterGuage(const XQGaugeRecord* record) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_registrations.begin(); it != m_registrations.end(); ++it)
        if (it->first == record) {
            m_registrations.erase(it);
            return;
        }
}

XQProgressListener* XQDefaultProgressMgr::SetListener(XQProgressListener* listener) {
    std::lock_guard<std::mutex> guard(m_lock);
    XQProgressListener* previous = m_pListener;
    m_pListener = listener;
    return previous;
}

bool XQDefaultProgressMgr::LatestReport(const OrbTask* task, int& percent, std::string& detail) const {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_reports.find(task);
    if (it == m_reports.end()) return false;
    percent = it->second.percent;
    detail = it->second.detail;
    return true;
}

// Searches from the newest entry back: with A and then B registered for one task, B is copied out.
// The list holds bare pointers, so a record must stay alive until it is unregistered or its task
// forgotten.
bool XQDefaultProgressMgr::FindRegistration(const OrbTask* task, XQGaugeRecord& record) const {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_registrations.rbegin(); it != m_registrations.rend(); ++it)
        if (it->second == task) {
            record = *it->first;
            return true;
        }
    return false;
}

size_t XQDefaultProgressMgr::RegistrationCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_registrations.size();
}

void XQDefaultProgressMgr::ForgetTask(const OrbTask* task) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_reports.erase(task);
    // Erasing shifts the later entries down, so the iterator moves on only past an entry that is
    // kept.
    for (auto it = m_registrations.begin(); it != m_registrations.end();)
        it = it->second == task ? m_registrations.erase(it) : it + 1;
}

}  // namespace NSXQ_util
