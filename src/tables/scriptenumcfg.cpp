/*
 * Keeps the enumeration table in two places: a temporary one being filled by a load, and a current
 * one that readers share. Entries go through GetTmpImpl and AddEnumMap into the temporary table,
 * and SwapInst then publishes it in one step as the current one. Readers take a counted reference
 * under a short lock, so a table they hold outlives its replacement. The store itself is a
 * singleton, registered with the host under a fixed name.
 */
#include "singleton.h"
#include "scriptutil/scriptenumcfg.h"

#include <ace/Guard_T.h>
#include <ace/Recursive_Thread_Mutex.h>
#include <ace/Static_Object_Lock.h>

#include <atomic>
#include <utility>

#include "xqplatform/xqtask.h"

namespace NSXQ_script {

struct __attribute__((visibility("hidden"))) ScriptEnumCfgImpl::Impl {
    XQEnumMap m_enumMap;
};

ScriptEnumCfgImpl::ScriptEnumCfgImpl() : m_pImpl(new Impl) {}
ScriptEnumCfgImpl::ScriptEnumCfgImpl(const ScriptEnumCfgImpl& other)
    : SDMgrImpl(other), m_pImpl(new Impl(*other.m_pImpl)) {}
// `other` is named and so binds as an lvalue, which means the base part is copied and only the
// table moves. Clearing afterwards matters because a moved-from map has no guaranteed content;
// `other` keeps its Impl and can be used again.
ScriptEnumCfgImpl::ScriptEnumCfgImpl(ScriptEnumCfgImpl&& other)
    : SDMgrImpl(other), m_pImpl(new Impl{std::move(other.m_pImpl->m_enumMap)}) {
    other.m_pImpl->m_enumMap.clear();
}
// Only the table is assigned; the SDMgrImpl part of the target keeps its state.
ScriptEnumCfgImpl& ScriptEnumCfgImpl::operator=(const ScriptEnumCfgImpl& other) {
    m_pImpl->m_enumMap = other.m_pImpl->m_enumMap;
    return *this;
}
ScriptEnumCfgImpl& ScriptEnumCfgImpl::operator=(ScriptEnumCfgImpl&& other) {
    // Without this test, moving an object to itself would end in clear() and lose the table.
    if (this != &other) {
        m_pImpl->m_enumMap = std::move(other.m_pImpl->m_enumMap);
        other.m_pImpl->m_enumMap.clear();
    }
    return *this;
}
ScriptEnumCfgImpl::~ScriptEnumCfgImpl() = default;

void ScriptEnumCfgImpl::AddEnumMap(const XQEnumMapKey& key, const XQEnumPairList& pairs) {
    m_pImpl->m_enumMap.emplace(key, pairs);
}

const XQEnumMap* ScriptEnumCfgImpl::GetEnumMap() const { return &m_pImpl->m_enumMap; }

namespace {
std::atomic<ScriptEnumCfg*> g_pEnumCfg{nullptr};
}  // namespace

struct __attribute__((visibility("hidden"))) ScriptEnumCfg::Impl {
    // Frees a table that was loaded but never published; after SwapInst the pointer is null.
    ~Impl() { delete m_pTmpImpl; }

