#include "mml_text.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace xqscript {

namespace {

bool IsWordChar(char c) {
    return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
           c == '-' || c == '_';
}

bool AllOf(const std::string& s, size_t from, int (*pred)(int)) {
    if (from >= s.size()) return false;
    for (size_t i = from; i < s.size(); ++i)
        if (!pred(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// A bare word reads back as this very text: only small letters (the reader folds capitals),
// digits, "-" and "_", and not a number (which would read back as one).
bool StaysBare(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!IsWordChar(c)) return false;
    if (AllOf(s, s[0] == '-' ? 1 : 0, std::isdigit)) return false;
    if (s.size() > 2 && s[0] == '0' && s[1] == 'x' && AllOf(s, 2, std::isxdigit)) return false;
    return true;
}

std::string DoubleText(double d) {
    char buf[64];
    if (!std::isfinite(d)) d = 0;
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*f", precision, d);
        if (std::strtod(buf, nullptr) == d) break;
    }
    return buf;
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
        case RWDBValue::Int:
            return std::to_string(value.asInt());
        case RWDBValue::Double:
            return DoubleText(value.asDouble());
        case RWDBValue::String:
            return StaysBare(value.text()) ? value.text() : "\"" + value.text() + "\"";
        default:
            return "\"\"";
    }
}

void ToWrittenForms(NSXQ_script::MMLParaList& list) {
    for (auto& para : list) {
        if (para.paraName.type() == RWDBValue::String)
            para.paraName = XQValue(WrittenValue(para.paraName), false);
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
    // The reader compares the version as a signed 32-bit number.
    if (static_cast<int32_t>(scriptVersion & 0xFFFFFFFFul) >= static_cast<int32_t>(NSXQ_script::kCurrentEscapeVersion))
        NSXQ_script::UnConvertSpecialCharInStrForCurrent(out, stored);
    else
        NSXQ_script::UnConvertSpecialCharInStrForOld(out, stored);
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
