// Recognising well-formed UTF-8, so texts that a UTF-8 to UTF-8 conversion would give back
// unchanged can skip the conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace NSXQ_script {

// How far ASCII goes from `s` (at most `n` bytes), eight bytes at a time where it can: one
// high bit ends the run within that word.
inline size_t AsciiRunLength(const unsigned char* s, size_t n) {
    size_t at = 0;
    for (uint64_t word; n - at >= 8; at += 8) {
        std::memcpy(&word, s + at, 8);
        if (word & 0x8080808080808080ull) break;
    }
    while (at < n && s[at] < 0x80) ++at;
    return at;
}

// The length of the well-formed UTF-8 at the start of `s` (n when all of it is): no overlong
// forms, surrogates or code points above U+10FFFF.
inline size_t Utf8ValidLength(const unsigned char* s, size_t n) {
    for (size_t i = 0; i < n;) {
        unsigned char c = s[i];
        if (c < 0x80) {
            i += AsciiRunLength(s + i, n - i);
            continue;
        }
        size_t extra;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return i;
        }
        if (n - i <= extra || s[i + 1] < lo || s[i + 1] > hi) return i;
        for (size_t k = 2; k <= extra; ++k)
            if ((s[i + k] & 0xC0) != 0x80) return i;
        i += extra + 1;
    }
    return n;
}

// Well-formed UTF-8 (Utf8ValidLength).
inline bool IsUtf8(const unsigned char* s, size_t n) { return Utf8ValidLength(s, n) == n; }

inline bool IsUtf8(const std::string& text) {
    return IsUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

}  // namespace NSXQ_script
