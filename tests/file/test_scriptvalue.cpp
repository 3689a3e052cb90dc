// The value rule of writing: every script text it gives reads back as exactly the value it was
// given, and everything else is refused with a reason.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "scriptutil/mmlcmd.h"
#include "scriptutil/mmlparser.h"
#include "scriptutil/scriptvalue.h"

using NSXQ_script::ScriptTextTargetFor;
using NSXQ_script::ScriptValueText;
using NSXQ_script::TScriptTextTarget;

namespace {

// The one value of ":a:{v=TEXT};" as the parser reads it.
XQValue ReadBack(const std::string& text) {
    NSXQ_script::MMLCmdStruct cmd;
    NSXQ_script::MMLParseError error;
    // `text` goes in as it stands, so a text value must bring its own quotes. A failed parse is
    // recorded but not fatal, since gtest's fatal checks cannot be used in a function that returns
    // a value.
    EXPECT_EQ(NSXQ_script::AnalyseOneCommandEx(RWCString(":a:{v=" + text + "};"), cmd, error), 0) << text;
    // A failed parse can leave either list empty; without this guard the indexing below would run
    // past the end.
    if (cmd.paraList.empty() || cmd.paraList[0].paraValues.empty()) return XQValue();
    return cmd.paraList[0].paraValues[0];
}

// The rows stand on both ends of the signed 32-bit range and one step outside each. The casts
// widen the limits before the 1 is added or subtracted; in int that step would overflow.
TEST(ScriptValue, WholeNumbers) {
    const struct {
        long long value;
        const char* text;  // null: refused
    } cases[] = {
        {0, "0"},
        {-7, "-7"},
        {INT32_MAX, "2147483647"},
        {INT32_MIN, "-2147483648"},
        {static_cast<long long>(INT32_MAX) + 1, nullptr},
        {static_cast<long long>(INT32_MIN) - 1, nullptr},
        {1LL << 40, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::string text = "unchanged", reason;
        EXPECT_EQ(ScriptValueText(c.value, text, reason), c.text != nullptr);
        // The predicate has to agree with the writer: 2147483647 is held, 2147483648 is not.
        EXPECT_EQ(NSXQ_script::ScriptHoldsWholeNumber(c.value), c.text != nullptr);
        if (!c.text) {
            EXPECT_EQ(text, "unchanged");
            EXPECT_NE(reason.find("beyond signed 32 bits"), std::string::npos);
            continue;
        }
        EXPECT_EQ(text, c.text);
        const XQValue back = ReadBack(text);
        ASSERT_EQ(back.type(), RWDBValue::Int);
        EXPECT_EQ(back.wholeNumber(), c.value);
    }
}

// No exponent appears in the written form: 1e-10 is spelled out with ten decimals. 3.0 keeps its
// ".0", without which it would read back as a whole number. 123456789.123456789 has more digits
// than a double holds; the 17 digits expected name the same double.
TEST(ScriptValue, FractionsAreTheShortestExactText) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1e-10, "0.0000000001"}, {123456789.123456789, "123456789.12345679"}, {2.5, "2.5"}, {3.0, "3.0"},
        {-0.25, "-0.25"},        {1e20, "100000000000000000000.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text, reason;
        ASSERT_TRUE(ScriptValueText(c.value, text, reason)) << reason;
        EXPECT_EQ(text, c.text);
    }
}

TEST(ScriptValue, EveryFiniteDoubleReadsBackAsItself) {
    // The C++ standard fixes this generator's output, so the constant seed gives the same bit
    // patterns in each run and a failure can be repeated.
    std::mt19937_64 gen(27);
    std::vector<double> values = {std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::max(),
                                  -std::numeric_limits<double>::max(),
                                  0.1,
                                  1.0 / 3.0};
    for (int i = 0; i < 2000; ++i) {
        uint64_t bits = gen();
        double d;
        // Random bits, unlike evenly spread numbers, reach tiny and huge exponents alike. Copying
        // the bytes avoids reading an integer through a double pointer, which is undefined
        // behaviour. A pattern may also be infinity or NaN, which the next step drops.
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d)) values.push_back(d);
    }
    for (double d : values) {
        std::string text, reason;
        ASSERT_TRUE(ScriptValueText(d, text, reason)) << reason;
        const XQValue back = ReadBack(text);
        ASSERT_EQ(back.type(), RWDBValue::Double) << text;
        EXPECT_EQ(back.asDouble(), d) << text;
    }
}

