// The command name registry's process-wide state (one of the library's process-wide objects,
// built in the order kept in libstatics.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <shared_mutex>
#include <string>

namespace NSXQ_script {

// Code to name, and a name index that answers the smallest code for a name without a scan.
struct CmdNameRegistry {
    std::shared_mutex lock;
    // Changed under the write side by every change of the maps, so that a thread's cached
    // answers (cmdnameconvert.cpp) can tell they are still what the lock would show.
    std::atomic<uint64_t> generation{1};
    std::map<unsigned long, std::string> byCode;
    std::map<std::string, std::set<unsigned long>> byName;
};

// The registry, built at library load before any caller can reach it.
CmdNameRegistry& CmdNames();

}  // namespace NSXQ_script
