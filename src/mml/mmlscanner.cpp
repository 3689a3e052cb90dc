#include "mmlscanner.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

namespace NSXQ_script {

using namespace scanner_detail;

// What strtol gives for `length` bytes of an optional minus and decimal digits (saturating at
// the long range), narrowed to 32 bits as atoi does, without the library call per number.
int32_t scanner_detail::DecimalAsAtoi(const char* p, size_t length) {
    const bool negative = p[0] == '-';
    constexpr uint64_t kLimit = static_cast<uint64_t>(1) << 63;  // magnitude of LONG_MIN
    uint64_t magnitude = 0;
    bool over = false;
    size_t i = negative ? 1 : 0;
    // Eighteen digits cannot reach the limit: no check for them.
    for (const size_t safe = i + 18 < length ? i + 18 : length; i < safe; ++i)
        magnitude = magnitude * 10 + static_cast<unsigned>(p[i] - '0');
    for (; i < length; ++i) {
        const unsigned digit = static_cast<unsigned>(p[i] - '0');
        if (!over) {
            if (magnitude > (kLimit - digit) / 10) over = true;
            else magnitude = magnitude * 10 + digit;
        }
    }
    uint64_t bits;
    if (negative) bits = over ? kLimit : (~magnitude + 1);             // LONG_MIN when out of range
    else bits = over || magnitude >= kLimit ? kLimit - 1 : magnitude;  // LONG_MAX when out of range
    return ToInt32(static_cast<uint32_t>(bits));
}

namespace {

// atof of the `length` bytes at `p` alone: atof would read on into an exponent ("1.5e3").
// The bytes are an optional minus, digits, "." and digits. With at most 15 digits in all, the
// digits as a whole number and the power of ten are both exact doubles, and one division
// rounds as strtod does; longer texts go to atof. Apart from the word scan, which then keeps
// a small frame.
[[gnu::noinline]] double FractionValue(const char* p, size_t length) {
    static const double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const size_t sign = p[0] == '-' ? 1 : 0;
    if (length - sign <= 16) {  // 15 digits and the point at most
        unsigned long long whole = 0;
        size_t point = length;
        for (size_t i = sign; i < length; ++i) {
            if (p[i] == '.') point = i;
            else whole = whole * 10 + static_cast<unsigned>(p[i] - '0');
        }
        const size_t decimals = point < length ? length - point - 1 : 0;
        const double value = static_cast<double>(whole) / kPowers[decimals];
        return sign ? -value : value;
    }
    char small[64];
    if (length < sizeof small) {
        std::memcpy(small, p, length);
        small[length] = '\0';
        return std::atof(small);
    }
    return std::atof(std::string(p, length).c_str());
}

}  // namespace

int TMMLScanner::TooLong(TMMLToken& tok) {
    tok.m_iCode = kTokTooLong;
    tok.m_ulOffset = m_ulPos;
    tok.m_ulLength = 0;
    return kTokTooLong;
}

// One pass over the run of word characters, one table lookup a byte, tells which of the
// rules gives the longest match: the flags of the bytes after the optional minus sign and
// after the first two are gathered apart.
int TMMLScanner::ScanWordOfAnyForm(TMMLToken& tok) {
    const char* const p = m_pText + m_ulPos;
    const size_t limit = kMaxScanLength;  // relative index of the first character too many
    const size_t digitsFrom = p[0] == '-' ? 1 : 0;
    unsigned char head = kWordAll;  // flags common to the bytes before index 2, minus sign aside
    unsigned char tail = kWordAll;  // flags common to the bytes from index 2 on
    size_t end = 0;
    for (; end < 2; ++end) {
        const unsigned char f = WordFlagsOf(p[end]);
        if (!(f & kWordChar)) break;
        if (end >= digitsFrom) head &= f;
    }
    if (end == 2) {
        for (; end < limit; ++end) {
            const unsigned char f = WordFlagsOf(p[end]);
            if (!(f & kWordChar)) break;
            tail &= f;
        }
    }
    if (end == limit) return TooLong(tok);
    // Every character after the optional minus is a digit, and there is one at least.
    const bool hasDigits = (head & tail & kWordDigit) != 0 && end > digitsFrom;
    // Every character after "0x" is a hexadecimal digit.
    const bool allHexTail = (tail & kWordHex) != 0;

    if (hasDigits && p[end] == '.') {
        size_t fracEnd = end + 1;
        while (fracEnd < limit && IsDigit(p[fracEnd])) ++fracEnd;
        if (fracEnd == limit) return TooLong(tok);
        tok.m_dReal = FractionValue(p, fracEnd);
        return Single(tok, kTokFloat, fracEnd);
    }
    if (hasDigits) {
        // atoi is strtol narrowed to int; the narrowing is done here without overflow.
        tok.m_iNumber = DecimalAsAtoi(p, end);
        return Single(tok, kTokNumber, end);
    }
    if (p[0] == '0' && p[1] == 'x' && end >= 3 && allHexTail) {
        // "%x" reads an unsigned long (saturating) and stores its low 32 bits.
        tok.m_iNumber = ToInt32(static_cast<uint32_t>(std::strtoul(p, nullptr, 16)));
        return Single(tok, kTokNumber, end);
    }
    tok.m_pText = p;
    tok.m_ulTextLength = end;
    return Single(tok, kTokIdent, end);
}

// The string's contents are skipped over in runs up to the next double quote or backslash
// (or the end of the text); a backslash takes the byte after it.
int TMMLScanner::ScanQuoted(TMMLToken& tok) {
    const char* const p = m_pText + m_ulPos;
    for (size_t i = 1;;) {
        // Runs between escapes are short: a plain loop beats a library call's set-up.
        for (char c; (c = p[i]) != '"' && c != '\\' && c != '\0';) ++i;
        if (i >= kMaxScanLength) return TooLong(tok);
        if (p[i] == '\0') return Single(tok, '"', 1);  // no closing quote: a lone character
        if (p[i] == '"') {
            tok.m_pText = p + 1;
            tok.m_ulTextLength = i - 1;
            return Single(tok, kTokStr, i + 1);
        }
        if (++i >= kMaxScanLength) return TooLong(tok);  // the byte a backslash takes
        if (p[i] == '\0') return Single(tok, '"', 1);
        ++i;
    }
}

// The bracketed form may contain closing brackets, so the longest match ends at the last one
// reachable before an untaken double quote or the end of the text.
int TMMLScanner::ScanBracketed(TMMLToken& tok) {
    const char* const p = m_pText + m_ulPos;
    size_t lastClose = 0;
    bool taken = false;
    for (size_t i = 1;; ++i) {
        if (i == kMaxScanLength) return TooLong(tok);
        const char c = p[i];
        if (c == '\0') break;
        if (taken) {
            taken = false;
        } else if (c == '\\') {
            taken = true;
        } else if (c == '"') {
            break;
        } else if (c == ']') {
            lastClose = i;
        }
    }
    if (lastClose == 0) return Single(tok, '[', 1);
    tok.m_pText = p + 1;
    tok.m_ulTextLength = lastClose - 1;
    return Single(tok, kTokStr, lastClose + 1);
}

}  // namespace NSXQ_script
