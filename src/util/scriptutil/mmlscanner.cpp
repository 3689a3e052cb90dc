#include "mmlscanner.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

namespace NSXQ_script {

namespace {

enum TCharClass : unsigned char {
    kClsDrop = 0,  // matches no rule: separates tokens and vanishes
    kClsEnd,
    kClsBlank,
    kClsNewline,
    kClsWord,   // letters, digits, '-', '_'
    kClsPunct,  // stands for itself
    kClsQuote,
    kClsBracket,
    kClsEqual,
    kClsAmp,
};

constexpr std::array<unsigned char, 256> MakeClasses() {
    std::array<unsigned char, 256> cls{};  // all kClsDrop
    cls[0] = kClsEnd;
    cls[static_cast<unsigned char>(' ')] = kClsBlank;
    cls[static_cast<unsigned char>('\t')] = kClsBlank;
    cls[static_cast<unsigned char>('\n')] = kClsNewline;
    for (size_t c = 'a'; c <= 'z'; ++c) cls[c] = kClsWord;
    for (size_t c = 'A'; c <= 'Z'; ++c) cls[c] = kClsWord;
    for (size_t c = '0'; c <= '9'; ++c) cls[c] = kClsWord;
    cls[static_cast<unsigned char>('-')] = kClsWord;
    cls[static_cast<unsigned char>('_')] = kClsWord;
    for (char c : "!#$%'()*+,./:;?@]^{|}~") {
        if (c != '\0') cls[static_cast<unsigned char>(c)] = kClsPunct;
    }
    cls[static_cast<unsigned char>('"')] = kClsQuote;
    cls[static_cast<unsigned char>('[')] = kClsBracket;
    cls[static_cast<unsigned char>('=')] = kClsEqual;
    cls[static_cast<unsigned char>('&')] = kClsAmp;
    return cls;
}

constexpr std::array<unsigned char, 256> kClasses = MakeClasses();

inline unsigned char ClassOf(char c) { return kClasses[static_cast<unsigned char>(c)]; }

// What a word scan needs to know of a byte, in one lookup.
enum TWordFlag : unsigned char {
    kWordChar = 1,  // letters, digits, '-', '_'
    kWordDigit = 2,
    kWordHex = 4,  // hexadecimal digit
    kWordAll = kWordChar | kWordDigit | kWordHex,
};

constexpr std::array<unsigned char, 256> MakeWordFlags() {
    std::array<unsigned char, 256> flags{};
    for (size_t c = 0; c < flags.size(); ++c) {
        unsigned char f = 0;
        if (kClasses[c] == kClsWord) f |= kWordChar;
        if (c >= '0' && c <= '9') f |= kWordDigit | kWordHex;
        if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) f |= kWordHex;
        flags[c] = f;
    }
    return flags;
}

constexpr std::array<unsigned char, 256> kWordFlags = MakeWordFlags();

inline unsigned char WordFlagsOf(char c) { return kWordFlags[static_cast<unsigned char>(c)]; }
inline bool IsDigit(char c) { return (WordFlagsOf(c) & kWordDigit) != 0; }

// Two's-complement reinterpretation without relying on implementation-defined conversion.
inline int32_t ToInt32(uint32_t u) {
    return u <= 0x7fffffffu ? static_cast<int32_t>(u) : -static_cast<int32_t>(~u) - 1;
}

// What strtol gives for `length` bytes of an optional minus and decimal digits (saturating at
// the long range), narrowed to 32 bits as atoi does, without the library call per number.
int32_t DecimalAsAtoi(const char* p, size_t length) {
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

int TMMLScanner::Token(TMMLToken& tok, int code, size_t pos, size_t length) {
    tok.m_iCode = code;
    tok.m_ulOffset = pos;
    tok.m_ulLength = length;
    m_ulPos = pos + length;
    return code;
}

int TMMLScanner::Single(TMMLToken& tok, int code, size_t length) { return Token(tok, code, m_ulPos, length); }

int TMMLScanner::TooLong(TMMLToken& tok) {
    tok.m_iCode = kTokTooLong;
    tok.m_ulOffset = m_ulPos;
    tok.m_ulLength = 0;
    return kTokTooLong;
}

int TMMLScanner::Next(TMMLToken& tok) {
    tok.m_pText = nullptr;
    tok.m_ulTextLength = 0;
    // The position stays in a local until the token is known: the stores into the token could
    // be taken for stores into the scanner.
    const char* const text = m_pText;
    size_t pos = m_ulPos;
    for (;;) {
        const char c = text[pos];
        switch (ClassOf(c)) {
        case kClsEnd: return Token(tok, kTokEnd, pos, 0);
        case kClsBlank: {
            size_t end = pos + 1;
            const size_t limit = pos + kMaxScanLength;  // index of the first character too many
            while (end < limit && (text[end] == ' ' || text[end] == '\t')) ++end;
            if (end == limit) {
                m_ulPos = pos;
                return TooLong(tok);
            }
            pos = end;
            break;
        }
        case kClsNewline:
        case kClsDrop: ++pos; break;
        case kClsWord: return ScanWord(tok, pos);
        case kClsPunct: return Token(tok, static_cast<unsigned char>(c), pos, 1);
        case kClsQuote: m_ulPos = pos; return ScanQuoted(tok);
        case kClsBracket: m_ulPos = pos; return ScanBracketed(tok);
        case kClsEqual: return Token(tok, kTokEqual, pos, 1);
        case kClsAmp: return text[pos + 1] == '&' ? Token(tok, kTokTo, pos, 2) : Token(tok, kTokAnd, pos, 1);
        }
    }
}

// Rules 1 to 4 start on the same characters. The two shapes most words have are told at once:
// a word that starts with a letter or "_" is a name (no number rule matches it), and decimal
// digits followed by no other word character and no "." are a number. Any other word takes
// the general scan.
int TMMLScanner::ScanWord(TMMLToken& tok, size_t pos) {
    const char* const p = m_pText + pos;
    const size_t limit = kMaxScanLength;  // relative index of the first character too many
    const unsigned char first = WordFlagsOf(p[0]);
    if (!(first & kWordDigit) && p[0] != '-') {
        size_t end = 1;
        while (end < limit && (WordFlagsOf(p[end]) & kWordChar)) ++end;
        if (end < limit) {
            tok.m_pText = p;
            tok.m_ulTextLength = end;
            return Token(tok, kTokIdent, pos, end);
        }
    } else if (first & kWordDigit) {
        // The value is summed as the digits are scanned; beyond eighteen digits atoi's
        // saturation applies, and DecimalAsAtoi gives it.
        uint64_t value = static_cast<unsigned>(p[0] - '0');
        size_t end = 1;
        for (unsigned char c; end < limit && IsDigit(static_cast<char>(c = static_cast<unsigned char>(p[end]))); ++end)
            value = value * 10 + (c - '0');
        if (end < limit && !(WordFlagsOf(p[end]) & kWordChar) && p[end] != '.') {
            tok.m_iNumber = end <= 18 ? ToInt32(static_cast<uint32_t>(value)) : DecimalAsAtoi(p, end);
            return Token(tok, kTokNumber, pos, end);
        }
    }
    m_ulPos = pos;
    return ScanWordOfAnyForm(tok);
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
