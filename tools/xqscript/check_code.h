// The SHA-256 check code that seals an NE configuration data script: its last line,
// "// FileCheckCode = " and 64 hexadecimal digits after a line feed, over every byte before
// that line feed (up to a first zero byte, as the sealing digests).
#pragma once

#include <string>

namespace xqscript {

struct CheckCodeState {
    bool present = false;     // the file ends in a check-code line
    bool wellFormed = false;  // ... of 64 small hexadecimal digits
    bool matches = false;     // ... equal to the digest of the content before it
    unsigned long line = 0;   // line of the check code
    std::string stored, computed;
};

// False when the file cannot be read.
bool ReadCheckCode(const std::string& path, CheckCodeState& state);

// The digest of the bytes up to the first zero byte, as 64 small hexadecimal digits.
std::string Sha256Hex(const std::string& bytes);

}  // namespace xqscript
