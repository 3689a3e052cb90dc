// The texts the writer writes bare: their character classes, shared with the parameter writers,
// which store texts the writer then need not look at again, and the rules themselves, which
// ClassifyScriptText and IsBareScriptText (scriptescape.h) answer by and the writer compiles
// into its own loop.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "scriptutil/scriptescape.h"

namespace NSXQ_script {

// Character classes of the plain pieces, one table lookup per byte: small letters, digits, "-"
// and "_" are plain anywhere; capitals in names only.
enum : unsigned char { kPlainSmall = 1, kPlainCapital = 2 };
struct TPlainTable {
    unsigned char cls[256] = {};
    constexpr TPlainTable() {
        for (int c = 'a'; c <= 'z'; ++c) cls[c] = kPlainSmall;
        for (int c = '0'; c <= '9'; ++c) cls[c] = kPlainSmall;
        cls[static_cast<unsigned char>('-')] = kPlainSmall;
        cls[static_cast<unsigned char>('_')] = kPlainSmall;
        for (int c = 'A'; c <= 'Z'; ++c) cls[c] = kPlainCapital;
    }
};
inline constexpr TPlainTable kPlainTable;

inline bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// What one piece scans back as: a word of small letters (also capitals, which the reader makes
// small, for names), digits, "-" and "_"; a whole number in its shortest form or a decimal
// fraction; anything else needs quotes to come back as the same text.
// One call per piece: compiled into the writer's loop it made writing slower.
[[gnu::noinline]] inline ScriptTextForm ClassifyPlainPiece(const char* t, size_t n, bool capitals) {
    if (n == 0) return ScriptTextForm::kQuoted;
    const size_t i = t[0] == '-' ? 1 : 0;
    size_t digits = i;
    unsigned long long value = 0;  // meaningful for up to ten digits, checked below
    while (digits < n && IsDecimalDigit(t[digits])) value = value * 10 + static_cast<unsigned>(t[digits++] - '0');
    if (digits > i && digits < n && t[digits] == '.') {  // a fraction
        for (size_t k = digits + 1; k < n; ++k)
            if (!IsDecimalDigit(t[k])) return ScriptTextForm::kQuoted;
        return ScriptTextForm::kNumber;
    }
    // What comes before `digits` is a sign and digits, plain anyway.
    const unsigned char allowed = capitals ? (kPlainSmall | kPlainCapital) : kPlainSmall;
    for (size_t k = digits; k < n; ++k)
        if (!(kPlainTable.cls[static_cast<unsigned char>(t[k])] & allowed)) return ScriptTextForm::kQuoted;
    if (digits == n && digits > i) {  // a whole number: read back by value
        if (t[i] == '0' && (digits - i > 1 || i > 0)) return ScriptTextForm::kQuoted;
        if (digits - i > 10) return ScriptTextForm::kQuoted;
        const long long signedValue = i > 0 ? -static_cast<long long>(value) : static_cast<long long>(value);
        return signedValue >= INT32_MIN && signedValue <= INT32_MAX ? ScriptTextForm::kNumber : ScriptTextForm::kQuoted;
    }
    // "0x" and hexadecimal digits read back as a number.
    if (n > 2 && t[0] == '0' && t[1] == 'x') {
        size_t k = 2;
        while (k < n && std::isxdigit(static_cast<unsigned char>(t[k]))) ++k;
        if (k == n) return ScriptTextForm::kQuoted;
    }
    return ScriptTextForm::kWord;
}

inline bool IsPlainPiece(const char* t, size_t n, bool capitals) {
    return ClassifyPlainPiece(t, n, capitals) != ScriptTextForm::kQuoted;
}

// Plain pieces joined by "&" (values) or "&&" (ranges); names are one plain piece, as written
// by the callers, capitals included. A plain text is ASCII without NUL.
inline bool IsPlainScriptText(const std::string& t, bool lists) {
    if (!lists) return IsPlainPiece(t.data(), t.size(), true);
    const char* const text = t.data();
    const size_t size = t.size();
    size_t begin = 0;
    bool afterRange = false;
    while (true) {
        const void* found = std::memchr(text + begin, '&', size - begin);
        const size_t end = found ? static_cast<size_t>(static_cast<const char*>(found) - text) : size;
        if (begin == end) {
            // Only the middle of "&&" may be empty.
            if (afterRange || begin == 0 || !found) return false;
            afterRange = true;
        } else {
            if (!IsPlainPiece(text + begin, end - begin, false)) return false;
            afterRange = false;
        }
        if (!found) return true;
        begin = end + 1;
    }
}

// The length of `name`. `word` is true when the name is a word the writer writes as it is: a
// letter or "_" first, then letters, digits, "_" and "-" (a name IsBareScriptText finds bare:
// a first letter or "_" leaves no room for the number forms).
inline size_t MeasureName(const char* name, bool& word) {
    const unsigned char first = static_cast<unsigned char>(name[0]);
    word = first == '_' || (kPlainTable.cls[first] && !(first >= '0' && first <= '9') && first != '-');
    size_t length = 0;
    for (; name[length]; ++length) word = word && kPlainTable.cls[static_cast<unsigned char>(name[length])];
    return length;
}

}  // namespace NSXQ_script
