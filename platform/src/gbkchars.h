// GBK to UTF-8 without a trip through iconv for every text (private to the host layer).
//
// iconv reads GBK one character at a time, each on its own: a byte up to 0x7F alone, a lead
// byte 0x81-0xFE together with the byte after it. So the UTF-8 form of every two-byte
// character can be asked of iconv once per process and kept, and a text converted from the
// kept answers is exactly what iconv gives for it. A text with a byte the table has no answer
// for (0x80, 0xFF, a lead byte at the end, a pair iconv refuses) is left to iconv, which
// says what becomes of it.
#pragma once

#include <string>

namespace NSXQ_util {
namespace detail {

// True with the UTF-8 form of the GBK text `in` in `out`; false, with `out` unchanged, when
// a character of `in` is not in the table (or the table could not be made). `room` is the
// caller's working storage, grown as needed and left as it is for the next call; it must not
// be `in` or `out`. Any thread.
bool GbkToUtf8ByTable(const std::string& in, std::string& room, std::string& out);

}  // namespace detail
}  // namespace NSXQ_util
