// A refusal of build's input with its place: "IN:LINE[:COL]: error: POINTER: reason".
#pragma once

#include <string>

namespace xqscript {

// Where a fault of the input is: the line (0 when unknown), the column (0 when unknown) and
// the JSON pointer of the offending element ("" for the input as a whole).
struct Place {
    unsigned long line = 0;
    std::string pointer;
    unsigned long column = 0;
};

class InputFault {
public:
    InputFault(Place place, std::string message) : m_place(std::move(place)), m_message(std::move(message)) {}
    // "FILE:LINE:COL: error: POINTER: message", the parts that are unknown left out.
    std::string Text(const std::string& file, const char* severity = "error") const;
    const Place& Where() const { return m_place; }

private:
    Place m_place;
    std::string m_message;
};

// `at` with `token` added to its pointer (escaped as a JSON pointer asks).
Place Below(const Place& at, const std::string& token);
Place Below(const Place& at, size_t index);

}  // namespace xqscript
