// Edit distances in characters and the nearest candidates, for "did you mean" messages and the
// language server's fixes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "name_distance.h"

namespace {

using xqscript::EditDistance;
using xqscript::NearestWords;

TEST(NameDistance, CountsCharactersNotBytes) {
    struct Case {
        const char* a;
        const char* b;
        size_t edits;
    } cases[] = {
        {"", "", 0},
        {"lockd", "lock", 1},
        {"lockd", "unlock", 3},
        {"cfg-bord", "cfg-board", 1},
        {"\xE5\x8C\x97\xE4\xBA\xAC", "\xE5\x8C\x97", 1},  // two CJK characters, one dropped
        {"\xF0\x9F\x98\x80x", "x", 1},                    // a character outside the BMP
        {"\xE5\x8C", "\xE5\x8C\x97", 2},                  // a character cut short: two bytes against one character
        {"\x80", "\xC2\x80", 1},                          // a lone continuation byte is no U+0080
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EditDistance(c.a, c.b), c.edits) << c.a << " / " << c.b;
        EXPECT_EQ(EditDistance(c.b, c.a), c.edits) << c.b << " / " << c.a;
    }
}

TEST(NameDistance, NearestFirstTiesInOrderEachOnceBounded) {
    const std::vector<std::string> texts = {"shutdown", "unlock", "lock", "unlock", "block"};
    const auto ranked = NearestWords("lockd", texts, 10, 10);
    std::vector<std::string> words;
    for (const auto& r : ranked) words.push_back(r.word);
    EXPECT_EQ(words, (std::vector<std::string>{"lock", "block", "unlock", "shutdown"}));
    EXPECT_EQ(ranked[0].edits, 1u);
    EXPECT_EQ(NearestWords("lockd", texts, 2, 10).size(), 2u);  // lock, block
    EXPECT_EQ(NearestWords("lockd", texts, 10, 1).size(), 1u);
    EXPECT_TRUE(NearestWords("lockd", {}, 10, 10).empty());
}

}  // namespace
