// The MML scanner: longest match, rule order, strings, dropped characters and the scan limit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "mmlscanner.h"
#include "scriptutil/mmlparser.h"

namespace {

using NSXQ_script::TMMLScanner;
using NSXQ_script::TMMLToken;

// One readable word per token: N:<number>, F:<real>, I:<ident>, S:<string text>, & (AND),
// && (TO), = (EQUAL), the character itself, END (end of text), TOOLONG.
std::string Render(const TMMLToken& tok) {
    // Default stream formatting shortens reals, so 1.0 prints as "1" and an infinite value as
    // "inf"; expected texts are written that way.
    std::ostringstream out;
    switch (tok.m_iCode) {
    case NSXQ_script::kTokNumber: out << "N:" << tok.m_iNumber; break;
    case NSXQ_script::kTokFloat: out << "F:" << tok.m_dReal; break;
    case NSXQ_script::kTokIdent: out << "I:" << tok.Text(); break;
    // The text of a string token comes without its quotes or brackets but with its backslashes, so
    // an escaped quote still shows as two characters.
    case NSXQ_script::kTokStr: out << "S:" << tok.Text(); break;
    case NSXQ_script::kTokAnd: out << "&"; break;
    case NSXQ_script::kTokTo: out << "&&"; break;
    case NSXQ_script::kTokEqual: out << "="; break;
    case NSXQ_script::kTokEnd: out << "END"; break;
    case NSXQ_script::kTokTooLong: out << "TOOLONG"; break;
    // For a single-character token the code is the character itself, so a new named token code
    // needs its own case above or it prints as some character.
    default: out << static_cast<char>(tok.m_iCode); break;
    }
    return out.str();
}

// Every token up to the end of the text or a failed scan, that one included.
std::vector<std::string> Scan(const std::string& text) {
    TMMLScanner scanner(text.c_str());
    std::vector<std::string> tokens;
    TMMLToken tok;
    for (;;) {
        const int code = scanner.Next(tok);
        tokens.push_back(Render(tok));
        // Both codes must end the loop: after the end of the text Next keeps giving kTokEnd, and a
        // scan that ran too long yields no token to go on from.
        if (code == NSXQ_script::kTokEnd || code == NSXQ_script::kTokTooLong) return tokens;
    }
}

// One input with the tokens it must give, the closing END or TOOLONG included.
struct ScanCase {
    // Becomes part of the test name, so it must be unique and use only letters, digits and
    // underscores, or GoogleTest rejects it.
    const char* name;
    // Some inputs are split into adjacent literals because a \x escape takes in all hex digits
    // after it: in "\xe4b" the b would become part of the escape.
    std::string input;
    std::vector<std::string> expected;
};
// Cases print as their names, so that test names and failures name the case.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

// The longest match wins: "0x1G" is an identifier of four characters, not the number 0x1 and a G.
// At equal length a number beats an identifier, so "12" is a number, yet "12ab" and "1-2" are
// identifiers. An identifier cannot hold a point, so "1.5x" gives 1.5 and then x. Integers are
// clamped to 64 bits and then cut to the low 32: 2147483648 becomes -2147483648, and twenty nines
// clamp to the largest long, whose low bits read as -1. A bracketed string runs to the last
// unescaped "]" before an unescaped quote, so "[a]b]c" holds "a]b".
const ScanCase kScanCases[] = {
    {"Command", ":cfg-nepara:{neid=1};", {":", "I:cfg-nepara", ":", "{", "I:neid", "=", "N:1", "}", ";", "END"}},
    {"Empty", "", {"END"}},
    {"HexLower", "0x1f", {"N:31", "END"}},
    {"HexUpperDigits", "0xABCDEF", {"N:11259375", "END"}},
    {"HexPrefixAlone", "0x", {"I:0x", "END"}},
    {"HexUpperXIsIdent", "0X1F", {"I:0X1F", "END"}},
    {"HexBadDigitIsIdent", "0x1G", {"I:0x1G", "END"}},
    {"NegativeHexIsIdent", "-0x12", {"I:-0x12", "END"}},
    {"HexThenDot", "0x1f.5", {"N:31", ".", "N:5", "END"}},
    {"LeadingZeros", "007", {"N:7", "END"}},
    {"Negative", "-12", {"N:-12", "END"}},
    {"MinusAloneIsIdent", "-", {"I:-", "END"}},
    {"DoubleMinusIsIdent", "--5", {"I:--5", "END"}},
    {"NegativeFloat", "-1.5", {"F:-1.5", "END"}},
    {"MinusDotFive", "-.5", {"I:-", ".", "N:5", "END"}},
    {"FloatTrailingDot", "1.", {"F:1", "END"}},
    {"FloatNegativeQuarter", "-0.25", {"F:-0.25", "END"}},
    {"TwoDots", "1.2.3", {"F:1.2", ".", "N:3", "END"}},
    {"FloatThenIdent", "1.5x", {"F:1.5", "I:x", "END"}},
    {"FloatNoExponent", "1.5e3", {"F:1.5", "I:e3", "END"}},
    {"DigitsWithHyphenIsIdent", "1-2", {"I:1-2", "END"}},
    {"DigitsThenLettersIsIdent", "12ab", {"I:12ab", "END"}},
    {"NegativeThenLettersIsIdent", "-12a", {"I:-12a", "END"}},
    {"NegativeZero", "-0,", {"N:0", ",", "END"}},
    {"NegativeThenBrace", "-7}", {"N:-7", "}", "END"}},
    {"NegativeThenUnderscoreIsIdent", "-7_", {"I:-7_", "END"}},
    {"NegativeTrailingDot", "-5.", {"F:-5", "END"}},
    {"NegativeFloatThenIdent", "-2.5q", {"F:-2.5", "I:q", "END"}},
    {"NegativeTwoDots", "-1.2.3", {"F:-1.2", ".", "N:3", "END"}},
    {"NegativeEighteenDigits", "-999999999999999999", {"N:1486618625", "END"}},
    {"NegativeNineteenDigits", "-1000000000000000000", {"N:1486618624", "END"}},
    {"IdentChars", "_a-B9_", {"I:_a-B9_", "END"}},
    {"ToWordIsIdent", "TO", {"I:TO", "END"}},
    {"Equal", "a=b", {"I:a", "=", "I:b", "END"}},
    {"OneAmpersand", "&", {"&", "END"}},
    {"TwoAmpersands", "1&&3", {"N:1", "&&", "N:3", "END"}},
    {"ThreeAmpersands", "&&&", {"&&", "&", "END"}},
    {"FourAmpersands", "&&&&", {"&&", "&&", "END"}},
    {"Punctuation", "!#$%'()*+,./:;?@]^{|}~", {"!", "#", "$", "%", "'", "(", ")", "*", "+", ",", ".",  "/",
                                               ":", ";", "?", "@", "]", "^", "{", "|", "}", "~", "END"}},
    {"BlanksTabsLineFeeds", " \t a \n\n\tb  ", {"I:a", "I:b", "END"}},
    {"CarriageReturnSeparates", "a\rb", {"I:a", "I:b", "END"}},
    {"HighByteSeparates",
     "a\xe4"
     "b",
     {"I:a", "I:b", "END"}},
    {"OtherDroppedCharacters",
     "a<b>c`d\\e\x7f"
     "f\x01g\x1fh\x0bi",
     {"I:a", "I:b", "I:c", "I:d", "I:e", "I:f", "I:g", "I:h", "I:i", "END"}},
    {"DroppedEndsNumber",
     "12\x01"
     "3",
     {"N:12", "N:3", "END"}},
    {"QuotedHighByteKept",
     "\"a\xe4"
     "b\"",
     {"S:a\xe4"
      "b",
      "END"}},
    {"QuotedEmpty", "\"\"", {"S:", "END"}},
    {"QuotedEscapedQuote", "\"a\\\"b\"", {"S:a\\\"b", "END"}},
    {"QuotedKeepsSpecials", "\"x y,{}=&;\"", {"S:x y,{}=&;", "END"}},
    {"QuotedSpansLines", "\"a\nb\"", {"S:a\nb", "END"}},
    {"QuotedEscapedLineFeed", "\"a\\\nb\"", {"S:a\\\nb", "END"}},
    {"QuotedEscapedBackslash", "\"a\\\\\"b", {"S:a\\\\", "I:b", "END"}},
    {"QuotedEndsAtFirstQuote", "\"a\"b\"", {"S:a", "I:b", "\"", "END"}},
    {"QuotedUnclosedByEscape", "\"ab\\\"", {"\"", "I:ab", "\"", "END"}},
    {"QuoteAlone", "\"", {"\"", "END"}},
    {"QuoteBackslashAtEnd", "\"a\\", {"\"", "I:a", "END"}},
    {"BracketEmpty", "[]", {"S:", "END"}},
    {"BracketEscapedQuote", "[a\\\"b]", {"S:a\\\"b", "END"}},
    {"BracketStoppedByQuote", "[a\"b]", {"[", "I:a", "\"", "I:b", "]", "END"}},
    {"BracketLongestMatch", "[a]b]c", {"S:a]b", "I:c", "END"}},
    {"BracketAcrossParameters", ":c:{A=[x],B=[y]};", {":", "I:c", ":", "{", "I:A", "=", "S:x],B=[y", "}", ";", "END"}},
    {"BracketEndsBeforeNextQuote", "[a]\"x\"b]", {"S:a", "S:x", "I:b", "]", "END"}},
    {"BracketEscapedClose", "[a\\]b]", {"S:a\\]b", "END"}},
    {"BracketOnlyEscapedClose", "[a\\]", {"[", "I:a", "]", "END"}},
    {"BracketEscapedBackslashThenClose", "[a\\\\]", {"S:a\\\\", "END"}},
    {"BracketAlone", "[", {"[", "END"}},
    {"BracketUnclosed", "[a b", {"[", "I:a", "I:b", "END"}},
    {"BracketSpansLines", "[a\nb]", {"S:a\nb", "END"}},
    {"AtoiLargest", "2147483647", {"N:2147483647", "END"}},
    {"AtoiWrapsPastInt", "2147483648", {"N:-2147483648", "END"}},
    {"AtoiWrapsBelowInt", "-2147483649", {"N:2147483647", "END"}},
    {"AtoiWrapsTwoToThe32", "4294967297", {"N:1", "END"}},
    {"AtoiEighteenDigits", "999999999999999999", {"N:-1486618625", "END"}},
    {"AtoiNineteenDigits", "1000000000000000000", {"N:-1486618624", "END"}},
    {"AtoiLongMaxExactly", "9223372036854775807", {"N:-1", "END"}},
    {"AtoiSaturatesLongFirst", "99999999999999999999", {"N:-1", "END"}},
    {"AtoiSaturatesLongMin", "-99999999999999999999", {"N:0", "END"}},
    {"HexAllOnes", "0xffffffff", {"N:-1", "END"}},
    {"HexLargestInt", "0x7fffffff", {"N:2147483647", "END"}},
    {"HexKeepsLow32Bits", "0x100000001", {"N:1", "END"}},
    {"HexSaturatesUnsignedLong", "0x1ffffffffffffffffff", {"N:-1", "END"}},
};

// Carries no state of its own; each case scans with a fresh scanner inside Scan.
class ScannerCases : public testing::TestWithParam<ScanCase> {};

TEST_P(ScannerCases, Tokens) { EXPECT_EQ(Scan(GetParam().input), GetParam().expected); }

// The last argument replaces the default numbering, so a case runs as
// Scanner/ScannerCases.Tokens/HexLower and can be picked by name with a filter.
INSTANTIATE_TEST_SUITE_P(Scanner, ScannerCases, testing::ValuesIn(kScanCases),
                         [](const testing::TestParamInfo<ScanCase>& param) { return std::string(param.param.name); });

// Offsets count from the start of the text and lengths cover the delimiters: "x" in quotes starts
// at 4 and is 3 long, although its text is one character. The blank at 17 belongs to no token, so
// the end is reported at 18 with length 0.
TEST(Scanner, TokenOffsetsAndLengths) {
    const std::string text = " ab \"x\"[y]1&&0x1f ";
    TMMLScanner scanner(text.c_str());
    TMMLToken tok;
    struct Expected {
        int code;
        size_t offset;
        size_t length;
    };
    const Expected expected[] = {
        {NSXQ_script::kTokIdent, 1, 2},   {NSXQ_script::kTokStr, 4, 3}, {NSXQ_script::kTokStr, 7, 3},
        {NSXQ_script::kTokNumber, 10, 1}, {NSXQ_script::kTokTo, 11, 2}, {NSXQ_script::kTokNumber, 13, 4},
        {NSXQ_script::kTokEnd, 18, 0},
    };
    // One scanner serves all rows, so their order is the order of the tokens in the text and a
    // wrong length would also shift the rows after it.
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.offset);
        EXPECT_EQ(scanner.Next(tok), e.code);
        EXPECT_EQ(tok.m_ulOffset, e.offset);
        EXPECT_EQ(tok.m_ulLength, e.length);
    }
    EXPECT_EQ(scanner.Next(tok), NSXQ_script::kTokEnd);  // stays at the end
}

