/*
 * Gets the engine from the current host and builds a submap's chain with two bulk lookups, first
 * the submap itself, then its parents.
 */
#include "xqplatform/commdbengine.h"

#include "xqplatform/xqhost.h"

std::string CPaxCommDBEngine::GetModuleName() { return "xq_scriptutil"; }

CPaxCommDBEngine* CPaxCommDBEngine::Instance(const std::string& moduleName) {
    return NSXQ_util::CurrentHost()->CommDBEngine(moduleName);
}

int CPaxCommDBEngine::GetSubmapChain(const std::string& id, std::vector<SubmapLink>& chain) {
    std::map<std::string, SubmapStruct> own;
    if (GetBulkSubmapInfo(std::vector<std::string>{id}, own) < 0) return -1;
    auto it = own.find(id);
    // An unknown id is no error: the chain becomes empty and the result is 0.
    if (it == own.end()) {
        chain.clear();
        return 0;
    }
    std::map<std::string, SubmapStruct> parents;
    if (!it->second.m_vecParentIds.empty() && GetBulkSubmapInfo(it->second.m_vecParentIds, parents) < 0) return -1;
    // Built aside and swapped in last, so a failed lookup leaves the caller's chain untouched.
    // Parents 1 and 4 of submap 9 give 1, 4, 9.
    std::vector<SubmapLink> links;
    links.reserve(it->second.m_vecParentIds.size() + 1);
    for (const std::string& parent : it->second.m_vecParentIds) {
        SubmapLink link{parent, SubmapStruct()};
        auto found = parents.find(parent);
        // A parent without a record keeps its place, with default info.
        if (found != parents.end()) link.m_info = found->second;
        link.m_info.m_vecParentIds.clear();
        links.push_back(std::move(link));
    }
    links.push_back(SubmapLink{id, it->second});
    links.back().m_info.m_vecParentIds.clear();
    chain.swap(links);
    return 0;
}
