// The escaping of a parameter text for writing, on a span of bytes, for the writers that build
// their texts in place.
#pragma once

#include <cstddef>
#include <string>

namespace NSXQ_script {

// Appends the `length` bytes at `text` to `out` with a backslash before every backslash and
// double quote; the same bytes ConvertSpecialCharInStr appends.
void AppendEscapedText(std::string& out, const char* text, size_t length);

}  // namespace NSXQ_script
