/*
 * Feeds ParseSubnet with texts such as "/A,10,20/B,30,40/" and compares the names and places it
 * yields. Maps without coordinates get a random place, so the draws are kept under control:
 * ScriptedRandHost replays chosen numbers, while the last test seeds the ordinary generator and
 * repeats its draws by hand. The host in use is the one installed by XQScopedHost, and it has to
 * outlive that scope.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_host.h"
#include "scriptutil/scriptassist_topo.h"
#include "xqplatform/hostapi.h"
#include "xqplatform/xqhost.h"

using NSXQ_script::ParseSubnet;
using NSXQ_script::SubNetInfo;

namespace {

// Hands out a fixed sequence of random numbers and counts the draws.
class ScriptedRandHost : public xqtest::RecordingHost {
public:
    explicit ScriptedRandHost(std::vector<int> values) : m_vecValues(std::move(values)) {}
    // Starts over when the sequence is used up: with {0, 32767} the third draw is 0 again, so
    // every map sees the same pair. An empty sequence gives 0 and counts no draw.
    int Rand() override { return m_vecValues.empty() ? 0 : m_vecValues[m_uiDraws++ % m_vecValues.size()]; }
    unsigned int Draws() const { return m_uiDraws; }

private:
    std::vector<int> m_vecValues;
    unsigned int m_uiDraws = 0;
};

struct Expected {
    const char* name;
    int x, y;
};

// A failed ASSERT leaves only this helper, which is enough to keep the loop from reading beyond
// the shorter list; the caller carries on with its own checks.
void ExpectEntries(const std::vector<SubNetInfo>& got, const std::vector<Expected>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].name, want[i].name);
        EXPECT_EQ(got[i].x, want[i].x);
        EXPECT_EQ(got[i].y, want[i].y);
    }
}

TEST(ParseSubnet, TakesTextsApart) {
    // Random draws alternate 0 and 32767: a map without coordinates lands at (20, 420)...
    // x from the first draw (0 -> 20), y from the second (32767 -> 420).
    struct Case {
        const char* name;
        std::string text;
        std::vector<Expected> entries;
        unsigned int draws;
    };
    // Two commas make a group one with coordinates, whatever stands between them: "A,," gives 0
    // and 0, while "A,x" has a single comma and gets a random place. Numbers out of range stop at
    // the limits of int; the lowest is written as a subtraction because 2147483648 itself does not
    // fit an int.
    const Case cases[] = {
        {"two maps", "/A,10,20/B,30,40/", {{"A", 10, 20}, {"B", 30, 40}}, 4},
        {"leading slash optional", "A,10,20/B,30,40/", {{"A", 10, 20}, {"B", 30, 40}}, 4},
        {"no closing slash", "/A,10,20", {{"A", 10, 20}}, 2},
        {"first map without coordinates", "A,x/B,1,2/", {{"A", 20, 420}, {"B", 1, 2}}, 4},
        {"signs and blanks", "/A, -5,+7/B,  12abc,9z/", {{"A", -5, 7}, {"B", 12, 9}}, 4},
        {"no digits give 0", "/A,,/B,x,y/", {{"A", 0, 0}, {"B", 0, 0}}, 4},
        {"huge numbers stop at the limits", "/A,99999999999,-99999999999/", {{"A", 2147483647, -2147483647 - 1}}, 2},
        {"third number ignored", "/A,1,2,3/", {{"A", 1, 2}}, 2},
        {"last group without comma", "/A,1,2/B", {{"A", 1, 2}, {"B", 20, 420}}, 4},
        {"last group closed by a slash", "/A,1,2/B/", {{"A", 1, 2}, {"B", 20, 420}}, 4},
        {"a name only", "S1", {{"S1", 20, 420}}, 2},
        {"empty", "", {}, 0},
        {"only a slash", "/", {}, 0},
        {"names keep their bytes", "/\xe5\x8c\x97 Net,3,4/", {{"\xe5\x8c\x97 Net", 3, 4}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRandHost host({0, 32767});
        NSXQ_util::XQScopedHost scope(&host);
        // The stale entry has to disappear in every case, even when the text is empty.
        std::vector<SubNetInfo> out{{1, 1, "stale"}};
        ParseSubnet(c.text, out);
        ExpectEntries(out, c.entries);
        EXPECT_EQ(host.Draws(), c.draws);  // two draws per map, even when its numbers are given
    }
}

TEST(ParseSubnet, RandomPlacesSpanTheirRange) {
    struct Case {
        int r1, r2;
        int x, y;
    };
    // x is 20 + r * 500 / 32767 and y is 20 + r * 400 / 32767, in whole numbers. 16384 gives 20 +
    // 250 = 270 and 8192 gives 20 + 100 = 120. 81 is the largest draw that still leaves y at 20,
    // since 81 * 400 = 32400 is below 32767.
    const Case cases[] = {
        {0, 0, 20, 20},
        {32767, 32767, 520, 420},
        {16384, 8192, 270, 120},
        {1, 81, 20, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r1);
        ScriptedRandHost host({c.r1, c.r2});
        NSXQ_util::XQScopedHost scope(&host);
        std::vector<SubNetInfo> out;
        ParseSubnet("/M,none/", out);
        ExpectEntries(out, {{"M", c.x, c.y}});
    }
}

TEST(ParseSubnet, UsesTheHostsSeededGenerator) {
    xqtest::RecordingHost host;
    NSXQ_util::XQScopedHost scope(&host);
    NSXQ_util::XQSeedRand(12345);
    std::vector<SubNetInfo> first;
    ParseSubnet("/A,x/B/C,?/", first);
    NSXQ_util::XQSeedRand(12345);
    // The elements of a braced list are evaluated from left to right, so r holds the draws in the
    // order the parser makes them: x then y of the first map, then x and y of the second.
    const int r[] = {NSXQ_util::XQRand(), NSXQ_util::XQRand(), NSXQ_util::XQRand(), NSXQ_util::XQRand()};
    NSXQ_util::XQSeedRand(12345);
    std::vector<SubNetInfo> second;
    ParseSubnet("/A,x/B/C,?/", second);
    ASSERT_EQ(first.size(), 2u);  // "B/C" is one name: the group ends at the next comma
    EXPECT_EQ(first[0].name, "A");
    EXPECT_EQ(first[1].name, "B/C");
    EXPECT_EQ(first[0].x, 20 + r[0] * 500 / 32767);
    EXPECT_EQ(first[0].y, 20 + r[1] * 400 / 32767);
    EXPECT_EQ(first[1].x, 20 + r[2] * 500 / 32767);
    EXPECT_EQ(first[1].y, 20 + r[3] * 400 / 32767);
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].x, second[i].x);  // the same seed gives the same places
        EXPECT_EQ(first[i].y, second[i].y);
        EXPECT_GE(first[i].x, 20);
        EXPECT_LE(first[i].x, 520);
        EXPECT_GE(first[i].y, 20);
        EXPECT_LE(first[i].y, 420);
    }
}

}  // namespace
