/*
 * Turns the place of a fault into the front of an error message, and extends JSON pointers by one
 * escaped token at a time.
 */
#include "input_fault.h"

namespace xqscript {

std::string InputFault::Text(const std::string& file, const char* severity) const {
    std::string where = file;
    if (m_place.line) where += ":" + std::to_string(m_place.line);
    if (m_place.line && m_place.column) where += ":" + std::to_string(m_place.column);
    return where + ": " + severity + ": " + (m_place.pointer.empty() ? "" : m_place.pointer + ": ") + m_message;
}

Place Below(const Place& at, const std::string& token) {
    // The column is left unknown; the token "a/b" is added as "/a~1b".
    Place out{at.line, at.pointer + "/", 0};
    for (char c : token) {
        if (c == '~') out.pointer += "~0";
        else if (c == '/') out.pointer += "~1";
        else out.pointer += c;
    }
    return out;
}

Place Below(const Place& at, size_t index) { return Below(at, std::to_string(index)); }

}  // namespace xqscript
