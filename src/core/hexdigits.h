// Bytes as two lower-case hexadecimal digits, as check codes and escaped message bytes show them.
#pragma once

#include <string>

namespace NSXQ_script {

inline void AppendHexByte(std::string& out, unsigned char byte) {
    static constexpr char kHexDigits[] = "0123456789abcdef";
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}

}  // namespace NSXQ_script
