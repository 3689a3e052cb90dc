// Edit distances in characters and the nearest candidates, for "did you mean" messages and the
// language server's fixes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "name_distance.h"

namespace {

using xqscript::CharacterCount;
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

// The characters a fix's bound of edits is taken from, counted as the distance counts them.
TEST(NameDistance, CharacterCountAsTheDistanceCounts) {
    const struct {
        const char* word;
        size_t characters;
    } cases[] = {
        {"", 0},
        {"cfg-board", 9},
        {"\xE5\x8C\x97\xE4\xBA\xAC", 2},  // two CJK characters
        {"\xF0\x9F\x98\x80x", 2},         // one outside the BMP, then an ASCII letter
        {"\xE5\x8C", 2},                  // cut short: each byte alone
        {"\x80\xFF", 2},                  // bytes that start no character
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CharacterCount(c.word), c.characters) << c.word;
        EXPECT_EQ(CharacterCount(c.word), EditDistance(c.word, "")) << c.word;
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
    EXPECT_TRUE(NearestWords("lockd", texts, 10, 0).empty());
    // A nearer one after the list is full still gets in; of a tie, the earlier stays.
    const auto two = NearestWords("lock", {"shutdown", "unlock", "block", "lock2", "lock", "lock"}, 10, 2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].word, "lock");
    EXPECT_EQ(two[0].edits, 0u);
    EXPECT_EQ(two[1].word, "block");
}

// Words of whole characters (ASCII, a CJK character, one outside the BMP), up to 70 long so
// that both the one-word and the longer path are taken, against the plain table.
TEST(NameDistance, AgreesWithThePlainTable) {
    const char* const alphabet[] = {"a", "b", "c", "-", "\xE5\x8C\x97", "\xF0\x9F\x98\x80"};
    std::mt19937 random(7);
    auto make = [&](std::vector<int>& pieces) {
        pieces.resize(random() % 71);
        std::string word;
        for (int& p : pieces) word += alphabet[p = static_cast<int>(random() % 6)];
        return word;
    };
    for (int round = 0; round < 400; ++round) {
        std::vector<int> x, y;
        const std::string a = make(x), b = make(y);
        std::vector<size_t> row(y.size() + 1);
        for (size_t j = 0; j <= y.size(); ++j) row[j] = j;
        for (size_t i = 1; i <= x.size(); ++i) {
            size_t diagonal = row[0];
            row[0] = i;
            for (size_t j = 1; j <= y.size(); ++j) {
                const size_t above = row[j];
                row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
                diagonal = above;
            }
        }
        const size_t want = row[y.size()];
        ASSERT_EQ(EditDistance(a, b), want) << a << " / " << b;
        for (size_t bound : {want, want == 0 ? 0 : want - 1}) {
            const auto near = NearestWords(a, {b}, bound, 1);
            ASSERT_EQ(near.size(), want <= bound ? 1u : 0u) << a << " / " << b << " within " << bound;
            if (!near.empty()) { ASSERT_EQ(near[0].edits, want); }
        }
    }
}

}  // namespace
