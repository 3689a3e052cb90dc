// The MML command scanner: cuts one command text into tokens for the parser.
//
// A deterministic longest-match scanner. At each position it takes the longest prefix that
// one of its rules matches; on a tie the earlier rule wins:
//   1 NUMBER    [-]digits                       value as atoi
//   2 MMLFLOAT  [-]digits "." digits*            value as atof
//   3 NUMBER    "0x" hexdigits (lower-case x)    value as sscanf "%x" into 32 bits
//   4 IDENT     [A-Za-z0-9_-]+
//   5 STR       "..." or [...]; a backslash takes the next character (both stay in the
//               text); the bracketed form runs to the last "]" before the next untaken
//               double quote or the end of the text
//   6-8         "=" EQUAL, "&" AND, "&&" TO
//   9-10        blanks, tabs and line feeds separate tokens
//   11          ! # $ % ' ( ) * + , . / : ; ? @ [ ] ^ { | } ~ and the double quote stand
//               for themselves
// Every other byte (control characters, < > ` \, DEL, 0x80-0xFF) ends the token before it
// and is dropped. The scanner never changes letter case and interprets no escapes.
//
// Limit: one scan may look at kMaxScanLength characters, counted from the first character of
// the token up to the last character examined, including the character that ends the match
// (for a string that ends nowhere, the zero byte). The next one makes the scan fail with
// kTokTooLong.
//
// A scanner works on a text it does not own and keeps all its state in itself, so any number
// of threads may scan different texts at once. It allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace NSXQ_script {

// The characters one scan may examine; the parser publishes the same number as kMaxTokenLength.
constexpr size_t kMaxScanLength = 65536;

// Token codes; a single-character token is the character's own code (1 to 127).
enum TMMLTokenCode : int {
    kTokTooLong = -1,  // the scan examined more than kMaxScanLength characters
    kTokEnd = 0,
    kTokNumber = 297,
    kTokStr = 298,
    kTokFloat = 299,
    kTokIdent = 300,
    kTokAnd = 310,
    kTokTo = 311,
    kTokEqual = 312,
};

struct TMMLToken {
    int m_iCode = kTokEnd;
    size_t m_ulOffset = 0;  // first byte of the token (of the failed scan for kTokTooLong)
    size_t m_ulLength = 0;  // bytes the token covers in the text
    int32_t m_iNumber = 0;  // NUMBER
    double m_dReal = 0.0;   // MMLFLOAT
    // IDENT and STR: the token text, for STR without its first and last character. Points
    // into the scanned text.
    const char* m_pText = nullptr;
    size_t m_ulTextLength = 0;

    std::string Text() const { return std::string(m_pText ? m_pText : "", m_ulTextLength); }
};

class TMMLScanner {
public:
    // REQUIRES: `text` is zero-terminated and outlives the scanner.
    explicit TMMLScanner(const char* text) : m_pText(text) {}
    TMMLScanner(const TMMLScanner&) = delete;
    TMMLScanner& operator=(const TMMLScanner&) = delete;

    // Scans the next token into `tok` and returns its code. After kTokEnd it keeps returning
    // kTokEnd; after kTokTooLong the caller stops.
    // Inline (mmlscanner_inline.h): every place that asks for a token gets its own copy.
    [[gnu::always_inline]] inline int Next(TMMLToken& tok);

    const char* Text() const { return m_pText; }
    size_t Position() const { return m_ulPos; }

private:
    [[gnu::always_inline]] inline int ScanWord(TMMLToken& tok, size_t pos);
    [[gnu::noinline]] int ScanWordOfAnyForm(TMMLToken& tok);
    int ScanQuoted(TMMLToken& tok);
    int ScanBracketed(TMMLToken& tok);
    int Single(TMMLToken& tok, int code, size_t length);
    // The token of `length` bytes at `pos`; the scan goes on after it.
    int Token(TMMLToken& tok, int code, size_t pos, size_t length);
    int TooLong(TMMLToken& tok);

    const char* m_pText;
    size_t m_ulPos = 0;
};

}  // namespace NSXQ_script

#include "mmlscanner_inline.h"
