// Typed reading of command parameters.
#include <charconv>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "enumlookup.h"
#include "paraname.h"
#include "scriptutil/mmlcmd.h"
#include "scriptutil/scriptescape.h"

namespace NSXQ_script {
namespace {

// The parameter a typed reader works on: read in place, or moved out of the list when the
// reader erases it, so that no reader copies a record only to look at it.
class TParaInHand {
public:
    bool ByName(MMLParaList* list, const char* name, bool erase) {
        if (!name || !list) return false;
        for (auto it = list->begin(); it != list->end(); ++it) {
            if (!NameMatches(it->paraName, name)) continue;
            if (erase) {
                m_taken.emplace(std::move(*it));
                list->erase(it);
                m_pPara = &*m_taken;
            } else {
                m_pPara = &*it;
            }
            return true;
        }
        return false;
    }
    bool ByIndex(const MMLParaList* list, unsigned int index) {
        if (!list || index >= list->size()) return false;
        m_pPara = &(*list)[index];
        return true;
    }
    const MMLParaStruct& operator*() const { return *m_pPara; }
    const MMLParaStruct* operator->() const { return m_pPara; }
    // Hands the parameter to `out`: moved when it was taken out of the list, else copied.
    void GiveTo(MMLParaStruct& out) {
        if (m_taken && m_pPara == &*m_taken) out = std::move(*m_taken);
        else out = *m_pPara;
    }

private:
    std::optional<MMLParaStruct> m_taken;  // made only when a reader erases
    const MMLParaStruct* m_pPara = nullptr;
};

// Copies out the first parameter named `name` and, with `erase`, removes it.
bool TakeByName(MMLParaList* list, const char* name, bool erase, MMLParaStruct& out) {
    TParaInHand para;
    if (!para.ByName(list, name, erase)) return false;
    para.GiveTo(out);
    return true;
}

bool CountFits(const MMLParaStruct& para, unsigned int count) { return count == 0 || para.paraValues.size() == count; }

// Restoring under the scheme of a version given, not the task's.
struct ForVersion {
    unsigned long scriptVersion;
    void operator()(std::string& out, const std::string& in) const {
        UnConvertSpecialCharInStrForVersion(out, in, scriptVersion);
    }
};

// The text a value is restored from: a text value's own, without a copy; else its text form.
template <class Restore = decltype(&UnConvertSpecialCharInStr)>
void RestoreInto(RWCString& out, const XQValue& value, Restore restore = UnConvertSpecialCharInStr) {
    if (value.type() == RWDBValue::String) restore(out.std(), value.text());
    else restore(out.std(), value.asString().std());
}

template <class Restore = decltype(&UnConvertSpecialCharInStr)>
void AppendRestored(std::vector<RWCString>& out, const XQValue& value, Restore restore = UnConvertSpecialCharInStr) {
    RWCString text;
    RestoreInto(text, value, restore);
    out.push_back(std::move(text));
}

// The by-name text reader: the one value's text form, restored.
template <class Restore>
bool TextOf(const MMLParaStruct& para, RWCString& out, Restore restore) {
    if (para.paraValues.size() != 1) return false;
    std::string text = para.paraValues[0].asString().std();
    // A text ending in backslash and dollar keeps the backslash as its last character.
    if (text.size() >= 2 && text[text.size() - 2] == '\\' && text.back() == '$') text.pop_back();
    RWCString restored;
    restore(restored.std(), text);
    out = std::move(restored);
    return true;
}

// The by-name text list reader: every value restored.
template <class Restore>
void TextsOf(const MMLParaStruct& para, std::vector<RWCString>& out, Restore restore) {
    out.clear();
    for (const auto& value : para.paraValues) AppendRestored(out, value, restore);
}

// `from` into `to`. A name is a few bytes: copied one at a time into the room a string has in
// itself, it costs less than the library's assignment, whose call and set-up are the most of
// so short a copy.
void AssignText(std::string& to, const std::string& from) {
    constexpr size_t kInPlace = 15;  // bytes every string holds without storage of its own
    const size_t n = from.size();
    if (n > kInPlace || &to == &from) {
        to = from;
        return;
    }
    to.clear();
    for (size_t i = 0; i < n; ++i) to.push_back(from[i]);
}

// The name a by-position reader hands back.
void NameOf(const XQValue& paraName, RWCString& name) {
    if (paraName.type() == RWDBValue::String) AssignText(name.std(), paraName.text());
    else name = paraName.asString();
}

// A value as a float; false, leaving `out`, for one that is no number.
bool FloatOf(const XQValue& value, float& out) {
    if (!value.canConvert(RWDBValue::Double)) return false;
    out = value.asFloat();
    return true;
}

// NumberOf for every value but a whole number without an enumeration. Apart, so that the
// common case keeps no frame for the text and the buffer this needs.
[[gnu::noinline]] bool NumberOfAnyForm(const XQValue& value, const TEnumScope& enums, int& out) {
    if (!enums.Empty() && value.canConvert(RWDBValue::String)) {
        int code = 0;
        bool found;
        if (value.type() == RWDBValue::String) {
            found = enums.Code(code, value.text().data(), value.text().size());
        } else if (value.type() == RWDBValue::Int) {
            char digits[24];
            const auto res = std::to_chars(digits, digits + sizeof digits, value.wholeNumber());
            found = enums.Code(code, digits, static_cast<size_t>(res.ptr - digits));
        } else {
            const std::string text = value.asString().std();
            found = enums.Code(code, text.data(), text.size());
        }
        if (found) {
            out = code;
            return true;
        }
    }
    if (value.canConvert(RWDBValue::Int)) {
        out = value.asInt();
        return true;
    }
    return false;
}

// The enumerated code of the value's text, else its whole-number value. Whole numbers get a
// text only when the parameter has an enumeration at all.
inline bool NumberOf(const XQValue& value, const TEnumScope& enums, int& out) {
    if (enums.Empty() && value.type() == RWDBValue::Int) {  // the common case, without the calls below
        out = static_cast<int>(value.wholeNumber());
        return true;
    }
    return NumberOfAnyForm(value, enums, out);
}

bool NumberOf(const XQValue& value, unsigned long cmdCode, const std::string& paraName, int& out) {
    TEnumScope enums(cmdCode, paraName);
    return NumberOf(value, enums, out);
}

// Values that fail both steps are skipped; the call still succeeds.
unsigned long AsUnsigned32(int value) { return static_cast<unsigned long>(static_cast<unsigned int>(value)); }

// Appends the number of every value that has one, as int or as its 32 bits unsigned.
template <class Number>
void AppendNumbersOf(const MMLParaStruct& para, unsigned long cmdCode, const std::string& paraName,
                     std::vector<Number>& out) {
    out.reserve(out.size() + para.paraValues.size());
    TEnumScope enums(cmdCode, paraName);
    for (const auto& value : para.paraValues) {
        int number = 0;
        if (!NumberOf(value, enums, number)) continue;
        if constexpr (std::is_same_v<Number, int>) out.push_back(number);
        else out.push_back(AsUnsigned32(number));
    }
}

void NumbersOf(const MMLParaStruct& para, unsigned long cmdCode, const std::string& paraName, std::vector<int>& out) {
    out.clear();
    AppendNumbersOf(para, cmdCode, paraName, out);
}

}  // namespace

const MMLParaStruct* TScriptCmdRef::FindPara(const char* name) const {
    if (!name || !m_pParaList) return nullptr;
    for (const auto& para : *m_pParaList)
        if (NameMatches(para.paraName, name)) return &para;
    return nullptr;
}

bool TScriptCmdRef::GetPara(const char* name, MMLParaStruct& out, bool erase) {
    return TakeByName(m_pParaList, name, erase, out);
}

bool TScriptCmdRef::GetPara(const char* name, RWCString& out, bool erase) {
    TParaInHand para;
    return para.ByName(m_pParaList, name, erase) && TextOf(*para, out, UnConvertSpecialCharInStr);
}

bool TScriptCmdRef::GetPara(const char* name, std::vector<RWCString>& out, unsigned int count, bool erase) {
    TParaInHand para;
    if (!para.ByName(m_pParaList, name, erase) || !CountFits(*para, count)) return false;
    TextsOf(*para, out, UnConvertSpecialCharInStr);
    return true;
}

bool TScriptCmdRef::GetTextPara(const char* name, RWCString& out, unsigned long scriptVersion) const {
    const MMLParaStruct* para = FindPara(name);
    return para && TextOf(*para, out, ForVersion{scriptVersion});
}

bool TScriptCmdRef::GetTextPara(const char* name, std::vector<RWCString>& out, unsigned int count,
                                unsigned long scriptVersion) const {
    const MMLParaStruct* para = FindPara(name);
    if (!para || !CountFits(*para, count)) return false;
    TextsOf(*para, out, ForVersion{scriptVersion});
    return true;
}

bool TScriptCmdRef::GetPara(const char* name, int& out, bool erase) {
    TParaInHand para;
    if (!para.ByName(m_pParaList, name, erase) || para->paraValues.size() != 1) return false;
    return NumberOf(para->paraValues[0], m_ulCmdCode, name, out);
}

bool TScriptCmdRef::GetPara(const char* name, unsigned long& out, bool erase) {
    int value = 0;
    if (!GetPara(name, value, erase)) return false;
    out = AsUnsigned32(value);
    return true;
}

bool TScriptCmdRef::GetPara(const char* name, std::vector<int>& out, unsigned int count, bool erase) {
    TParaInHand para;
    if (!para.ByName(m_pParaList, name, erase) || !CountFits(*para, count)) return false;
    NumbersOf(*para, m_ulCmdCode, name, out);
    return true;
}

bool TScriptCmdRef::GetPara(const char* name, std::vector<unsigned long>& out, unsigned int count, bool erase) {
    out.clear();
    TParaInHand para;
    if (!para.ByName(m_pParaList, name, erase) || !CountFits(*para, count)) return false;
    AppendNumbersOf(*para, m_ulCmdCode, name, out);
    return true;
}

bool TScriptCmdRef::GetPara(const char* name, float& out, bool erase) {
    TParaInHand para;
    return para.ByName(m_pParaList, name, erase) && para->paraValues.size() == 1 && FloatOf(para->paraValues[0], out);
}

bool TScriptCmdRef::GetPara(unsigned int index, RWCString& name, RWCString& value) {
    TParaInHand para;
    if (!para.ByIndex(m_pParaList, index) || para->paraValues.size() != 1) return false;
    NameOf(para->paraName, name);
    if (!para->paraValues[0].canConvert(RWDBValue::String)) return false;
    RestoreInto(value, para->paraValues[0]);
    return true;
}

bool TScriptCmdRef::GetPara(unsigned int index, RWCString& name, int& out) {
    TParaInHand para;
    if (!para.ByIndex(m_pParaList, index) || para->paraValues.size() != 1) return false;
    NameOf(para->paraName, name);
    return NumberOf(para->paraValues[0], m_ulCmdCode, name.std(), out);
}

bool TScriptCmdRef::GetPara(unsigned int index, RWCString& name, unsigned long& out) {
    int value = 0;
    if (!GetPara(index, name, value)) return false;
    out = AsUnsigned32(value);
    return true;
}

bool TScriptCmdRef::GetPara(unsigned int index, RWCString& name, std::vector<int>& out, unsigned int count) {
    TParaInHand para;
    if (!para.ByIndex(m_pParaList, index) || !CountFits(*para, count)) return false;
    NameOf(para->paraName, name);
    NumbersOf(*para, m_ulCmdCode, name.std(), out);
    return true;
}

bool TScriptCmdRef::GetPara(unsigned int index, RWCString& name, std::vector<unsigned long>& out, unsigned int count) {
    TParaInHand para;
    if (!para.ByIndex(m_pParaList, index) || !CountFits(*para, count)) return false;
    NameOf(para->paraName, name);
    AppendNumbersOf(*para, m_ulCmdCode, name.std(), out);
    return true;
}

bool TScriptCmdRef::GetPara(unsigned int index, RWCString& name, float& out) {
    TParaInHand para;
    if (!para.ByIndex(m_pParaList, index) || para->paraValues.size() != 1) return false;
    NameOf(para->paraName, name);
    return FloatOf(para->paraValues[0], out);
}

bool TScriptCmdRef::GetPara(unsigned int index, RWCString& name, std::vector<RWCString>& out, unsigned int count) {
    TParaInHand para;
    if (!para.ByIndex(m_pParaList, index) || !CountFits(*para, count)) return false;
    NameOf(para->paraName, name);
    out.clear();
    for (const auto& value : para->paraValues) {
        if (!value.canConvert(RWDBValue::String)) return false;
        AppendRestored(out, value);
    }
    return true;
}

bool TScriptCmd::GetObjectPara(const char* name, TScriptCmd& out, bool erase) {
    if (!name) return false;
    for (auto it = m_paraList.begin(); it != m_paraList.end(); ++it) {
        if (it->objectGroups.empty() || !NameMatches(it->paraName, name)) continue;
        TScriptCmd group(m_ulCmdCode, it->objectGroups.back(), m_ulLineNO);
        if (erase) {
            if (it->objectGroups.size() == 1) m_paraList.erase(it);
            else it->objectGroups.pop_back();
        }
        out = std::move(group);
        return true;
    }
    return false;
}

}  // namespace NSXQ_script
