/*
 * Builds a command as a tree of nlohmann values. CommandJson hands the parameter list to ListJson,
 * which calls ParameterJson for each entry; that calls ListJson again for each object group, until
 * a parameter has none. The ordered type keeps keys in the order they are added.
 */
#include "command_json.h"

#include "mml_text.h"

namespace xqscript {

namespace {

nlohmann::ordered_json ListJson(const NSXQ_script::MMLParaList& list, unsigned long version);

nlohmann::ordered_json ValueJson(const XQValue& v, unsigned long version) {
    switch (v.type()) {
    case RWDBValue::Int: return v.asInt();
    case RWDBValue::Double: return v.asDouble();
    case RWDBValue::String: return RestoredText(v.text(), version);
    // A null holds the place of a value of another type, so later values keep their index.
    default: return nullptr;
    }
}

nlohmann::ordered_json ListJson(const NSXQ_script::MMLParaList& list, unsigned long version) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& para : list) out.push_back(ParameterJson(para, version));
    return out;
}

}  // namespace

nlohmann::ordered_json ParameterJson(const NSXQ_script::MMLParaStruct& para, unsigned long version) {
    nlohmann::ordered_json p;
    // A name that is not a text is still given as a JSON string, so "name" has one type
    // throughout.
    p["name"] = para.paraName.type() == RWDBValue::String ? RestoredText(para.paraName.text(), version)
                                                          : para.paraName.asString().std();
    if (!para.paraValues.empty()) {
        p["values"] = nlohmann::ordered_json::array();
        for (const auto& v : para.paraValues) p["values"].push_back(ValueJson(v, version));
    }
    if (!para.objectGroups.empty()) {
        p["groups"] = nlohmann::ordered_json::array();
        for (const auto& group : para.objectGroups) p["groups"].push_back(ListJson(group, version));
    }
    return p;
}

nlohmann::ordered_json CommandJson(const std::string& name, const NSXQ_script::TScriptCmd& cmd,
                                   unsigned long scriptVersion) {
    // Each inner list is a pair starting with a string, which the library reads as an object, not
    // an array.
    return {{"name", name},
            {"code", cmd.GetCmdCode()},
            {"line", cmd.GetLineNO()},
            {"parameters", ListJson(cmd.GetParaList(), scriptVersion)}};
}

}  // namespace xqscript