// The limit counts every character one scan looks at, from the token's first character up to
// the character that ends the match (the zero byte at the end of the text included).
struct LimitCase {
    const char* name;
    std::string input;
    std::vector<std::string> expected;
};

// 65536. Most boundary cases below come in pairs, one that uses exactly this many characters and
// one that needs one more.
const size_t kLimit = NSXQ_script::kMaxTokenLength;

std::vector<LimitCase> LimitCases() {
    // The longest identifier: 65535 letters and the character that ends it make 65536.
    const std::string a1 = std::string(kLimit - 1, 'a');  // 65535
    // The longest quoted string: 65534 letters and two quotes make 65536. The closing quote ends
    // the match, so nothing after it is looked at.
    const std::string a2 = std::string(kLimit - 2, 'a');  // 65534
    // The longest bracketed string at the end of the text: 65533 letters and two brackets make
    // 65535, and the scan also looks at the zero byte, because a later "]" could still lengthen
    // the match.
    const std::string a3 = std::string(kLimit - 3, 'a');  // 65533
    // What counts is the characters looked at, not the length of the token. "[x]" before 70000
    // letters fails because the search for a later "]" runs through them, while a quote right
    // after "[x]" stops that search at once. A run of blanks is one scan and can be too long; line
    // feeds and dropped characters are one scan each, so 70000 of them pass. A negative number of
    // this size clamps to the smallest long, whose low 32 bits are 0, and a fraction this large
    // becomes infinite.
    return {
        {"IdentUpToLimitThenSemicolon", a1 + ";", {"I:" + a1, ";", "END"}},
        {"IdentOneTooLong", std::string(kLimit, 'a') + ";", {"TOOLONG"}},
        {"IdentUpToLimitAtEnd", a1, {"I:" + a1, "END"}},
        {"IdentTooLongAtEnd", std::string(kLimit, 'a'), {"TOOLONG"}},
        {"NumberTooLong", std::string(70000, '7'), {"TOOLONG"}},
        // atoi saturates at the long range, whose low 32 bits are -1
        {"NumberUpToLimitThenComma", std::string(kLimit - 1, '7') + ",", {"N:-1", ",", "END"}},
        {"NumberOneTooLong", std::string(kLimit, '7') + ",", {"TOOLONG"}},
        {"DigitsUpToLimitThenLetter", std::string(kLimit - 1, '7') + "a", {"TOOLONG"}},
        {"FloatFractionTooLong", "1." + std::string(70000, '5'), {"TOOLONG"}},
        {"NegativeUpToLimitThenComma", "-" + std::string(kLimit - 2, '7') + ",", {"N:0", ",", "END"}},
        {"NegativeOneTooLong", "-" + std::string(kLimit - 1, '7') + ",", {"TOOLONG"}},
        {"FractionUpToLimit", std::string(kLimit - 3, '7') + ".5", {"F:inf", "END"}},
        {"FractionOneTooLong", std::string(kLimit - 2, '7') + ".5", {"TOOLONG"}},
        {"AfterEarlierTokens", "a b " + std::string(70000, 'c'), {"I:a", "I:b", "TOOLONG"}},
        {"QuotedUpToLimit", "\"" + a2 + "\"", {"S:" + a2, "END"}},
        {"QuotedOneTooLong", "\"" + a1 + "\"", {"TOOLONG"}},
        {"QuotedUnclosedTooLong", "\"" + std::string(70000, 'a'), {"TOOLONG"}},
        {"BracketedUpToLimitAtEnd", "[" + a3 + "]", {"S:" + a3, "END"}},
        {"BracketedOneTooLongAtEnd", "[" + a2 + "]", {"TOOLONG"}},
        {"BracketedTooLong", "[" + std::string(70000, 'a') + "]", {"TOOLONG"}},
        {"BracketUnclosedTooLong", "[" + std::string(70000, 'a'), {"TOOLONG"}},
        {"BracketLooksToTheQuote", "[x]" + std::string(70000, 'a'), {"TOOLONG"}},
        {"BracketStopsAtQuote", "[x]\"" + std::string(10, 'a') + "\"", {"S:x", "S:aaaaaaaaaa", "END"}},
        {"BlanksUpToLimit", std::string(kLimit - 1, ' ') + "a", {"I:a", "END"}},
        {"BlanksOneTooLong", std::string(kLimit, ' ') + "a", {"TOOLONG"}},
        {"TabsTooLong", std::string(70000, '\t'), {"TOOLONG"}},
        {"LineFeedsAreSeparateScans", std::string(70000, '\n') + "a", {"I:a", "END"}},
        {"DroppedAreSeparateScans", std::string(70000, '\r') + "a", {"I:a", "END"}},
    };
}

