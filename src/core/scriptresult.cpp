/*
 * Collects script, operation and port results in one accumulator per thread. Instance finds or
 * creates the calling thread's entry in the shared map, and Destroy removes and deletes it. The
 * map lock covers only the lookup, insertion and removal; filling an accumulator takes no lock, so
 * a pointer from Instance should stay with its thread and not be used after Destroy.
 */
#include "scriptutil/scriptresult.h"

#include <ace/Guard_T.h>

#include "libstatics_results.h"

namespace NSXQ_script {

namespace {

// Keeps the low 32 bits where unsigned long is wider: 0x100000001 becomes 1.
uint32_t U32(unsigned long value) { return static_cast<uint32_t>(value & 0xFFFFFFFFul); }

// Deletes the thread's accumulator when the thread ends without calling Destroy, so that a
// later thread given the same ID starts empty.
struct ThreadEndReaper {
    bool bArmed = false;
    ~ThreadEndReaper() {
        // Harmless after an explicit Destroy, which leaves no entry to find.
        if (bArmed) XQScriptErrMgr::Destroy();
    }
};
// Instance must touch this object in each thread it serves, as that is what gets the destructor
// run at thread end.
thread_local ThreadEndReaper t_reaper;

}  // namespace

void TScriptManagementResult::AppendOperationResult(unsigned long neId, unsigned long configItem,
                                                    unsigned long errorCode) {
    m_operResultList.push_back({U32(neId), U32(configItem), U32(errorCode)});
}

void TScriptManagementResult::AppendOperationResult(const std::list<TScriptOperationResult>& results) {
    for (const auto& r : results) m_operResultList.push_back(r);
}

void TScriptManagementResult::AppendPortOperRslt(unsigned long neId, unsigned long extra1, unsigned int shelfSlot,
                                                 uint16_t extra2, unsigned long portId, unsigned long configItem,
                                                 unsigned long errorCode) {
    TScriptPortOperationResult r;
    r.neId = U32(neId);
    r.extra1 = U32(extra1);
    r.shelfSlot = static_cast<uint32_t>(shelfSlot);
    r.extra2 = extra2;
    r.portId = U32(portId);
    r.configItem = U32(configItem);
    r.errorCode = U32(errorCode);
    m_portOperResultList.push_back(r);
}

void TScriptManagementResult::AppendPortOperRslt(const std::list<TScriptPortOperationResult>& results) {
    for (const auto& r : results) m_portOperResultList.push_back(r);
}

void TScriptManagementResult::AppendScriptResult(const RWCString& fileName, int lineNo, unsigned long errorCode,
                                                 const RWCString& description) {
    TScriptResult r;
    r.fileName = fileName;
    r.lineNo = lineNo;
    r.description = description;
    r.errorCode = U32(errorCode);
    m_scriptResultList.push_back(r);
}

void TScriptManagementResult::AppendScriptResult(const std::list<TScriptResult>& results) {
    for (const auto& r : results) m_scriptResultList.push_back(r);
}

void TScriptManagementResult::AppendScriptResult(const std::vector<TScriptResult>& results) {
    for (const auto& r : results) m_scriptResultList.push_back(r);
}

int TScriptManagementResult::GetOperationResultVectorSize() const { return static_cast<int>(m_operResultList.size()); }

ScriptResultMap::~ScriptResultMap() {
    // Takes no lock, so no thread may still be using the map or an accumulator at this point.
    for (auto& entry : byThread) delete entry.second;
}

void ScriptResultMap::Delete(XQScriptErrMgr* mgr) { delete mgr; }

XQScriptErrMgr* XQScriptErrMgr::Instance() {
    ScriptResultMap& results = ScriptResults();
    ACE_thread_t self = ACE_OS::thr_self();
    XQScriptErrMgr* mgr = nullptr;
    {
        ACE_Guard<ACE_Thread_Mutex> guard(results.lock);
        // Indexing inserts a null pointer for a thread not seen before, so null marks the first
        // call. The reference lets the new object go straight into the map.
        XQScriptErrMgr*& entry = results.byThread[self];
        if (!entry) entry = new XQScriptErrMgr;
        mgr = entry;
    }
    // Needs no lock, since the flag belongs to this thread. It stays set after Destroy, so an
    // accumulator created later is reaped too.
    t_reaper.bArmed = true;
    return mgr;
}

void XQScriptErrMgr::Destroy() {
    ScriptResultMap& results = ScriptResults();
    ACE_thread_t self = ACE_OS::thr_self();
    XQScriptErrMgr* mgr = nullptr;
    {
        ACE_Guard<ACE_Thread_Mutex> guard(results.lock);
        auto it = results.byThread.find(self);
        // A thread without an accumulator, or a second call, ends here.
        if (it == results.byThread.end()) return;
        mgr = it->second;
        // Erased under the lock but deleted after it is released, so other threads do not wait
        // while the lists are freed.
        results.byThread.erase(it);
    }
    ScriptResultMap::Delete(mgr);
}

void AddErrorResult(const RWCString& fileName, int lineNo, unsigned long errorCode) {
    XQScriptErrMgr::Instance()->AppendScriptResult(fileName, lineNo, errorCode, "");
}

}  // namespace NSXQ_script
