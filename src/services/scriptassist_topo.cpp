#include "scriptutil/scriptassist_topo.h"

#include <climits>

#include "numtext.h"
#include "xqplatform/hostapi.h"

namespace NSXQ_script {
namespace {

const char kRootMap[] = "S102";

// The placement's map and the maps containing it, as AddSubnetCmd takes them, when the
// placement lies in the root view or in a map under it; false otherwise. `chain` is the
// engine's answer for the placement's map (outermost first, the map itself last).
bool MapsUnderRoot(const NodeStruct& node, const std::vector<SubmapLink>& chain,
                   std::map<std::string, SubmapStruct>& submaps) {
    if (node.m_strSubmapId == kRootMap) return true;
    if (chain.empty()) return false;
    bool underRoot = false;
    SubmapStruct own = chain.back().m_info;
    own.m_vecParentIds.clear();
    own.m_vecParentIds.reserve(chain.size() - 1);
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        underRoot = underRoot || chain[i].m_strId == kRootMap;
        own.m_vecParentIds.push_back(chain[i].m_strId);
        submaps.emplace(chain[i].m_strId, chain[i].m_info);
    }
    submaps[node.m_strSubmapId] = std::move(own);
    return underRoot;
}

void AppendGroup(std::string& text, const SubmapStruct& map) {
    std::string group;
    NSXQ_util::XQFormat(group, "%s,%d,%d/", map.m_strName.c_str(), map.m_iX, map.m_iY);
    text += group;
}

// A map without coordinates lands somewhere in [20, 520] x [20, 420].
void RandomPlace(SubNetInfo& info) {
    int r1 = NSXQ_util::XQRand();
    int r2 = NSXQ_util::XQRand();
    info.x = 20 + (r1 * 500) / 32767;
    info.y = 20 + (r2 * 400) / 32767;
}

void ReadCoordinates(const std::string& part, SubNetInfo& info) {
    RandomPlace(info);
    size_t comma = part.find(',');
    if (comma == std::string::npos) return;
    info.x = ClampedLeadingInt(part.substr(0, comma));
    info.y = ClampedLeadingInt(part.substr(comma + 1));
}

}  // namespace

unsigned long AddDevTopoCmd(TScriptCmd& cmd, unsigned int devId) {
    CPaxCommDBEngine* engine = CPaxCommDBEngine::Instance(CPaxCommDBEngine::GetModuleName());
    if (!engine) return 0;
    std::map<unsigned int, stDevProperty> devices;
    int retval = engine->GetBulkDevInfo(std::vector<unsigned int>{devId}, devices);
    if (retval < 0) {
        // A command written without its topology would be a silent gap in the export.
        XQTRACE("AddDevTopoCmd: the topology of device %u cannot be read (device query failed).", devId);
        return kTopoQueryFailed;
    }
    auto dev = devices.find(devId);
    if (dev == devices.end()) return 0;
    // Only the maps holding a placement: the others, however many, are never read.
    for (const auto& node : dev->second.m_vecNodes) {
        std::vector<SubmapLink> chain;
        if (node.m_strSubmapId != kRootMap) {
            retval = engine->GetSubmapChain(node.m_strSubmapId, chain);
            if (retval < 0) {
                XQ_ASSERT(retval >= 0);
                XQTRACE("AddDevTopoCmd: the topology of device %u cannot be read (map query failed).", devId);
                return kTopoQueryFailed;
            }
        }
        std::map<std::string, SubmapStruct> submaps;
        if (!MapsUnderRoot(node, chain, submaps)) continue;
        return AddSubnetCmd(cmd, submaps, node);
    }
    return 0;
}

unsigned long AddSubnetCmd(TScriptCmd& cmd, std::map<std::string, SubmapStruct>& submaps, const NodeStruct& node) {
    std::string pos;
    NSXQ_util::XQFormat(pos, "%d&%d", node.m_iX, node.m_iY);
    cmd.AddPara("pos", pos.c_str(), false, false);
    if (node.m_strSubmapId == kRootMap) return 0;
    std::string text = "/";
    const SubmapStruct& own = submaps[node.m_strSubmapId];
    for (const auto& id : own.m_vecParentIds) {
        if (id == kRootMap) continue;
        auto parent = submaps.find(id);
        AppendGroup(text, parent != submaps.end() ? parent->second : SubmapStruct());
    }
    AppendGroup(text, own);
    if (!cmd.AddPara("subnet", text.c_str(), true, false)) {
        // A chain so deep that its text could not be read back as one value.
        XQTRACE("AddSubnetCmd: the subnet text of map %s (%zu bytes) cannot be added.", node.m_strSubmapId.c_str(),
                text.size());
        return kTopoNotAdded;
    }
    return 0;
}

void ParseSubnet(const std::string& text, std::vector<SubNetInfo>& out) {
    out.clear();
    std::string s = text;
    if (!s.empty() && s[0] == '/') s.erase(0, 1);
    if (s.empty()) return;
    size_t comma = s.find(',');
    while (comma != std::string::npos) {
        size_t slash = s.find('/', comma);
        SubNetInfo info;
        info.name = s.substr(0, comma);
        ReadCoordinates(s.substr(comma + 1, slash == std::string::npos ? std::string::npos : slash - comma - 1), info);
        out.push_back(info);
        if (slash == std::string::npos) {
            s.clear();
            break;
        }
        s.erase(0, slash + 1);
        comma = s.find(',');
    }
    // A last group without coordinates, as the B of "/A,1,2/B" or "/A,1,2/B/".
    if (!s.empty() && s.back() == '/') s.pop_back();
    if (!s.empty()) {
        SubNetInfo info;
        info.name = s;
        RandomPlace(info);
        out.push_back(info);
    }
}

}  // namespace NSXQ_script
