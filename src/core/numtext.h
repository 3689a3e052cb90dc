// Reading numbers out of configuration and script texts.
#pragma once

#include <cctype>
#include <climits>
#include <string>

namespace NSXQ_script {

// A signed decimal number from the start of `text`: leading blanks and a sign allowed, reading
// stops at the first other character, no digits give 0, a number beyond int gives the nearest
// limit (so hostile input cannot overflow).
inline int ClampedLeadingInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    const long long cap = static_cast<long long>(INT_MAX) + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > cap) value = cap;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// Strict decimal reading: true and the number when `text` is one or more digits 0-9 only and
// its value is at most INT_MAX; false and 0 otherwise. Str2ULong (scriptservices.h) answers by it.
inline bool StrictDecimal(const std::string& text, unsigned long& value) {
    value = 0;
    if (text.empty()) return false;
    unsigned long number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + static_cast<unsigned long>(c - '0');
        if (number > static_cast<unsigned long>(INT_MAX)) return false;
    }
    value = number;
    return true;
}

}  // namespace NSXQ_script
