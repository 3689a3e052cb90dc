// Commands as JSON: name, code, line and the parameters with typed values (numbers stay
// numbers, texts are given restored from their escapes) and nested object groups.
#pragma once

#include <nlohmann/json.hpp>
#include <scriptutil/scriptutil.h>

#include <string>

namespace xqscript {

// {"name": ..., "code": ..., "line": ..., "parameters": [{"name": ..., "values": [...],
// "groups": [[...], ...]}, ...]}; "values" and "groups" appear only when not empty.
// One parameter in the same form: {"name": ..., "values": [...], "groups": [[...], ...]}.
nlohmann::ordered_json ParameterJson(const NSXQ_script::MMLParaStruct& para, unsigned long scriptVersion);

nlohmann::ordered_json CommandJson(const std::string& name, const NSXQ_script::TScriptCmd& cmd,
                                   unsigned long scriptVersion);

}  // namespace xqscript
