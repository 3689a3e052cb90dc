#include "scriptutil/scriptassist_topo.h"

#include <climits>

#include "numtext.h"
#include "xqplatform/hostapi.h"

namespace NSXQ_script {
namespace {

const char kRootMap[] = "S102";

// The placement lies in the root view or in a map under it.
bool UnderRoot(const std::map<std::string, SubmapStruct>& submaps, const NodeStruct& node) {
    if (node.m_strSubmapId == kRootMap) return true;
    auto it = submaps.find(node.m_strSubmapId);
    if (it == submaps.end()) return false;
    for (const auto& id : it->second.m_vecParentIds)
        if (id == kRootMap) return true;
    return false;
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
    auto dev = devices.find(devId);
    if (retval < 0 || dev == devices.end()) return 0;
    std::map<std::string, SubmapStruct> submaps;
    retval = engine->GetBulkSubmapInfo(std::vector<std::string>(), submaps);
    if (retval < 0) {
        XQ_ASSERT(retval >= 0);
        return 0;
    }
    for (const auto& node : dev->second.m_vecNodes) {
        if (!UnderRoot(submaps, node)) continue;
        AddSubnetCmd(cmd, submaps, node);
        break;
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
    cmd.AddPara("subnet", text.c_str(), true, false);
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
        ReadCoordinates(s.substr(comma + 1, slash == std::string::npos ? std::string::npos : slash - comma - 1),
                        info);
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