TEST(Scanner, LimitOfOneScan) {
    for (const LimitCase& c : LimitCases()) {
        // All rows run inside one test, so the trace is what names the failing row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Scan(c.input), c.expected);
    }
}

// Strings of every length up to 48 bytes, with an escape at every place, and strings the text
// ends in: each ends at its own closing quote, or stands for itself when it has none.
TEST(Scanner, StringsEndWhereverTheirStopFalls) {
    for (size_t n = 0; n <= 48; ++n) {
        const std::string plain(n, 'a');
        // Each length is tried with the text ending right at the closing quote and with more
        // tokens behind it, so a stop that is missed or found late shows up in the tokens that
        // follow.
        std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
            {"\"" + plain + "\"", {"S:" + plain, "END"}},
            {"\"" + plain + "\";x", {"S:" + plain, ";", "I:x", "END"}},
        };
        // Without a closing quote the opening one is a token by itself and the letters are scanned
        // again as an identifier. For n = 0 there would be no identifier to expect.
        if (n > 0) cases.push_back({"\"" + plain, {"\"", "I:" + plain, "END"}});
        // k runs up to n inclusive, which also puts the escape directly before the closing quote:
        // for n = 2 the texts are \"aa, a\"a and aa\", each inside quotes.
        for (size_t k = 0; k <= n; ++k) {
            const std::string escaped = plain.substr(0, k) + "\\\"" + plain.substr(k);
            cases.push_back({"\"" + escaped + "\"", {"S:" + escaped, "END"}});
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(c.first);
            EXPECT_EQ(Scan(c.first), c.second);
        }
    }
}

