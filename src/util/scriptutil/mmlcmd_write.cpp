// Building and changing command parameters for writing.
#include <cstdio>
#include <string>
#include <vector>

#include "enumlookup.h"
#include "paraname.h"
#include "scriptutil/mmlcmd.h"
#include "scriptutil/mmlparser.h"
#include "scriptutil/scriptescape.h"
#include "xqplatform/hostapi.h"

namespace NSXQ_script {
namespace {

// Applies to the parameter "belongs" alone, and is measured on the value as passed in, before
// escaping; a value of exactly this length still passes.
constexpr size_t kMaxBelongsLength = 100000;

bool IsWrapped(const std::string& text) {
    // The size test keeps a single quote character from counting as both the opening and the
    // closing one.
    return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

// The stored form of a value: escaped, keeping lists of quoted texts ("a"&"b") as they are.
std::string PrepareValueText(const std::string& text, bool quote) {
    static const char kQuotedList[] = "\"&\"";
    if (!quote) {
        if (!IsWrapped(text)) return text;
        std::string inner = text.substr(1, text.size() - 2);
        // For "a"&"b" the inner part is a"&"b, which holds the separator, so the list is returned
        // unchanged. A single "a" goes on to be escaped between its quotes.
        if (inner.find(kQuotedList) != std::string::npos) return text;
        std::string out = "\"";
        // The opening quote is already in out, so this relies on the call appending to it.
        ConvertSpecialCharInStr(out, inner);
        out += '"';
        return out;
    }
    // Here the outer quotes are still to come from AddPara: a"&"b is kept as it is and becomes
    // "a"&"b" there.
    if (text.find(kQuotedList) != std::string::npos) return text;
    std::string out;
    ConvertSpecialCharInStr(out, text);
    return out;
}

void LowerAscii(std::string& text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

// Longest token the parser would meet in the written value: a quoted text is one token, an
// unquoted list is cut at its ampersands.
size_t LongestWrittenToken(const std::string& text) {
    // Examples: "a"&"b" counts as 7 because it starts with a quote, while ab&cde gives 3, the
    // longer of its two runs.
    if (!text.empty() && text.front() == '"') return text.size();
    size_t longest = 0, run = 0;
    for (char c : text) {
        run = (c == '&') ? 0 : run + 1;
        if (run > longest) longest = run;
    }
    return longest;
}

std::string CodeText(int number, bool textFlag, unsigned long cmdCode, const char* name) {
    std::string text;
    // A number without an enumerated text for this command and parameter is written as a number
    // instead.
    if (LookupEnumText(text, number, cmdCode, name)) return text;
    return NSXQ_util::IntToStr(number, textFlag);
}

XQValue TextValue(std::string text) { return XQValue(RWCString(std::move(text)), false); }

MMLParaStruct* FindFirst(MMLParaList* list, const char* name) {
    for (auto& para : *list)
        if (NameMatches(para.paraName, name)) return &para;
    return nullptr;
}

}  // namespace

// The other overloads turn their value into text and end up here, so the checks below hold for
// them as well.
bool TScriptCmdRef::AddPara(const char* name, const char* value, bool quote, bool keepCase) {
    if (!name || !*name || !m_pParaList) return false;
    // An empty value is accepted only with quote set, and is then stored as a pair of quotes.
    if ((!value || !*value) && !quote) return false;
    if (value && std::string(name) == "belongs" && std::char_traits<char>::length(value) > kMaxBelongsLength) {
        NSXQ_util::GetDefaultDebugInterface()->Output(1, "TScriptCmdRef::AddPara failed.");
        return false;
    }
    std::string text = value ? PrepareValueText(value, quote) : std::string();
    // The outer quotes are added after the escaping, so they do not pass through it. Lower-casing
    // touches unquoted values only; keepCase makes no difference to a quoted one.
    if (quote)
        text = "\"" + text + "\"";
    else if (!keepCase)
        LowerAscii(text);
    // A value the scanner cannot read back would make the written script fail on import.
    if (LongestWrittenToken(text) > kMaxTokenLength) {
        XQTRACE("AddPara refused parameter %s: a token of its value is longer than %zu characters", name,
                kMaxTokenLength);
        return false;
    }
    MMLParaStruct para;
    para.paraName = TextValue(name);
    para.paraValues.push_back(TextValue(std::move(text)));
    m_pParaList->push_back(std::move(para));
    return true;
}

bool TScriptCmdRef::AddPara(const char* name, int value, bool textFlag, bool quote, bool keepCase) {
    if (!name || !*name) return false;
    return AddPara(name, CodeText(value, textFlag, m_ulCmdCode, name).c_str(), quote, keepCase);
}

bool TScriptCmdRef::AddPara(const char* name, unsigned long value, bool textFlag, bool quote) {
    // Only the low 32 bits are kept, read as signed: 4294967295 becomes -1 before the enumeration
    // lookup.
    return AddPara(name, static_cast<int>(static_cast<unsigned int>(value)), textFlag, quote, false);
}

bool TScriptCmdRef::AddPara(const char* name, const std::vector<int>& values, bool textFlag, bool quote,
                            bool keepCase) {
    if (!name || !*name) return false;
    // The list becomes one value, not several: codes 1 and 2 with the texts ON and OFF give
    // ON&OFF, lower-cased later unless quote or keepCase is set. An empty list gives an empty
    // value, which needs quote to be accepted.
    std::string joined;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) joined += '&';
        joined += CodeText(values[i], textFlag, m_ulCmdCode, name);
    }
    return AddPara(name, joined.c_str(), quote, keepCase);
}

bool TScriptCmdRef::AddPara(const char* name, float value, bool quote) {
    if (!name || !*name) return false;
    char buffer[64];
    // %f writes six decimals, so 1.5 becomes 1.500000. The largest float has 39 digits before the
    // point and fits the buffer.
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    return AddPara(name, buffer, quote, false);
}

bool TScriptCmdRef::UpdatePara(const char* name, const char* value) {
    if (!name || !*name || !m_pParaList || !value || !*value) return false;
    std::string text = PrepareValueText(value, false);
    bool found = false;
    // Goes through the whole list, so every parameter of that name is changed, not just the first;
    // values after the first one stay.
    for (auto& para : *m_pParaList) {
        if (!NameMatches(para.paraName, name)) continue;
        found = true;
        if (!para.paraValues.empty()) para.paraValues[0] = TextValue(text);
    }
    return found;
}

bool TScriptCmdRef::UpdatePara(const char* name, std::vector<RWCString>& values) {
    if (!name || !*name || !m_pParaList) return false;
    MMLParaStruct* para = FindFirst(m_pParaList, name);
    if (!para) return false;
    // Only the first parameter of that name is changed. Its old values all go, so an empty vector
    // leaves it without values.
    para->paraValues.clear();
    for (const auto& value : values) para->paraValues.push_back(TextValue(PrepareValueText(value.std(), false)));
    return true;
}

bool TScriptCmdRef::UpdatePara(unsigned int index, MMLParaStruct& para) {
    if (!m_pParaList || index >= m_pParaList->size()) return false;
    (*m_pParaList)[index] = para;
    return true;
}

void TScriptCmdRef::DeleteAllPara() {
    if (m_pParaList) m_pParaList->clear();
}

TScriptCmdRef TScriptCmdRef::AddObjectPara(const char* name) {
    // The returned object has no list, so AddPara and UpdatePara on it report false.
    if (!m_pParaList || !name) return TScriptCmdRef(m_ulCmdCode, nullptr, m_ulLineNO);
    // An existing parameter is reused: two calls with the same name give one parameter with two
    // object groups.
    MMLParaStruct* para = FindFirst(m_pParaList, name);
    if (!para) {
        MMLParaStruct fresh;
        fresh.paraName = XQValue(name, false);
        m_pParaList->push_back(std::move(fresh));
        // fresh has been moved from, so the pointer must go to the element in the list.
        para = &m_pParaList->back();
    }
    para->objectGroups.emplace_back();
    // The returned object writes straight into the new group, so it is usable only while that
    // group stays in place.
    return TScriptCmdRef(m_ulCmdCode, &para->objectGroups.back(), m_ulLineNO);
}

}  // namespace NSXQ_script
