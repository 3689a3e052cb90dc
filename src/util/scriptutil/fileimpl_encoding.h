// What the script file reader and writer both know of a file's encodings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "scriptutil/tscriptfileimpl.h"

namespace NSXQ_script {

// The encoding tried when a text is not valid in, or cannot be put into, the file's own one;
// "" for UTF-8, which has no second choice.
inline const char* OtherEncoding(const std::string& encoding) {
    if (encoding == kScriptEncodingGBK) return kScriptEncodingISO88591;
    if (encoding == kScriptEncodingISO88591) return kScriptEncodingGBK;
    return "";
}

// The length of the ASCII run at the start of `text`; ASCII is the same in every encoding a
// script file may have.
inline size_t AsciiPrefixLength(const char* text, size_t length) {
    size_t at = 0;
    // Eight bytes at a time: one high bit anywhere ends the run within that word.
    for (; length - at >= 8; at += 8) {
        uint64_t word;
        std::memcpy(&word, text + at, 8);
        if (word & 0x8080808080808080ull) break;
    }
    while (at < length && static_cast<unsigned char>(text[at]) < 0x80) ++at;
    return at;
}

inline bool IsAscii(const char* text, size_t length) { return AsciiPrefixLength(text, length) == length; }

inline bool IsAscii(const std::string& text) { return IsAscii(text.data(), text.size()); }

}  // namespace NSXQ_script
