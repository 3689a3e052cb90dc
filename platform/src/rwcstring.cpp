/*
 * Compares, trims and changes the case of strings by ASCII rules, whatever the locale; bytes from
 * 0x80 up keep their value.
 */
#include "xqplatform/rwcstring.h"

#include <cstring>
#include <strings.h>

namespace {
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

// Null counts as an empty text. Only the sign of the result has meaning.
int RWCString::compareTo(const char* text, caseCompare cmp) const {
    const char* other = text ? text : "";
    if (cmp == exact) {
        int r = std::strcmp(m_str.c_str(), other);
        return r;
    }
    const char* a = m_str.c_str();
    const char* b = other;
    for (;; ++a, ++b) {
        // Unsigned, so bytes from 0x80 up sort after ASCII.
        unsigned char ca = static_cast<unsigned char>(AsciiLower(*a));
        unsigned char cb = static_cast<unsigned char>(AsciiLower(*b));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

// `where` is tested bit by bit. A string made only of `ch` gives an empty range, since the second
// loop stops at `begin`.
RWCSubString RWCString::strip(stripType where, char ch) const {
    size_t begin = 0;
    size_t end = m_str.size();
    if (where & leading)
        while (begin < end && m_str[begin] == ch) ++begin;
    if (where & trailing)
        while (end > begin && m_str[end - 1] == ch) --end;
    return RWCSubString(*this, begin, end - begin);
}

void RWCString::toLower() {
    for (char& c : m_str) c = AsciiLower(c);
}

void RWCString::toUpper() {
    for (char& c : m_str) c = AsciiUpper(c);
}
