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

// The texts one command's values pass through, kept from one value to the next.
struct WrittenScratch {
    std::string restored, escaped;
};

// A text value re-escaped (Reescaped) and ready to be written in its written form
// (WrittenValue), through `s`. A text the library's writer would write bare though the form
// quotes it (a number, a list) is quoted here; any other text that is not bare the writer
// quotes itself, as the form does, so that it is copied only when its escapes change.
void ToWrittenText(XQValue& v, bool name, unsigned long fromVersion, WrittenScratch& s) {
    const std::string* text = &v.text();
    if (!NSXQ_script::ReescapesToItself(*text, fromVersion)) {
        NSXQ_script::UnConvertSpecialCharInStrForVersion(s.restored, *text, fromVersion);
        s.escaped.clear();
        NSXQ_script::ConvertSpecialCharInStr(s.escaped, s.restored);
        text = &s.escaped;
    }
    if (StaysBare(*text) || !NSXQ_script::IsBareScriptText(*text, !name)) {
        if (text != &v.text()) v = XQValue(*text, false);
        return;
    }
    s.restored.assign(1, '"');
    s.restored += *text;
    s.restored += '"';
    v = XQValue(s.restored, false);
}

void ToWrittenFormsFrom(NSXQ_script::MMLParaList& list, unsigned long fromVersion, WrittenScratch& s) {
    for (auto& para : list) {
        if (para.paraName.type() == RWDBValue::String) ToWrittenText(para.paraName, true, fromVersion, s);
        for (auto& v : para.paraValues) {
            if (v.type() == RWDBValue::String) ToWrittenText(v, false, fromVersion, s);
            else if (v.type() != RWDBValue::Int) v = XQValue(WrittenValue(v), false);
        }
        for (auto& group : para.objectGroups) ToWrittenFormsFrom(group, fromVersion, s);
    }
}

}  // namespace

void ToWrittenForms(NSXQ_script::MMLParaList& list, unsigned long fromVersion) {
    thread_local WrittenScratch s_scratch;
    ToWrittenFormsFrom(list, fromVersion, s_scratch);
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

// A text that restores and escapes to itself is not copied.
void Reescape(XQValue& v, unsigned long fromVersion) {
    if (v.type() != RWDBValue::String || NSXQ_script::ReescapesToItself(v.text(), fromVersion)) return;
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
