// Task context: the named text flags of the task a thread is running.
//
// Outside a task NSXQ_util::GetTaskContext() gives null. XQTaskScope runs the calling thread
// as a task with a fresh context until the scope ends; scopes nest (the inner one hides the
// outer one until it ends). A context belongs to its thread, but its flags, its request
// message and its cancel mark may be read and set from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "xqplatform/export.h"

namespace NSXQ_util {

// The request message a task is serving: the fields that identify the request.
struct XQ_API XQCmdMsg {
    uint32_t ulRequestId = 0;
    uint16_t usSourceId = 0;
    uint16_t usCommandId = 0;
    uint16_t usSequence = 0;
};

class XQ_API XQTaskContext {
public:
    XQTaskContext() = default;
    virtual ~XQTaskContext() = default;
    XQTaskContext(const XQTaskContext&) = delete;
    XQTaskContext& operator=(const XQTaskContext&) = delete;

    // Sets (or replaces) a flag.
    virtual void SetTaskFlag(const std::string& name, const std::string& value);
    // True and the value when the flag is set; false and value unchanged otherwise.
    virtual bool GetTaskFlag(const std::string& name, std::string& value) const;

    // The request message the task serves (the context keeps a copy). GetCurReqMsg: true and
    // a copy; false (msg unchanged) until one was set.
    void SetCurReqMsg(const XQCmdMsg& msg);
    virtual bool GetCurReqMsg(XQCmdMsg& msg) const;

    // Cancellation of the task, asked by the user or the host; read by the progress gauges.
    void Cancel() { m_bCanceled.store(true); }
    bool IsCanceled() const { return m_bCanceled.load(); }

private:
    mutable std::mutex m_lock;
    std::map<std::string, std::string> m_flags;
    bool m_bHasReqMsg = false;
    XQCmdMsg m_reqMsg;
    std::atomic<bool> m_bCanceled{false};
};

// The calling thread's task context, or null outside a task.
XQ_API XQTaskContext* GetTaskContext();

// Runs the calling thread as a task with a fresh context for the scope's lifetime.
class XQ_API XQTaskScope {
public:
    XQTaskScope();
    ~XQTaskScope();
    XQTaskScope(const XQTaskScope&) = delete;
    XQTaskScope& operator=(const XQTaskScope&) = delete;
    XQTaskContext& Context() { return m_context; }

private:
    XQTaskContext m_context;
    XQTaskContext* m_pPrevious;
};

// True on the host's data-loading thread (the thread that loads configuration documents and
// swaps them in). XQLoadDataScope marks the calling thread as that thread for its lifetime.
XQ_API bool IsLoadDataThID();

class XQ_API XQLoadDataScope {
public:
    XQLoadDataScope();
    ~XQLoadDataScope();
    XQLoadDataScope(const XQLoadDataScope&) = delete;
    XQLoadDataScope& operator=(const XQLoadDataScope&) = delete;

private:
    bool m_bPrevious;
};

}  // namespace NSXQ_util
