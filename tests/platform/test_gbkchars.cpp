#include <gtest/gtest.h>

#include <iconv.h>
#include <string>

#include "gbkchars.h"
#include "xqplatform/xqcodeset.h"

using NSXQ_util::detail::GbkToUtf8ByTable;

namespace {

// What iconv itself makes of `in`, GBK to UTF-8; false when it refuses the text.
bool ByIconv(const std::string& in, std::string& out) {
    const iconv_t cd = ::iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string room(in.size() * 2 + 16, '\0');
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outPtr = &room[0];
    size_t outLeft = room.size();
    const bool ok = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
    ::iconv_close(cd);
    if (ok) out.assign(room.data(), room.size() - outLeft);
    return ok;
}

std::string Byte(unsigned b) { return std::string(1, static_cast<char>(b)); }

// Every lead byte with every byte after it, between ASCII: the table gives iconv's answer for
// each pair iconv converts, and leaves none of them to iconv; what iconv refuses, the table
// refuses too.
TEST(GbkChars, EveryPairAsIconvGivesIt) {
    std::string room;
    int converted = 0;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0; trail < 256; ++trail) {
            const std::string in = "a" + Byte(lead) + Byte(trail) + "b";
            std::string expected;
            const bool iconvTakes = ByIconv(in, expected);
            std::string out = "keep";
            const bool tableTakes = GbkToUtf8ByTable(in, room, out);
            ASSERT_EQ(tableTakes, iconvTakes) << std::hex << lead << " " << trail;
            if (tableTakes) {
                ASSERT_EQ(out, expected) << std::hex << lead << " " << trail;
                ++converted;
            } else {
                ASSERT_EQ(out, "keep");
            }
        }
    }
    EXPECT_GT(converted, 20000);  // GBK has some 21 000 two-byte characters
}

// Texts the table leaves to iconv, and texts it converts whole.
TEST(GbkChars, TextsTheTableTakesOrLeaves) {
    struct Case {
        const char* name;
        std::string in;
        bool taken;
        std::string out;
    };
    const Case cases[] = {
        {"empty", "", true, ""},
        {"ascii", "abc;{}\\\"", true, "abc;{}\\\""},
        {"chinese between ascii",
         "a\xD6\xD0"
         "b\xCE\xC4",
         true,
         "a\xE4\xB8\xAD"
         "b\xE6\x96\x87"},
        {"trail byte in ascii range", "\x81\x40", true, "\xE4\xB8\x82"},
        {"trail byte is a backslash", "\x81\x5C", true, "\xE4\xB9\x97"},
        {"lead byte at the end", "ab\xD6", false, "keep"},
        {"0x80 alone",
         "a\x80"
         "b",
         false, "keep"},
        {"0xFF alone",
         "a\xFF"
         "b",
         false, "keep"},
        {"pair iconv refuses", "\x81\x7F", false, "keep"},
    };
    std::string room;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "keep";
        EXPECT_EQ(GbkToUtf8ByTable(c.in, room, out), c.taken);
        EXPECT_EQ(out, c.out);
        // The host's conversion gives iconv's answer either way.
        std::string expected, converted = "keep";
        const bool iconvTakes = ByIconv(c.in, expected);
        EXPECT_EQ(OrbGlobalUtils::OrbCodeSetConvert("GBK", "UTF-8", c.in, converted) == 0, iconvTakes);
        EXPECT_EQ(converted, iconvTakes ? expected : std::string("keep"));
    }
}

}  // namespace
