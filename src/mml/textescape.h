// The escaping of a parameter text for writing, on a span of bytes, for the writers that build
// their texts in place.
#pragma once

#include <cstddef>
#include <string>

namespace NSXQ_script {

// Appends the `length` bytes at `text` to `out` with a backslash before every backslash and
// double quote; the same bytes ConvertSpecialCharInStr appends.
void AppendEscapedText(std::string& out, const char* text, size_t length);

// The first backslash or double quote from `text` on, or `end`: the bytes before it are
// written as they are, as one run.
inline const char* NextEscapable(const char* text, const char* end) {
    while (text < end && *text != '\\' && *text != '"') ++text;
    return text;
}

}  // namespace NSXQ_script
