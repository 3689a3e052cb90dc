// The library's process-wide objects, built in one place so that their order of construction
// (and the reverse order of destruction at unload) is fixed: the command name registry first,
// then the enumeration converter's lock and the enumeration store's registrations with the
// host, then the locks and registries that later subsystems add below them.
#pragma once

#include <map>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include <ace/OS_NS_Thread.h>
#include <ace/RW_Thread_Mutex.h>
#include <ace/Thread_Mutex.h>

#include "registerimpl.h"

namespace NSXQ_script {

// Code to name, and a name index that answers the smallest code for a name without a scan.
struct CmdNameRegistry {
    std::shared_mutex lock;
    std::map<unsigned long, std::string> byCode;
    std::map<std::string, std::set<unsigned long>> byName;
};

// Registers the enumeration store as static-data manager "xq_scriptutil" and its interpreter
// as "script_enum_interpreter"; withdraws the store at unload, so a host that outlives the
// library never calls into it.
struct EnumStoreRegistration {
    EnumStoreRegistration();
    ~EnumStoreRegistration();
    EnumStoreRegistration(const EnumStoreRegistration&) = delete;
    EnumStoreRegistration& operator=(const EnumStoreRegistration&) = delete;
};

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

struct LibraryStatics {
    CmdNameRegistry cmdNames;
    ACE_RW_Thread_Mutex enumLock;        // the enumeration converter's table and flags
    std::vector<std::string> enumFiles;  // enumeration files in the table; under enumLock
    EnumStoreRegistration enumStore;     // after enumLock: loads may reach the converter
    ScriptManagerIFImpl scriptManager;  // teaches cmdNames, so built after it
    ScriptResultMap results;
    ACE_Thread_Mutex guageLock;        // the import gauge's duplicate test and its update
    // No two parses touch the same parser state. Parses keep all of theirs per call and share
    // nothing, so no parse takes it; it keeps its place for whatever parses come to share.
    ACE_Thread_Mutex parseLock;
    ACE_RW_Thread_Mutex convertStoreLock;  // the conversion data store's one-time load
};

// The objects, constructed at library load before any caller can reach them.
LibraryStatics& LibStatics();

}  // namespace NSXQ_script
