// The result records' process-wide state (one of the library's process-wide objects, built in
// the order kept in libstatics.cpp).
#pragma once

#include <map>

#include <ace/OS_NS_Thread.h>
#include <ace/Thread_Mutex.h>

namespace NSXQ_script {

class XQScriptErrMgr;

// Each thread's result accumulator, owned here; threads look up, insert and erase under the
// lock. Whatever is left at unload is deleted.
struct ScriptResultMap {
    ScriptResultMap() = default;
    ScriptResultMap(const ScriptResultMap&) = delete;
    ScriptResultMap& operator=(const ScriptResultMap&) = delete;
    ~ScriptResultMap();
    // Deletes one accumulator (its destructor is private to the library).
    static void Delete(XQScriptErrMgr* mgr);

    ACE_Thread_Mutex lock;
    std::map<ACE_thread_t, XQScriptErrMgr*> byThread;
};

// The map, built at library load before any caller can reach it.
ScriptResultMap& ScriptResults();

}  // namespace NSXQ_script
