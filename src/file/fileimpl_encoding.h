// What the script file reader and writer both know of a file's encodings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "scriptutil/tscriptfileimpl.h"
#include "utf8check.h"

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
    return AsciiRunLength(reinterpret_cast<const unsigned char*>(text), length);
}

inline bool IsAscii(const char* text, size_t length) { return AsciiPrefixLength(text, length) == length; }

inline bool IsAscii(const std::string& text) { return IsAscii(text.data(), text.size()); }

// True when `text` has the same bytes in UTF-8 and in `encoding`: ASCII, or well-formed UTF-8
// in a UTF-8 file. An ASCII byte is a whole character, so the UTF-8 check starts where the
// ASCII run ends.
inline bool SameInUtf8(const char* text, size_t length, const std::string& encoding) {
    const size_t ascii = AsciiPrefixLength(text, length);
    if (ascii == length) return true;
    return encoding == kScriptEncodingUTF8 &&
           IsUtf8(reinterpret_cast<const unsigned char*>(text) + ascii, length - ascii);
}

}  // namespace NSXQ_script
