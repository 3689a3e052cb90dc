/*
 * Keeps the pairing of command codes and names in one registry shared by all callers. Adding and
 * removing change both of its indexes under the exclusive lock, so the lookups, which hold the
 * lock shared, never see one index without the other. A name may have several codes, but a code
 * has one name.
 */
#include "scriptutil/cmdnameconvert.h"

#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>

#include "libstatics_cmdnames.h"

namespace NSXQ_script {

void CmdNameConvert::AddCmdNameIDMap(const char* name, unsigned long cmdCode) {
    if (!name) return;
    CmdNameRegistry& reg = CmdNames();
    std::unique_lock<std::shared_mutex> guard(reg.lock);
    auto inserted = reg.byCode.emplace(cmdCode, name);
    if (!inserted.second) return;  // the first registration of a code wins
    // Reached only for a new code, so byName never lists a code under a name that byCode does not
    // hold for it.
    reg.byName[name].insert(cmdCode);
}

bool CmdNameConvert::GetCorrespondCmdID(const char* name, unsigned long& cmdCode) {
    if (!name) return false;
    CmdNameRegistry& reg = CmdNames();
    std::shared_lock<std::shared_mutex> guard(reg.lock);
    auto it = reg.byName.find(name);
    if (it == reg.byName.end() || it->second.empty()) return false;
    cmdCode = *it->second.begin();  // the smallest code holding the name
    return true;
}

bool CmdNameConvert::GetCorrespondCmdName(std::string& name, unsigned long cmdCode) {
    CmdNameRegistry& reg = CmdNames();
    std::shared_lock<std::shared_mutex> guard(reg.lock);
    auto it = reg.byCode.find(cmdCode);
    if (it == reg.byCode.end()) return false;
    name = it->second;
    return true;
}

void CmdNameConvert::RemoveCmdNameIDMap(unsigned long cmdCode) {
    CmdNameRegistry& reg = CmdNames();
    std::unique_lock<std::shared_mutex> guard(reg.lock);
    auto it = reg.byCode.find(cmdCode);
    if (it == reg.byCode.end()) return;
    auto named = reg.byName.find(it->second);
    if (named != reg.byName.end()) {
        named->second.erase(cmdCode);
        if (named->second.empty()) reg.byName.erase(named);
    }
    // Erased last, because the byName search above reads the name through this entry.
    reg.byCode.erase(it);
}

}  // namespace NSXQ_script
