// The enumeration configuration store: enumerations the host's configuration loader reads
// for the library, double-buffered.
//
// At library load the store is registered with the host as static-data manager
// "xq_scriptutil" and an interpreter of it as "script_enum_interpreter". On the host's
// data-loading thread ScriptEnumInterpreter fills a temporary table from each document; the
// host then calls SwapInst, which makes that table current. XQScriptEnumMgr merges the
// current entries of command code 0x10001 into its own table when it loads.
//
// Threads: only the data-loading thread writes (Interpret, AddEnumMap, SwapInst). Readers on
// any thread take a counted reference to the current table with GetDataImplRef; the exchange
// of the current pointer is guarded by a short lock, so a reader never sees it half-replaced.
#pragma once

#include <memory>

#include <ace/Refcounted_Auto_Ptr.h>
#include <ace/Thread_Mutex.h>

#include "scriptutil/xqenummap.h"
#include "xqplatform/export.h"
#include "xqplatform/xqxml.h"

namespace NSXQ_script {

// One loaded enumeration table.
class XQ_API ScriptEnumCfgImpl : public SDMgrImpl {
public:
    ScriptEnumCfgImpl();
    // Copies hold their own table; a moved-from table is empty.
    ScriptEnumCfgImpl(const ScriptEnumCfgImpl& other);
    ScriptEnumCfgImpl(ScriptEnumCfgImpl&& other);
    ScriptEnumCfgImpl& operator=(const ScriptEnumCfgImpl& other);
    ScriptEnumCfgImpl& operator=(ScriptEnumCfgImpl&& other);
    ~ScriptEnumCfgImpl() override;

    // Inserts one entry; a further entry with an existing key goes after the existing ones.
    void AddEnumMap(const XQEnumMapKey& key, const XQEnumPairList& pairs);
    // The table; belongs to this object.
    const XQEnumMap* GetEnumMap() const;

private:
    struct Impl;                    // the table (scriptenumcfg.cpp)
    std::unique_ptr<Impl> m_pImpl;  // never null
};

class XQ_API ScriptEnumCfg : public SDMgr {
public:
    using DataRef = ACE_Refcounted_Auto_Ptr<SDMgrImpl, ACE_Thread_Mutex>;

    // The name the store is registered under with the host.
    static const char* const kSDMgrName;

    // The singleton, created on first call (and registered as kSDMgrName); null when the
    // static-object lock cannot be taken.
    static ScriptEnumCfg* Instance();
    // Deletes the singleton (its temporary data, and its hold on the current data) and removes
    // its registration. Readers holding a DataRef keep their table.
    static void Destroy();

    // A counted reference to the current data (null pointer before the first SwapInst).
    DataRef GetDataImplRef();
    // On the loading thread during a load: the temporary table. Otherwise the current table,
    // or null before the first SwapInst. The pointer is valid while that table is current; a
    // caller that may read across a swap uses the overload below.
    const XQEnumMap* GetEnumMap();
    // The same, holding the current data in `holder` so the table lives as long as `holder`.
    const XQEnumMap* GetEnumMap(DataRef& holder);
    // The temporary data, made when there is none; null when the static-object lock cannot
    // be taken. Belongs to the store.
    ScriptEnumCfgImpl* GetTmpImpl();
    void AddEnumMap(const XQEnumMapKey& key, const XQEnumPairList& pairs);
    // 0 when a loaded table became current; -1 when nothing was loaded since the last swap
    // (the first such call installs an empty table, so readers then get an empty table).
    int SwapInst() override;

    ScriptEnumCfg(const ScriptEnumCfg&) = delete;
    ScriptEnumCfg& operator=(const ScriptEnumCfg&) = delete;

private:
    struct Impl;  // the current and the temporary data (scriptenumcfg.cpp)

    ScriptEnumCfg();
    ~ScriptEnumCfg() override;

    std::unique_ptr<Impl> m_pImpl;  // never null
};

// Reads one document for the store: root > Cmd ("cmdid") > Para ("name", "extendid") >
// Value ("num", "str"). Every Para is stored, whatever its "type". Numbers are decimal with
// optional blanks and sign; absent, non-numeric or out-of-range numbers read as 0.
class XQ_API ScriptEnumInterpreter : public SDXMLInterpreter {
public:
    // Always 0.
    int Interpret(const NSXQ_util::XMLNode& root) override;
    ~ScriptEnumInterpreter() override = default;
    virtual void InterpretPara(const NSXQ_util::XMLNode& para, const XQEnumMapKey& key);
};

}  // namespace NSXQ_script
