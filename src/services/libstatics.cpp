// The library's process-wide objects, built in one place so that their order of construction
// (and the reverse order of destruction at unload) is fixed. Each subsystem reaches its own
// objects through its accessor header (libstatics_*.h, scriptmanagerimpl.h) and depends on no other
// subsystem's; only this file sees them all.
#include "libstatics_cmdnames.h"
#include "libstatics_convertstore.h"
#include "libstatics_enum.h"
#include "libstatics_gauge.h"
#include "libstatics_results.h"
#include "scriptmanagerimpl.h"

#include "scriptutil/scriptenumcfg.h"
#include "xqplatform/xqxml.h"

namespace NSXQ_script {

namespace {

// Registers the enumeration store as static-data manager "xq_scriptutil" and its interpreter
// as "script_enum_interpreter"; withdraws the store at unload, so a host that outlives the
// library never calls into it.
struct EnumStoreRegistration {
    EnumStoreRegistration() {
        NSXQ_util::InsertSDMgr(ScriptEnumCfg::kSDMgrName, ScriptEnumCfg::Instance());
        // The host keeps the interpreter for the life of the process.
        SDXMLInterpreterMgr::Instance()->RegisterInterpreter("script_enum_interpreter", new ScriptEnumInterpreter);
    }
    ~EnumStoreRegistration() { NSXQ_util::InsertSDMgr(ScriptEnumCfg::kSDMgrName, nullptr); }
    EnumStoreRegistration(const EnumStoreRegistration&) = delete;
    EnumStoreRegistration& operator=(const EnumStoreRegistration&) = delete;
};

// Members are built in this order and destroyed in the reverse one.
struct LibraryStatics {
    CmdNameRegistry cmdNames;
    ACE_RW_Thread_Mutex enumLock;        // the enumeration converter's table and flags
    std::vector<std::string> enumFiles;  // enumeration files in the table; under enumLock
    EnumStoreRegistration enumStore;     // after enumLock: loads may reach the converter
    ScriptManagerIFImpl scriptManager;   // teaches cmdNames, so built after it
    ScriptResultMap results;
    ACE_Thread_Mutex gaugeLock;
    ACE_RW_Thread_Mutex convertStoreLock;
};

LibraryStatics& Statics() {
    // Built on first use, so a caller running during another object's static initialisation
    // still finds it; destroyed at unload in reverse member order.
    static LibraryStatics s_statics;
    return s_statics;
}

// Builds the objects at library load even when nothing asks for them yet.
const bool g_bStaticsBuilt = (Statics(), true);

}  // namespace

CmdNameRegistry& CmdNames() { return Statics().cmdNames; }
ACE_RW_Thread_Mutex& EnumTableLock() { return Statics().enumLock; }
std::vector<std::string>& EnumTableFiles() { return Statics().enumFiles; }
ScriptManagerIFImpl& ScriptManagerImpl() { return Statics().scriptManager; }
ScriptResultMap& ScriptResults() { return Statics().results; }
ACE_Thread_Mutex& GaugeLock() { return Statics().gaugeLock; }
ACE_RW_Thread_Mutex& ConvertStoreLock() { return Statics().convertStoreLock; }

}  // namespace NSXQ_script