TEST(Scanner, TooLongReportsWhereTheScanStarted) {
    const std::string text = "ab [" + std::string(70000, 'x');
    TMMLScanner scanner(text.c_str());
    TMMLToken tok;
    ASSERT_EQ(scanner.Next(tok), NSXQ_script::kTokIdent);
    ASSERT_EQ(scanner.Next(tok), NSXQ_script::kTokTooLong);
    // Offset 3 is the bracket, where the failed scan began, not the place some 65536 characters
    // further on where it gave up.
    EXPECT_EQ(tok.m_ulOffset, 3u);
}

// A fraction's value is the double strtod gives for its text, to the bit, short or long:
// around the fifteen digits the exact division takes, with signs, leading zeros and no
// digits after the point.
TEST(Scanner, FractionsHaveTheValueStrtodGives) {
    // Picked for the edges: "-0.0" differs from "0.0" only in its sign bit, 123456789012345 has
    // exactly fifteen digits, and 9007199254740993 is 2 to the 53rd plus 1, which no double holds
    // exactly and which therefore has to be rounded.
    std::vector<std::string> texts = {"0.0",
                                      "-0.0",
                                      "5.",
                                      "-5.",
                                      "0.1",
                                      "0.3",
                                      "1.5",
                                      "000001.25",
                                      "123456789012345.",
                                      "12345678901234.5",
                                      "1.23456789012345",
                                      "0.000000000000001",
                                      "9007199254740993.0",
                                      "1234567890123456.7",
                                      "0.1234567890123456789"};
    unsigned long long state = 12345;  // a fixed sequence of digit strings
    // Unsigned overflow wraps by definition, so the sequence is the same on each run and platform.
    // The shift keeps the high bits, since the low bits of such a generator repeat after few
    // steps.
    auto next = [&state] { return (state = state * 6364136223846793005ULL + 1442695040888963407ULL) >> 33; };
    for (int n = 0; n < 2000; ++n) {
        std::string text = next() % 4 == 0 ? "-" : "";
        // One to twelve digits before the point and none to eleven after it, so the total of 1 to
        // 23 falls on both sides of fifteen. At least one leading digit is needed, because ".5"
        // scans as a point and a number.
        const size_t whole = 1 + next() % 12, decimals = next() % 12;
        for (size_t i = 0; i < whole; ++i) text += static_cast<char>('0' + next() % 10);
        text += '.';
        for (size_t i = 0; i < decimals; ++i) text += static_cast<char>('0' + next() % 10);
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        TMMLScanner scanner(text.c_str());
        TMMLToken tok;
        // Has to stop this test on failure, as m_dReal is worth comparing only for a float token.
        ASSERT_EQ(scanner.Next(tok), NSXQ_script::kTokFloat);
        const double expected = std::strtod(text.c_str(), nullptr);
        // Comparing bytes rather than using == tells -0.0 from 0.0 and accepts no rounding
        // difference in the last bit.
        EXPECT_EQ(std::memcmp(&tok.m_dReal, &expected, sizeof expected), 0) << tok.m_dReal << " vs " << expected;
    }
}

}  // namespace
