// Recognising well-formed UTF-8 and ASCII: where a run ends, however long the ASCII around it.
#include <gtest/gtest.h>

#include <string>

#include "fileimpl_encoding.h"
#include "utf8check.h"

using namespace NSXQ_script;

namespace {

// Counts bytes, not characters. The size is passed along, so the string's own length sets the end
// and a sequence cut there can be tested.
size_t ValidLength(const std::string& s) {
    return Utf8ValidLength(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

TEST(Utf8Check, WellFormedLengthStopsAtTheFirstBadSequence) {
    struct Case {
        const char* name;
        std::string text;
        // Bytes before the first sequence that is malformed or incomplete: two, three and four
        // byte characters give 2 + 3 + 4 = 9, while "xy" and a cut character give 2.
        size_t valid;
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"ascii", "abc", 3},
        {"two, three and four bytes", "\xC3\xA9\xE4\xBD\xA0\xF0\x9F\x98\x80", 9},
        {"overlong two bytes", "a\xC0\xAF", 1},
        {"overlong three bytes", "a\xE0\x80\xAF", 1},
        {"surrogate", "ab\xED\xA0\x80", 2},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"lone continuation", "x\x80y", 1},
        {"cut short at the end", "xy\xE4\xBD", 2},
        {"lead byte then ascii", "\xE4z\xBD", 0},
        {"high byte never a lead", "\xFF", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ValidLength(c.text), c.valid);
    }
}

// ASCII is taken several bytes at a time: a bad byte or a character after any length of it,
// at any offset, is still found where it stands.
TEST(Utf8Check, AsciiRunsOfEveryLengthEndWhereTheyEnd) {
    // Shifts where the ASCII run starts: after the two-byte character it begins at offset 2, 3 or
    // 4.
    for (size_t before = 0; before < 3; ++before) {
        for (size_t run = 0; run <= 40; ++run) {
            SCOPED_TRACE(testing::Message() << before << " characters, " << run << " ASCII bytes");
            const std::string head = std::string(before, 'x') + "\xC3\xA9" + std::string(run, 'a');
            // With before = 1 and run = 5, head is 1 + 2 + 5 = 8 bytes, and the ASCII after the
            // bad byte must not count.
            EXPECT_EQ(ValidLength(head + "\xFF" + std::string(9, 'b')), head.size());
            // A whole character does not end the count: the same numbers give 8 + 3 + 5 = 16.
            EXPECT_EQ(ValidLength(head + "\xE4\xBD\xA0" + std::string(run, 'c')), head.size() + 3 + run);
            EXPECT_EQ(ValidLength(head + "\xE4\xBD"), head.size());
            const std::string ascii = std::string(run, 'a');
            // The length covers both runs and the byte between them: run = 5 passes 11 bytes and
            // expects 5, run = 0 expects 0.
            EXPECT_EQ(AsciiPrefixLength((ascii + "\x80" + ascii).data(), 2 * run + 1), run);
        }
    }
}

TEST(Utf8Check, SameInUtf8ByEncoding) {
    struct Case {
        const char* name;
        std::string text;
        const char* encoding;
        // True needs either pure ASCII or well-formed bytes declared as UTF-8; the same
        // well-formed bytes declared as GBK give false.
        bool same;
    };
    const Case cases[] = {
        {"ascii in GBK", "plain", kScriptEncodingGBK, true},
        {"UTF-8 in UTF-8", "\xE4\xBD\xA0" + std::string(20, 'a'), kScriptEncodingUTF8, true},
        {"UTF-8 in GBK", "\xE4\xBD\xA0" + std::string(20, 'a'), kScriptEncodingGBK, false},
        {"a stray byte in UTF-8", std::string(20, 'a') + "\xFF", kScriptEncodingUTF8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SameInUtf8(c.text.data(), c.text.size(), c.encoding), c.same);
    }
}

}  // namespace
