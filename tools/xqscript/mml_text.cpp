#include "mml_text.h"

#include <string>

namespace xqscript {

namespace {

// A bare word reads back as this very text (and as a text, not a number): the writer's rule
// for a word.
bool StaysBare(const std::string& s) {
    return NSXQ_script::ClassifyScriptText(s, false) == NSXQ_script::ScriptTextForm::kWord;
}

// The library's value rule; a parsed fraction is always finite.
std::string DoubleText(double d) {
    std::string text, reason;
    return NSXQ_script::ScriptValueText(d, text, reason) ? text : "0.0";
}

void AppendList(std::string& out, const NSXQ_script::MMLParaList& list) {
    const char* sep = "";
    for (const auto& para : list) {
        out += sep;
        sep = ", ";
        out += WrittenValue(para.paraName);
        out += '=';
        const char* amp = "";
        for (const auto& v : para.paraValues) {
            out += amp;
            amp = "&";
            out += WrittenValue(v);
        }
        amp = "";
        for (const auto& group : para.objectGroups) {
            out += amp;
            amp = "&";
            out += '{';
            AppendList(out, group);
            out += '}';
        }
    }
}

}  // namespace

std::string WrittenValue(const XQValue& value) {
    switch (value.type()) {
    case RWDBValue::Int: return std::to_string(value.asInt());
    case RWDBValue::Double: return DoubleText(value.asDouble());
    case RWDBValue::String: return StaysBare(value.text()) ? value.text() : "\"" + value.text() + "\"";
    default: return "\"\"";
    }
}

void ToWrittenForms(NSXQ_script::MMLParaList& list) {
    for (auto& para : list) {
        if (para.paraName.type() == RWDBValue::String) para.paraName = XQValue(WrittenValue(para.paraName), false);
        for (auto& v : para.paraValues)
            if (v.type() != RWDBValue::Int) v = XQValue(WrittenValue(v), false);
        for (auto& group : para.objectGroups) ToWrittenForms(group);
    }
}

std::string CommandText(const std::string& name, const NSXQ_script::MMLParaList& list) {
    std::string out = ":" + name + ":{";
    AppendList(out, list);
    out += "};";
    return out;
}

std::string ParaListText(const NSXQ_script::MMLParaList& list) {
    std::string out;
    AppendList(out, list);
    return out;
}

std::string RestoredText(const std::string& stored, unsigned long scriptVersion) {
    std::string out;
    NSXQ_script::UnConvertSpecialCharInStrForVersion(out, stored, scriptVersion);
    return out;
}

std::string Reescaped(const std::string& stored, unsigned long fromVersion) {
    std::string out;
    NSXQ_script::ConvertSpecialCharInStr(out, RestoredText(stored, fromVersion));
    return out;
}

void ReescapeAll(NSXQ_script::MMLParaList& list, unsigned long fromVersion) {
    for (auto& para : list) {
        if (para.paraName.type() == RWDBValue::String)
            para.paraName = XQValue(Reescaped(para.paraName.text(), fromVersion), false);
        for (auto& v : para.paraValues)
            if (v.type() == RWDBValue::String) v = XQValue(Reescaped(v.text(), fromVersion), false);
        for (auto& group : para.objectGroups) ReescapeAll(group, fromVersion);
    }
}

}  // namespace xqscript
