// One line of build's JSON Lines input read by simdjson's DOM parser: the fast way through
// the common command, which the full reader (json_commands.h) would read as the same command.
//
// The reader vouches only for what it knows the full reader takes as it stands: a command
// object whose "name" is a text, whose "parameters" hold parameters of a text "name" and
// arrays "values" (texts, and numbers a double holds) and "groups", with other members of the
// command and its parameters plain scalars; no key twice in one object, no more groups nesting
// nor more names and values than the full reader allows. For anything else (any JSON fault,
// a whole number beyond 64 bits, an array or object in an unused member, a line longer than
// kMaxBytes) it says no, and the full reader reads the line again: its refusals, with their
// places and texts, stay the only ones.
#pragma once

#include <simdjson.h>

#include <cstddef>

#include "json_commands.h"

namespace xqscript {

class JsonLine {
public:
    // The longest line taken (the parser's room grows to about 17 times the line).
    static constexpr size_t kMaxBytes = size_t(1) << 20;
    // The bytes after a line that the parser may read (their content does not matter).
    static constexpr size_t kPadding = simdjson::SIMDJSON_PADDING;

    // At most `maxValues` names and values in one command.
    explicit JsonLine(size_t maxValues);

    // The command of the `size` bytes at `data` (followed by kPadding readable bytes) in
    // `out`'s name, parameters and fromFailedSeal; false when the full reader must read it.
    // The records `out` holds already (a caller's command of the line before, given back)
    // are filled again in place, keeping their room.
    bool Read(const char* data, size_t size, JsonCommand& out);

private:
    bool List(simdjson::dom::array array, NSXQ_script::MMLParaList& list, size_t groupDepth);
    bool Parameter(simdjson::dom::object object, NSXQ_script::MMLParaStruct& para, size_t groupDepth);
    bool Values(simdjson::dom::array array, std::vector<XQValue>& values);
    bool Counted();

    simdjson::dom::parser m_parser;
    // Records a line before had and the current one does not need (json_line.cpp).
    std::vector<NSXQ_script::MMLParaStruct> m_spareParameters;
    std::vector<NSXQ_script::MMLParaList> m_spareLists;
    size_t m_nValues = 0;
    const size_t m_maxValues;
};

}  // namespace xqscript
