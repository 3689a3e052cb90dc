/*
 * Converts a value stored as an integer, a double or text to the type a reader asks for.
 * canConvert answers whether a conversion is allowed, while the numeric and text getters return 0
 * or empty text when nothing fits. Both use the same two parsers, so text that canConvert refuses
 * as a number reads as 0.
 */
#include "xqplatform/xqvalue.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

// True when the whole text is an optionally signed decimal whole number in the int range.
bool ParseWholeInt(const std::string& text, long& out) {
    // Checked by hand because strtol alone would accept leading blanks and trailing characters:
    // "+5" passes, while " 5", "5.0" and "-" do not.
    if (text.empty()) return false;
    size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size()) return false;
    for (size_t j = i; j < text.size(); ++j)
        if (text[j] < '0' || text[j] > '9') return false;
    errno = 0;
    long value = std::strtol(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
    out = value;
    return true;
}

// True when the whole text is a decimal number: sign, digits, an optional fraction, an
// optional exponent.
bool ParseDecimal(const std::string& text, double& out) {
    if (text.empty()) return false;
    size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
            ++digits;
        }
    }
    // Digits on either side of the point count together, so "5." and ".5" pass but "." does not.
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t e = i + 1;
        if (e < text.size() && (text[e] == '-' || text[e] == '+')) ++e;
        size_t expDigits = 0;
        while (e < text.size() && text[e] >= '0' && text[e] <= '9') {
            ++e;
            ++expDigits;
        }
        // An exponent mark needs digits after it, so "1e" and "1e+" are refused.
        if (expDigits == 0) return false;
        i = e;
    }
    if (i != text.size()) return false;
    out = std::strtod(text.c_str(), nullptr);
    return true;
}

}  // namespace

const std::string& RWDBValue::EmptyText() {
    static const std::string empty;
    return empty;
}

bool RWDBValue::canConvert(int typeCode) const {
    long whole = 0;
    double real = 0.0;
    switch (typeCode) {
    case String: return m_type != NoType;
    // A Double is not convertible to Int here, although asInt still returns its truncated value:
    // 2.9 gives 2.
    case Int: return m_type == Int || (m_type == String && ParseWholeInt(m_text, whole));
    case Double: return m_type == Double || m_type == Int || (m_type == String && ParseDecimal(m_text, real));
    default: return false;
    }
}

int RWDBValue::asInt() const {
    long whole = 0;
    switch (m_type) {
    case Int: return static_cast<int>(m_long);
    case Double: return static_cast<int>(m_double);
    case String: return ParseWholeInt(m_text, whole) ? static_cast<int>(whole) : 0;
    default: return 0;
    }
}

double RWDBValue::asDouble() const {
    double real = 0.0;
    switch (m_type) {
    case Int: return static_cast<double>(m_long);
    case Double: return m_double;
    case String: return ParseDecimal(m_text, real) ? real : 0.0;
    default: return 0.0;
    }
}

float RWDBValue::asFloat() const { return static_cast<float>(asDouble()); }

RWCString RWDBValue::asString() const {
    char buf[64];
    switch (m_type) {
    case Int: {
        // The same digits as "%ld", without the format machinery: readers ask for them often.
        auto res = std::to_chars(buf, buf + sizeof buf, m_long);
        // to_chars writes no terminating zero, so the end comes from res.ptr.
        return RWCString(std::string(buf, res.ptr));
    }
    // %g keeps six significant digits, so 1234567.0 becomes "1.23457e+06" and reading the text
    // back can give another number.
    case Double: std::snprintf(buf, sizeof buf, "%g", m_double); return RWCString(buf);
    case String: return RWCString(m_text);
    default: return RWCString();
    }
}