    DataRef m_current;
    // Owned here until SwapInst hands it to a DataRef.
    ScriptEnumCfgImpl* m_pTmpImpl = nullptr;
    ACE_Thread_Mutex m_currentLock;  // guards copying and replacing m_current
};

const char* const ScriptEnumCfg::kSDMgrName = "xq_scriptutil";

ScriptEnumCfg::ScriptEnumCfg() : m_pImpl(new Impl) {}

ScriptEnumCfg* ScriptEnumCfg::Instance() {
    return CreateSingleton(g_pEnumCfg, [] {
        auto* instance = new ScriptEnumCfg;
        // Keeps the host's registration on the live store, also after a Destroy.
        NSXQ_util::InsertSDMgr(kSDMgrName, instance);
        return instance;
    });
}

void ScriptEnumCfg::Destroy() {
    // A cheap way out when there is no instance, without touching the static-object lock.
    if (!g_pEnumCfg.load(std::memory_order_acquire)) return;
    ACE_Recursive_Thread_Mutex* lock = ACE_Static_Object_Lock::instance();
    if (!lock) return;
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(*lock);
    // The exchange decides who deletes: of two threads calling Destroy, the second gets null and
    // leaves.
    ScriptEnumCfg* instance = g_pEnumCfg.exchange(nullptr, std::memory_order_acq_rel);
    if (!instance) return;
    // The host must lose its pointer before the delete, but only if it still points at this
    // instance; another registration under the name is left alone.
    if (NSXQ_util::GetSDMgr(kSDMgrName) == instance) NSXQ_util::InsertSDMgr(kSDMgrName, nullptr);
    delete instance;
}

ScriptEnumCfg::~ScriptEnumCfg() = default;

ScriptEnumCfg::DataRef ScriptEnumCfg::GetDataImplRef() {
    // The copy is made under the lock so that SwapInst cannot replace the reference halfway
    // through it.
    ACE_Guard<ACE_Thread_Mutex> guard(m_pImpl->m_currentLock);
    return m_pImpl->m_current;
}

// The result lives only as long as `holder` keeps its reference, so the caller must keep both
// together. On the loading thread with a load in progress, the unpublished table is returned and
// `holder` stays as it was. Null means there is no current table of this type.
const XQEnumMap* ScriptEnumCfg::GetEnumMap(DataRef& holder) {
    // Only the loading thread touches the temporary data, so only it may look at the pointer.
    if (NSXQ_util::IsLoadDataThID() && m_pImpl->m_pTmpImpl) return m_pImpl->m_pTmpImpl->GetEnumMap();
    holder = GetDataImplRef();
    auto* impl = dynamic_cast<const ScriptEnumCfgImpl*>(holder.get());
    return impl ? impl->GetEnumMap() : nullptr;
}

// The reference ends with this call, so the pointer is good only while the store still has that
// table as current; a reader that may meet a SwapInst needs the overload with a holder.
const XQEnumMap* ScriptEnumCfg::GetEnumMap() {
    DataRef holder;
    return GetEnumMap(holder);
}

ScriptEnumCfgImpl* ScriptEnumCfg::GetTmpImpl() {
    // A reference to the member, so the assignment below stores the new table in Impl.
    ScriptEnumCfgImpl*& tmp = m_pImpl->m_pTmpImpl;
    if (!tmp) {
        ACE_Recursive_Thread_Mutex* lock = ACE_Static_Object_Lock::instance();
        if (!lock) return nullptr;
        ACE_Guard<ACE_Recursive_Thread_Mutex> guard(*lock);
        if (!tmp) tmp = new ScriptEnumCfgImpl;
    }
    return tmp;
}

void ScriptEnumCfg::AddEnumMap(const XQEnumMapKey& key, const XQEnumPairList& pairs) {
    if (ScriptEnumCfgImpl* impl = GetTmpImpl()) impl->AddEnumMap(key, pairs);
}

// Returns 0 when a loaded table was published and -1 when there was none. In the second case a
// first call still installs an empty table, while a later one leaves the current table as it is.
int ScriptEnumCfg::SwapInst() {
    Impl& d = *m_pImpl;
    if (d.m_pTmpImpl) {
        DataRef fresh(d.m_pTmpImpl);
        // Ownership has passed to `fresh`. A pointer left here would be deleted again by ~Impl,
        // and the next load would write into the published table.
        d.m_pTmpImpl = nullptr;
        DataRef previous;
        {
            ACE_Guard<ACE_Thread_Mutex> guard(d.m_currentLock);
            previous = d.m_current;
            d.m_current = fresh;
        }
        // `previous` lets go here, outside the lock; readers holding a copy keep the table.
        return 0;
    }
    ACE_Guard<ACE_Thread_Mutex> guard(d.m_currentLock);
    if (d.m_current.get()) return -1;
    d.m_current = DataRef(new ScriptEnumCfgImpl);  // later readers find an empty table
    return -1;
}

}  // namespace NSXQ_script
