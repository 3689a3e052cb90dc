// The scanner's per-token path, included by mmlscanner.h. It lives in a header so that the
// parser compiles it into every place that asks for a token: each copy of the class switch
// then learns what usually follows at its own place (an "=" after a name, a value after it),
// where one shared copy mixes them all. The byte tables are shared by the scanner's unit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace NSXQ_script {
namespace scanner_detail {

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

inline constexpr std::array<unsigned char, 256> kClasses = MakeClasses();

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

inline constexpr std::array<unsigned char, 256> kWordFlags = MakeWordFlags();

inline unsigned char WordFlagsOf(char c) { return kWordFlags[static_cast<unsigned char>(c)]; }
inline bool IsDigit(char c) { return (WordFlagsOf(c) & kWordDigit) != 0; }

// Two's-complement reinterpretation without relying on implementation-defined conversion.
inline int32_t ToInt32(uint32_t u) {
    return u <= 0x7fffffffu ? static_cast<int32_t>(u) : -static_cast<int32_t>(~u) - 1;
}

// What strtol gives for `length` bytes of an optional minus and decimal digits (saturating at
// the long range), narrowed to 32 bits as atoi does.
int32_t DecimalAsAtoi(const char* p, size_t length);

}  // namespace scanner_detail

inline int TMMLScanner::Token(TMMLToken& tok, int code, size_t pos, size_t length) {
    tok.m_iCode = code;
    tok.m_ulOffset = pos;
    tok.m_ulLength = length;
    m_ulPos = pos + length;
    return code;
}

inline int TMMLScanner::Single(TMMLToken& tok, int code, size_t length) { return Token(tok, code, m_ulPos, length); }

inline int TMMLScanner::Next(TMMLToken& tok) {
    using namespace scanner_detail;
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
inline int TMMLScanner::ScanWord(TMMLToken& tok, size_t pos) {
    using namespace scanner_detail;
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

}  // namespace NSXQ_script
