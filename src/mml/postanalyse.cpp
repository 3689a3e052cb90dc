// The post-analysis registry: functions that other modules register, run on every parsed
// command in registration order.
//
// Registrations mostly come from static objects of other modules, which may be constructed
// before this file's own statics, so the registry is built on first use (under the host's
// process-wide static-object lock, checked again inside it) and only an atomic pointer is
// static. It lives until the process ends and is never emptied.
#include <atomic>
#include <cstddef>
#include <vector>

#include <ace/Guard_T.h>
#include <ace/Recursive_Thread_Mutex.h>
#include <ace/Static_Object_Lock.h>
#include <ace/Thread_Mutex.h>

#include "scriptutil/mmlcmd.h"
#include "scriptutil/cmdnameconvert.h"
#include "scriptutil/mmlparser.h"

namespace NSXQ_script {

namespace {

struct TPostAnalyseRegistry {
    // Registration is meant for start-up only, but a lock costs little and keeps a stray
    // late registration from corrupting a list another thread is walking.
    ACE_Thread_Mutex m_lock;
    std::vector<PostAnalyseFunc> m_funcs;
};

std::atomic<TPostAnalyseRegistry*> g_pRegistry{nullptr};  // constant-initialised

TPostAnalyseRegistry& Registry() {
    TPostAnalyseRegistry* registry = g_pRegistry.load(std::memory_order_acquire);
    if (registry == nullptr) {
        ACE_Guard<ACE_Recursive_Thread_Mutex> guard(*ACE_Static_Object_Lock::instance());
        registry = g_pRegistry.load(std::memory_order_relaxed);
        if (registry == nullptr) {
            registry = new TPostAnalyseRegistry;
            g_pRegistry.store(registry, std::memory_order_release);
        }
    }
    return *registry;
}

}  // namespace

AutoRegisterPostAnalyseFunc::AutoRegisterPostAnalyseFunc(PostAnalyseFunc func) {
    TPostAnalyseRegistry& registry = Registry();
    ACE_Guard<ACE_Thread_Mutex> guard(registry.m_lock);
    registry.m_funcs.push_back(func);
}

namespace {

bool GiveUnseenNameACode(MMLCmdStruct& cmd) {
    CodeOfCommandName(cmd.cmdName.std());
    return true;
}

}  // namespace

void RegisterUnseenCommandNames() {
    static const AutoRegisterPostAnalyseFunc s_registered(GiveUnseenNameACode);
    (void)s_registered;
}

bool RunPostAnalyseFuncs(MMLCmdStruct& cmd) {
    TPostAnalyseRegistry& registry = Registry();
    // The lock is held only to fetch each entry, never across a call, so a function may
    // itself register another one without deadlock.
    for (size_t i = 0;; ++i) {
        PostAnalyseFunc func = nullptr;
        {
            ACE_Guard<ACE_Thread_Mutex> guard(registry.m_lock);
            if (i >= registry.m_funcs.size()) return true;
            func = registry.m_funcs[i];
        }
        if (func != nullptr && !func(cmd)) return false;  // a null entry is skipped, not called
    }
}

}  // namespace NSXQ_script
