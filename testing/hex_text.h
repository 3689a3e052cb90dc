// Checks on the hexadecimal texts the password and digest operations give.
#pragma once

#include <string>

namespace xqtest {

// True for a non-empty text of the digits 0-9 and A-F only.
inline bool IsUpperHex(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

}  // namespace xqtest
