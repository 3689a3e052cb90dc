#include <climits>

#include "scriptutil/scriptenumcfg.h"
#include "xmlattrs.h"

namespace NSXQ_script {

namespace {

// The attribute as a decimal number within [lo, hi]; 0 when absent or unreadable.
long long AttrNumber(const NSXQ_util::XMLNode& node, const char* name, long long lo, long long hi) {
    const std::string* text = node.Attribute(name);
    return text ? ReadDecimal(text->c_str(), lo, hi) : 0;
}

}  // namespace

int ScriptEnumInterpreter::Interpret(const NSXQ_util::XMLNode& root) {
    for (const auto& cmd : root.children) {
        if (!cmd || cmd->name != "Cmd") continue;
        const std::string* cmdId = cmd->Attribute("cmdid");
        XQEnumMapKey key(cmdId ? ReadCmdCode(cmdId->c_str()) : 0, std::string(), 0);
        for (const auto& para : cmd->children) {
            if (!para || para->name != "Para") continue;
            // An absent attribute keeps what the previous Para of this Cmd set.
            if (const std::string* name = para->Attribute("name")) key.name = *name;
            if (para->Attribute("extendid"))
                key.extendid = static_cast<int>(AttrNumber(*para, "extendid", INT_MIN, INT_MAX));
            InterpretPara(*para, key);
        }
    }
    return 0;
}

void ScriptEnumInterpreter::InterpretPara(const NSXQ_util::XMLNode& para, const XQEnumMapKey& key) {
    XQEnumPairList pairs;
    pairs.reserve(para.children.size());
    for (const auto& child : para.children) {
        XQEnumPair pair;
        if (child && child->name == "Value") {
            pair.num = static_cast<int>(AttrNumber(*child, "num", INT_MIN, INT_MAX));
            if (const std::string* str = child->Attribute("str")) pair.str = *str;
        }
        pairs.push_back(std::move(pair));  // other children still count as {0, ""}
    }
    // A Para without children is still stored, with an empty list.
    if (ScriptEnumCfg* store = ScriptEnumCfg::Instance())
        if (ScriptEnumCfgImpl* tmp = store->GetTmpImpl()) tmp->AddEnumMap(key, pairs);
}

}  // namespace NSXQ_script
