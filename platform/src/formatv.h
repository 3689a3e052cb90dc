// printf-style formatting into a growing std::string (private to the host layer).
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace NSXQ_util {
namespace detail {

// Formats into a 256-byte stack buffer first and runs a second pass into a string only when the
// text needs 256 bytes or more; a null format or a formatting error gives an empty string.
__attribute__((format(printf, 1, 0))) inline std::string FormatV(const char* format, va_list args) {
    if (!format) return std::string();
    char small[256];
    va_list copy;
    // The first pass uses up its va_list, so `args` is kept for the second.
    va_copy(copy, args);
    int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (needed < 0) return std::string();
    if (static_cast<size_t>(needed) < sizeof small) return std::string(small, static_cast<size_t>(needed));
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(&out[0], out.size(), format, args);
    out.resize(static_cast<size_t>(needed));
    return out;
}

}  // namespace detail
}  // namespace NSXQ_util
