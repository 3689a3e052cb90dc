// Building and changing command parameters for writing.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "enumlookup.h"
#include "paraname.h"
#include "recordpool.h"
#include "scriptutil/mmlcmd.h"
#include "scriptutil/mmlparser.h"
#include "textescape.h"
#include "writtenform.h"
#include "xqplatform/hostapi.h"

namespace NSXQ_script {
namespace {

constexpr size_t kMaxBelongsLength = 100000;

bool Contains(const char* text, size_t length, const char* piece) {
    return std::string_view(text, length).find(piece) != std::string_view::npos;
}

// The stored form of a value, built into `out` in one pass: escaped, keeping lists of quoted
// texts ("a"&"b") as they are; a quoted value is stored in double quotes.
void PrepareValueText(std::string& out, const char* text, size_t length, bool quote) {
    static const char kQuotedList[] = "\"&\"";
    if (!quote) {
        const bool wrapped = length >= 2 && text[0] == '"' && text[length - 1] == '"';
        if (!wrapped || Contains(text + 1, length - 2, kQuotedList)) {
            out.assign(text, length);
            return;
        }
        out.reserve(length + 8);
        out += '"';
        AppendEscapedText(out, text + 1, length - 2);
        out += '"';
        return;
    }
    out.reserve(length + 10);
    out += '"';
    if (Contains(text, length, kQuotedList)) out.append(text, length);
    else AppendEscapedText(out, text, length);
    out += '"';
}

// Small letters in place of capitals, and the longest token the parser would meet in the
// written value: a quoted text is one token, an unquoted list is cut at its ampersands.
size_t LowerAndMeasure(std::string& text, bool lower) {
    const bool quoted = !text.empty() && text.front() == '"';
    size_t longest = quoted ? text.size() : 0, run = 0;
    if (!lower && quoted) return longest;
    for (char& c : text) {
        if (lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        run = (c == '&') ? 0 : run + 1;
        if (run > longest) longest = run;
    }
    return quoted ? text.size() : longest;
}

// The decimal texts of `count` numbers joined by "&". Made on the stack first, so that a short
// text lives in the string itself and allocates nothing.
std::string JoinedDigits(const int* numbers, size_t count) {
    constexpr size_t kRoom = 12;  // "-2147483648" and its "&"
    char stack[16 * kRoom];
    std::string heap;
    char* start = stack;
    if (count > sizeof stack / kRoom) {
        heap.resize(count * kRoom);
        start = &heap[0];
    }
    char* at = start;
    for (size_t i = 0; i < count; ++i) {
        if (i) *at++ = '&';
        at = std::to_chars(at, at + kRoom, numbers[i]).ptr;
    }
    return std::string(start, at);
}

// The texts of enumerated codes joined by "&", a code without one as its decimal text; true
// when every text is decimal.
bool JoinCodeTexts(std::string& out, const int* numbers, size_t count, unsigned long cmdCode, const char* name) {
    const std::string key(name);
    std::string text;
    bool digits = true;
    for (size_t i = 0; i < count; ++i) {
        if (i) out += '&';
        if (LookupEnumText(text, numbers[i], cmdCode, key)) {
            out += text;
            digits = false;
        } else {
            out += JoinedDigits(&numbers[i], 1);
        }
    }
    return digits;
}

// `count` numbers as the writers store them: true for decimal texts only (no enumeration text).
bool NumbersText(std::string& joined, const int* numbers, size_t count, unsigned long cmdCode, const char* name) {
    // An empty enumeration table needs no key and no lookup.
    if (!TEnumScope::AnyEntries()) {
        joined = JoinedDigits(numbers, count);
        return true;
    }
    return JoinCodeTexts(joined, numbers, count, cmdCode, name);
}

// A parameter's name as the record keeps it, marked plain when it is a word (MeasureName); the
// writer looks at any other name itself.
XQValue NameValue(const char* name) {
    bool word = false;
    const size_t length = MeasureName(name, word);
    if (!word) return XQValue(name, length, false);
    return XQValue(name, length, false, XQValue::kMarkedPlain);
}

XQValue TextValue(std::string text) { return XQValue(std::move(text), false); }

bool SameName(const XQValue& paraName, const char* name, size_t length) {
    if (paraName.type() != RWDBValue::String) return NameMatches(paraName, name);
    // Names of a command mostly differ at their ends ("i3", "i4"): that byte first, then all.
    const std::string& text = paraName.text();
    return text.size() == length &&
           (length == 0 || (text.back() == name[length - 1] && std::memcmp(text.data(), name, length) == 0));
}

// A fresh parameter at the end of the list. Records are built a parameter at a time: room for
// a few from the start spares the first reallocations, each of which moves every record.
MMLParaStruct& AppendPara(MMLParaList* list) {
    constexpr size_t kFirstRoom = 8;
    if (list->capacity() == 0) list->reserve(kFirstRoom);
    list->emplace_back();
    return list->back();
}

MMLParaStruct* FindFirst(MMLParaList* list, const char* name) {
    const size_t length = std::strlen(name);
    for (auto& para : *list)
        if (SameName(para.paraName, name, length)) return &para;
    return nullptr;
}

// A parameter of one value appended to the list; false (nothing added) for a value the
// scanner could not read back.
bool AddValue(MMLParaList* list, const char* name, const char* value, bool quote, bool keepCase) {
    const size_t length = value ? std::strlen(value) : 0;
    if (length > kMaxBelongsLength && std::strcmp(name, "belongs") == 0) {
        NSXQ_util::GetDefaultDebugInterface()->Output(1, "TScriptCmdRef::AddPara failed.");
        return false;
    }
    std::string text;
    if (value) PrepareValueText(text, value, length, quote);
    else if (quote) text = "\"\"";
    // A value the scanner cannot read back would make the written script fail on import.
    if (LowerAndMeasure(text, !quote && !keepCase) > kMaxTokenLength) {
        XQTRACE("AddPara refused parameter %s: a token of its value is longer than %zu characters", name,
                kMaxTokenLength);
        return false;
    }
    MMLParaStruct& para = AppendPara(list);
    para.paraName = NameValue(name);
    if (TRecordPool* pool = ThreadRecordPool()) para.paraValues = pool->TakeValues();
    para.paraValues.emplace_back(std::move(text), false);
    return true;
}

// A parameter of one value made of whole numbers in decimal joined by "&": stored as it is and
// marked plain, since it reads back the same unquoted and its pieces are short.
bool AddPlainValue(MMLParaList* list, const char* name, std::string&& digits) {
    MMLParaStruct& para = AppendPara(list);
    para.paraName = NameValue(name);
    if (TRecordPool* pool = ThreadRecordPool()) para.paraValues = pool->TakeValues();
    para.paraValues.emplace_back(std::move(digits), false, XQValue::kMarkedPlain);
    return true;
}

// `count` numbers as one parameter: their decimal texts stored as they are, marked plain; with
// an enumeration text or quotes (or no number at all) the text goes through `addText`, the
// writer of texts.
template <class AddText>
bool AddNumbers(MMLParaList* list, unsigned long cmdCode, const char* name, const int* numbers, size_t count,
                bool quote, AddText addText) {
    std::string joined;
    if (NumbersText(joined, numbers, count, cmdCode, name) && !quote && count > 0)
        return list && AddPlainValue(list, name, std::move(joined));
    return addText(joined.c_str());
}

}  // namespace

bool TScriptCmdRef::AddPara(const char* name, const char* value, bool quote, bool keepCase) {
    if (!name || !*name || !m_pParaList) return false;
    if ((!value || !*value) && !quote) return false;
    return AddValue(m_pParaList, name, value, quote, keepCase);
}

bool TScriptCmdRef::AddPara(const char* name, int value, bool textFlag, bool quote, bool keepCase) {
    (void)textFlag;  // the decimal text is the same either way
    if (!name || !*name) return false;
    return AddNumbers(m_pParaList, m_ulCmdCode, name, &value, 1, quote,
                      [&](const char* text) { return AddPara(name, text, quote, keepCase); });
}

bool TScriptCmdRef::AddPara(const char* name, unsigned long value, bool textFlag, bool quote) {
    return AddPara(name, static_cast<int>(static_cast<unsigned int>(value)), textFlag, quote, false);
}

bool TScriptCmdRef::AddPara(const char* name, const std::vector<int>& values, bool textFlag, bool quote,
                            bool keepCase) {
    (void)textFlag;
    if (!name || !*name) return false;
    return AddNumbers(m_pParaList, m_ulCmdCode, name, values.data(), values.size(), quote,
                      [&](const char* text) { return AddPara(name, text, quote, keepCase); });
}

bool TScriptCmdRef::AddPara(const char* name, float value, bool quote) {
    if (!name || !*name) return false;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    return AddPara(name, buffer, quote, false);
}

bool TScriptCmdRef::UpdatePara(const char* name, const char* value) {
    if (!name || !*name || !m_pParaList || !value || !*value) return false;
    std::string text;
    PrepareValueText(text, value, std::strlen(value), false);
    bool found = false;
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
    para->paraValues.clear();
    for (const auto& value : values) {
        std::string text;
        PrepareValueText(text, value.data(), value.length(), false);
        para->paraValues.push_back(TextValue(std::move(text)));
    }
    return true;
}

bool TScriptCmdRef::UpdatePara(unsigned int index, MMLParaStruct& para) {
    if (!m_pParaList || index >= m_pParaList->size()) return false;
    (*m_pParaList)[index] = para;
    return true;
}

void TScriptCmdRef::DeleteAllPara() {
    // The lists go back to the thread's pool for the parameters added next.
    if (!m_pParaList) return;
    if (TRecordPool* pool = ThreadRecordPool()) pool->Reclaim(*m_pParaList);
    else m_pParaList->clear();
}

TScriptCmdRef TScriptCmdRef::AddObjectPara(const char* name) {
    if (!m_pParaList || !name) return TScriptCmdRef(m_ulCmdCode, nullptr, m_ulLineNO);
    MMLParaStruct* para = FindFirst(m_pParaList, name);
    if (!para) {
        para = &AppendPara(m_pParaList);
        para->paraName = NameValue(name);
    }
    TRecordPool* pool = ThreadRecordPool();
    if (pool && para->objectGroups.capacity() == 0) para->objectGroups = pool->TakeGroups();
    para->objectGroups.emplace_back(pool ? pool->TakeList() : MMLParaList());
    return TScriptCmdRef(m_ulCmdCode, &para->objectGroups.back(), m_ulLineNO);
}

}  // namespace NSXQ_script
