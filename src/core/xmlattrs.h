// Attribute reading for the library's event parsers. Every file is untrusted: a missing
// attribute reads as an empty text or 0, and a value longer than kMaxXmlAttrLen is refused
// so one line of a configuration file cannot swell a table without bound.
#pragma once

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "xqplatform/xqxml.h"

namespace NSXQ_script {

constexpr size_t kMaxXmlAttrLen = 4096;

// The attribute's text, or empty when it is absent.
inline std::string XmlAttrText(const char** attrs, const char* name) {
    const char* value = NSXQ_util::xmlGetAttrValueStr(attrs, name);
    return value ? std::string(value) : std::string();
}

// The attribute's decimal value; 0 when absent or no number.
inline int XmlAttrInt(const char** attrs, const char* name) { return NSXQ_util::xmlGetAttrValueInt(attrs, name); }

// A decimal number as atoi reads it (leading blanks, a sign, digits up to the first other
// character); 0 for null, no digits, or a value outside [lo, hi].
inline long long ReadDecimal(const char* text, long long lo, long long hi) {
    if (!text) return 0;
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    if (end == text || errno == ERANGE || value < lo || value > hi) return 0;
    return value;
}

// A command code: unsigned 32-bit, also written as its negative int form; 0 when unreadable.
inline unsigned long ReadCmdCode(const char* text) {
    return static_cast<unsigned long>(ReadDecimal(text, INT_MIN, 0xFFFFFFFFLL)) & 0xFFFFFFFFUL;
}

// The name of the first attribute whose value is longer than `limit` bytes, or null.
inline const char* OversizedXmlAttr(const char** attrs, size_t limit = kMaxXmlAttrLen) {
    for (const char** a = attrs; a && a[0] && a[1]; a += 2)
        if (std::strlen(a[1]) > limit) return a[0];
    return nullptr;
}

// The message parsers abort with when OversizedXmlAttr found `attrName` on `element`.
inline std::string OversizedXmlAttrMessage(const char* element, const char* attrName, size_t limit = kMaxXmlAttrLen) {
    return std::string("attribute \"") + attrName + "\" of element \"" + element + "\" is longer than " +
           std::to_string(limit) + " bytes";
}

}  // namespace NSXQ_script
