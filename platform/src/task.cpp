/*
 * Gives a thread its current task context and a data-loading flag through scope objects that set a
 * thread-local value and restore the former one, so scopes nest and must end in reverse order on
 * the thread that began them. Lookups go through the current host, and the context guards its
 * flags and request message with one mutex.
 */
#include "xqplatform/xqtask.h"

#include "xqplatform/xqhost.h"

namespace NSXQ_util {
namespace detail {
thread_local XQTaskContext* t_pTaskContext = nullptr;
thread_local bool t_bLoadDataThread = false;
}  // namespace detail

void XQTaskContext::SetTaskFlag(const std::string& name, const std::string& value) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_flags[name] = value;
}

bool XQTaskContext::GetTaskFlag(const std::string& name, std::string& value) const {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_flags.find(name);
    if (it == m_flags.end()) return false;
    // Copied out under the lock, so no reference into the map escapes; on a miss value keeps its
    // old content.
    value = it->second;
    return true;
}

void XQTaskContext::SetCurReqMsg(const XQCmdMsg& msg) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_reqMsg = msg;
    m_bHasReqMsg = true;
}

bool XQTaskContext::GetCurReqMsg(XQCmdMsg& msg) const {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_bHasReqMsg) return false;
    msg = m_reqMsg;
    return true;
}

XQTaskContext* GetTaskContext() { return CurrentHost()->TaskContext(); }

XQTaskScope::XQTaskScope() : m_pPrevious(detail::t_pTaskContext) { detail::t_pTaskContext = &m_context; }
XQTaskScope::~XQTaskScope() { detail::t_pTaskContext = m_pPrevious; }

bool IsLoadDataThID() { return CurrentHost()->IsLoadDataThread(); }

XQLoadDataScope::XQLoadDataScope() : m_bPrevious(detail::t_bLoadDataThread) { detail::t_bLoadDataThread = true; }
XQLoadDataScope::~XQLoadDataScope() { detail::t_bLoadDataThread = m_bPrevious; }

}  // namespace NSXQ_util
