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

// ASCII is the same in every encoding a script file may have.
inline bool IsAscii(const char* text, size_t length) {
    // Eight bytes at a time: one high bit anywhere is enough.
    for (; length >= 8; text += 8, length -= 8) {
        uint64_t word;
        std::memcpy(&word, text, 8);
        if (word & 0x8080808080808080ull) return false;
    }
    for (; length > 0; ++text, --length)
        if (static_cast<unsigned char>(*text) >= 0x80) return false;
    return true;
}

inline bool IsAscii(const std::string& text) { return IsAscii(text.data(), text.size()); }

}  // namespace NSXQ_script
