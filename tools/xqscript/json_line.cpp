#include "json_line.h"

#include <cmath>
#include <cstdint>
#include <string_view>

namespace xqscript {
namespace {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

// The keys of one object so far; an object of more keys than a command or parameter has is
// left to the full reader.
class Keys {
public:
    // False for a key seen before, or one too many.
    bool Add(std::string_view key) {
        if (m_n == kMost) return false;
        for (size_t i = 0; i < m_n; ++i)
            if (m_keys[i] == key) return false;
        m_keys[m_n++] = key;
        return true;
    }

private:
    static constexpr size_t kMost = 8;
    std::string_view m_keys[kMost];
    size_t m_n = 0;
};

// A member the command does not use: the full reader passes over a scalar (the parser
// checked its text), and walks an array or object for faults the reader here does not look for.
bool Unused(element value) { return !value.is_array() && !value.is_object(); }

// A whole number beyond 64 bits comes as a double from some parsers, and the full reader then
// keeps it as a whole number: such a double is left to it.
bool MaybeWholeNumberText(double d) { return std::fabs(d) >= 9.2e18 && std::trunc(d) == d; }

// A record from `spares`, else a new one.
template <class T>
T Spare(std::vector<T>& spares) {
    if (spares.empty()) return T();
    T taken = std::move(spares.back());
    spares.pop_back();
    return taken;
}

// The records of `records` from `used` on, moved to `spares`.
template <class T>
void Unneeded(std::vector<T>& records, size_t used, std::vector<T>& spares) {
    while (records.size() > used) {
        spares.push_back(std::move(records.back()));
        records.pop_back();
    }
}

}  // namespace

JsonLine::JsonLine(size_t maxValues) : m_parser(kMaxBytes), m_maxValues(maxValues) {
    // As deep as the full reader reads; its group bound comes first for any command.
    if (m_parser.allocate(4096, kMaxJsonDepth) != simdjson::SUCCESS) {
        // Without room the parser says so on every line, and the full reader reads them all.
    }
}

bool JsonLine::Read(const char* data, size_t size, JsonCommand& out) {
    if (size > kMaxBytes) return false;
    element root;
    object command;
    if (m_parser.parse(data, size, false).get(root) || root.get_object().get(command)) return false;
    m_nValues = 0;
    out.name.clear();
    out.fromFailedSeal = false;
    Keys keys;
    bool listed = false;
    for (const auto member : command) {
        if (!keys.Add(member.key)) return false;
        if (member.key == "name") {
            std::string_view name;
            if (member.value.get_string().get(name) || name.empty()) return false;
            out.name.assign(name.data(), name.size());
        } else if (member.key == "parameters") {
            array list;
            if (member.value.get_array().get(list) || !List(list, out.parameters, 0)) return false;
            listed = true;
        } else if (member.key == "check_code_failed" && member.value.is_bool()) {
            out.fromFailedSeal = out.fromFailedSeal || member.value.get_bool().value_unsafe();
        } else if (!Unused(member.value)) {
            return false;
        }
    }
    return !out.name.empty() && listed && !out.parameters.empty();
}

// The records of `list` and its parameters' values and groups are used again where a line
// before left them: the command goes to the writer and comes back, and its vectors keep their
// room (allocating them anew was a tenth of the line's time). Records a shorter line does not
// need wait in the spares for a longer one.
bool JsonLine::List(array array, NSXQ_script::MMLParaList& list, size_t groupDepth) {
    size_t n = 0;
    for (const element item : array) {
        object parameter;
        if (item.get_object().get(parameter)) return false;
        if (n == list.size()) list.push_back(Spare(m_spareParameters));
        if (!Parameter(parameter, list[n++], groupDepth)) return false;
    }
    Unneeded(list, n, m_spareParameters);
    return true;
}

bool JsonLine::Parameter(object object, NSXQ_script::MMLParaStruct& para, size_t groupDepth) {
    Keys keys;
    bool named = false;
    size_t nGroups = 0;
    bool valued = false;
    for (const auto member : object) {
        if (!keys.Add(member.key)) return false;
        if (member.key == "name") {
            std::string_view name;
            if (member.value.get_string().get(name) || name.empty() || !Counted()) return false;
            para.paraName.AssignText(name.data(), name.size());
            named = true;
        } else if (member.key == "values") {
            array values;
            if (member.value.get_array().get(values) || !Values(values, para.paraValues)) return false;
            valued = true;
        } else if (member.key == "groups") {
            array groups;
            if (member.value.get_array().get(groups)) return false;
            if (groups.size() > 0 && groupDepth + 1 > NSXQ_script::kMaxNestingDepth) return false;
            for (const element group : groups) {
                array list;
                if (group.get_array().get(list)) return false;
                if (nGroups == para.objectGroups.size()) para.objectGroups.push_back(Spare(m_spareLists));
                if (!List(list, para.objectGroups[nGroups++], groupDepth + 1)) return false;
            }
        } else if (!Unused(member.value)) {
            return false;
        }
    }
    if (!valued) para.paraValues.clear();
    Unneeded(para.objectGroups, nGroups, m_spareLists);
    return named && (!para.paraValues.empty() || !para.objectGroups.empty());
}

// Values are filled again in place too: a text keeps the room of the text before it.
bool JsonLine::Values(array array, std::vector<XQValue>& values) {
    size_t n = 0;
    for (const element item : array) {
        if (!Counted()) return false;
        if (n == values.size()) values.emplace_back();
        XQValue& value = values[n++];
        switch (item.type()) {
        case element_type::STRING: {
            const std::string_view text = item.get_string().value_unsafe();
            value.AssignText(text.data(), text.size());
            break;
        }
        case element_type::INT64: value = XQValue(static_cast<long>(item.get_int64().value_unsafe())); break;
        case element_type::DOUBLE: {
            const double d = item.get_double().value_unsafe();
            if (MaybeWholeNumberText(d)) return false;
            value = XQValue(d);
            break;
        }
        default: return false;  // beyond 63 bits, or no number or text: the full reader says which
        }
    }
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(n), values.end());
    return true;
}

bool JsonLine::Counted() { return ++m_nValues <= m_maxValues; }

}  // namespace xqscript
