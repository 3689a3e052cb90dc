// The library's process-wide objects, built in one place so that their order of construction
// (and the reverse order of destruction at unload) is fixed: the command name registry first,
// then the locks and registries that later subsystems add below it.
#pragma once

#include <map>
#include <set>
#include <shared_mutex>
#include <string>

#include <ace/Thread_Mutex.h>

#include "registerimpl.h"

namespace NSXQ_script {

// Code to name, and a name index that answers the smallest code for a name without a scan.
struct CmdNameRegistry {
    std::shared_mutex lock;
    std::map<unsigned long, std::string> byCode;
    std::map<std::string, std::set<unsigned long>> byName;
};

struct LibraryStatics {
    CmdNameRegistry cmdNames;
    ScriptManagerIFImpl scriptManager;  // teaches cmdNames, so built after it
    ACE_Thread_Mutex parseLock;  // no two parses touch the same parser state
};

// The objects, constructed at library load before any caller can reach them.
LibraryStatics& LibStatics();

}  // namespace NSXQ_script
