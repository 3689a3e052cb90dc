#include "singleton.h"
#include "scriptutil/scriptenumcfg.h"

#include <ace/Guard_T.h>
#include <ace/Recursive_Thread_Mutex.h>
#include <ace/Static_Object_Lock.h>

#include "xqplatform/xqtask.h"

namespace NSXQ_script {

const char* const ScriptEnumCfg::kSDMgrName = "xq_scriptutil";

std::atomic<ScriptEnumCfg*> ScriptEnumCfg::m_pInstance{nullptr};

ScriptEnumCfg* ScriptEnumCfg::Instance() {
    return CreateSingleton(m_pInstance, [] {
        auto* instance = new ScriptEnumCfg;
        // Keeps the host's registration on the live store, also after a Destroy.
        NSXQ_util::InsertSDMgr(kSDMgrName, instance);
        return instance;
    });
}

void ScriptEnumCfg::Destroy() {
    if (!m_pInstance.load(std::memory_order_acquire)) return;
    ACE_Recursive_Thread_Mutex* lock = ACE_Static_Object_Lock::instance();
    if (!lock) return;
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(*lock);
    ScriptEnumCfg* instance = m_pInstance.exchange(nullptr, std::memory_order_acq_rel);
    if (!instance) return;
    if (NSXQ_util::GetSDMgr(kSDMgrName) == instance) NSXQ_util::InsertSDMgr(kSDMgrName, nullptr);
    delete instance;
}

ScriptEnumCfg::~ScriptEnumCfg() { delete m_pTmpImpl; }

ScriptEnumCfg::DataRef ScriptEnumCfg::GetDataImplRef() {
    ACE_Guard<ACE_Thread_Mutex> guard(m_currentLock);
    return m_current;
}

const XQEnumMap* ScriptEnumCfg::GetEnumMap(DataRef& holder) {
    // Only the loading thread touches the temporary data, so only it may look at the pointer.
    if (NSXQ_util::IsLoadDataThID() && m_pTmpImpl) return m_pTmpImpl->GetEnumMap();
    holder = GetDataImplRef();
    auto* impl = dynamic_cast<const ScriptEnumCfgImpl*>(holder.get());
    return impl ? impl->GetEnumMap() : nullptr;
}

const XQEnumMap* ScriptEnumCfg::GetEnumMap() {
    DataRef holder;
    return GetEnumMap(holder);
}

ScriptEnumCfgImpl* ScriptEnumCfg::GetTmpImpl() {
    if (!m_pTmpImpl) {
        ACE_Recursive_Thread_Mutex* lock = ACE_Static_Object_Lock::instance();
        if (!lock) return nullptr;
        ACE_Guard<ACE_Recursive_Thread_Mutex> guard(*lock);
        if (!m_pTmpImpl) m_pTmpImpl = new ScriptEnumCfgImpl;
    }
    return m_pTmpImpl;
}

void ScriptEnumCfg::AddEnumMap(const XQEnumMapKey& key, const XQEnumPairList& pairs) {
    if (ScriptEnumCfgImpl* impl = GetTmpImpl()) impl->AddEnumMap(key, pairs);
}

int ScriptEnumCfg::SwapInst() {
    if (m_pTmpImpl) {
        DataRef fresh(m_pTmpImpl);
        m_pTmpImpl = nullptr;
        DataRef previous;
        {
            ACE_Guard<ACE_Thread_Mutex> guard(m_currentLock);
            previous = m_current;
            m_current = fresh;
        }
        // `previous` lets go here, outside the lock; readers holding a copy keep the table.
        return 0;
    }
    ACE_Guard<ACE_Thread_Mutex> guard(m_currentLock);
    if (m_current.get()) return -1;
    m_current = DataRef(new ScriptEnumCfgImpl);  // later readers find an empty table
    return -1;
}

}  // namespace NSXQ_script
