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

namespace {

// A value in its written form; a bare word already is its own (and is not copied).
void ToWrittenForm(XQValue& v) {
    if (v.type() == RWDBValue::String && StaysBare(v.text())) return;
    v = XQValue(WrittenValue(v), false);
}

}  // namespace

void ToWrittenForms(NSXQ_script::MMLParaList& list) {
    for (auto& para : list) {
        if (para.paraName.type() == RWDBValue::String) ToWrittenForm(para.paraName);
        for (auto& v : para.paraValues)
            if (v.type() != RWDBValue::Int) ToWrittenForm(v);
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

namespace {

// A text without backslash or double quote restores and escapes to itself: it is not copied.
void Reescape(XQValue& v, unsigned long fromVersion) {
    if (v.type() != RWDBValue::String || v.text().find_first_of("\\\"") == std::string::npos) return;
    v = XQValue(Reescaped(v.text(), fromVersion), false);
}

}  // namespace

void ReescapeAll(NSXQ_script::MMLParaList& list, unsigned long fromVersion) {
    for (auto& para : list) {
        Reescape(para.paraName, fromVersion);
        for (auto& v : para.paraValues) Reescape(v, fromVersion);
        for (auto& group : para.objectGroups) ReescapeAll(group, fromVersion);
    }
}

}  // namespace xqscript