TEST(ScriptValue, NaNAndInfinitiesAreRefused) {
    for (double d : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        std::string text = "unchanged", reason;
        EXPECT_FALSE(ScriptValueText(d, text, reason));
        EXPECT_EQ(text, "unchanged");
        EXPECT_FALSE(reason.empty());
    }
}

// A target joins a script type with an encoding. Type 8 gives one that names no encoding, so ASCII
// passes there and the non-ASCII text is refused.
TEST(ScriptValue, Texts) {
    const TScriptTextTarget utf8 = ScriptTextTargetFor(3, "UTF-8");
    const TScriptTextTarget latin = ScriptTextTargetFor(3, "ISO8859-1");
    const TScriptTextTarget gbk = ScriptTextTargetFor(3, "GBK");
    const TScriptTextTarget untitled = ScriptTextTargetFor(8, "UTF-8");
    // The zero byte row gives its length, as a plain literal would end at the zero. The last row
    // shows that a text of exactly kMaxTokenLength bytes is already too long.
    const struct {
        const char* name;
        std::string text;
        const TScriptTextTarget& target;
        const char* written;  // null: refused
        const char* reason;
    } cases[] = {
        {"plain", "east", utf8, "\"east\"", ""},
        {"escaped", "a\"b\\c", utf8, "\"a\\\"b\\\\c\"", ""},
        {"line_feed_and_tab", "a\nb\tc", utf8, "\"a\nb\tc\"", ""},
        {"utf8", "\xe5\x8c\x97\xe4\xba\xac", utf8, "\"\xe5\x8c\x97\xe4\xba\xac\"", ""},
        {"gbk_holds_it", "\xe5\x8c\x97\xe4\xba\xac", gbk, "\"\xe5\x8c\x97\xe4\xba\xac\"", ""},
        {"ascii_in_a_type_without_title", "east", untitled, "\"east\"", ""},
        {"zero_byte", std::string("a\0b", 3), utf8, nullptr, "zero byte"},
        {"carriage_return", "a\rb", utf8, nullptr, "carriage return"},
        {"no_utf8", "a\xff", utf8, nullptr, "no well-formed UTF-8"},
        {"latin_cannot_hold_it", "\xe5\x8c\x97", latin, nullptr, "ISO8859-1 cannot hold"},
        {"gbk_cannot_hold_it", "\xf0\x9f\x99\x82", gbk, nullptr, "GBK cannot hold"},
        {"non_ascii_in_a_type_without_title", "\xe5\x8c\x97", untitled, nullptr, "names no encoding"},
        {"longer_than_a_token", std::string(NSXQ_script::kMaxTokenLength, 'x'), utf8, nullptr, "longer than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "unchanged", reason;
        EXPECT_EQ(ScriptValueText(c.text, c.target, text, reason), c.written != nullptr) << reason;
        EXPECT_EQ(text, c.written ? c.written : "unchanged");
        // Accepted rows carry an empty reason, which find() meets at position 0, so this check
        // bites for refusals only.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        // Appended after what the buffer holds, which a refusal leaves as it was.
        std::string appended = "kept ", why;
        EXPECT_EQ(AppendScriptValueText(c.text, c.target, appended, why), c.written != nullptr) << why;
        EXPECT_EQ(appended, c.written ? std::string("kept ") + c.written : "kept ");
        // Both functions must give the same words for a refusal; after a success `why` stays
        // empty.
        EXPECT_EQ(why, c.written ? "" : reason);
    }
}

TEST(ScriptValue, RecordValues) {
    XQValue v;
    std::string reason;
    ASSERT_TRUE(NSXQ_script::MakeScriptValue(5LL, v, reason));
    EXPECT_EQ(v.type(), RWDBValue::Int);
    ASSERT_TRUE(NSXQ_script::MakeScriptValue(0.5, v, reason));
    EXPECT_EQ(v.text(), "0.5");
    EXPECT_TRUE(v.markedPlain());
    ASSERT_TRUE(NSXQ_script::MakeScriptValue(std::string("x y"), ScriptTextTargetFor(1, "GBK"), v, reason));
    EXPECT_EQ(v.text(), "\"x y\"");
    // The mark follows the value: the quoted text stored into the same object does not inherit it
    // from the number before.
    EXPECT_FALSE(v.markedPlain());
    // 1LL << 31 is 2147483648, one above the largest whole number accepted.
    EXPECT_FALSE(NSXQ_script::MakeScriptValue(1LL << 31, v, reason));
}

}  // namespace
