/*
 * Pins down how XQValue and RWCString behave as value types. A table drives XQValue through its
 * conversions, where canConvert has to agree with what asInt and asString then deliver. Further
 * tests follow the plain mark through copy, move and assignment, and check that AssignText
 * replaces any earlier kind of content while reusing the string's storage. The RWCString tests
 * cover stripping, comparing, lower-casing and editing. Nothing here needs a host or files, so the
 * tests use bare TEST without a fixture.
 */
#include <gtest/gtest.h>

#include <string>

#include "xqplatform/rwcstring.h"
#include "xqplatform/xqvalue.h"

namespace {

// One value with the expected answers of canConvert for String, Int and Double, in that order,
// followed by the results of the conversions.
struct ConvertCase {
    const char* name;
    XQValue value;
    bool text, whole, real;
    int asInt;
    const char* asString;
};

// Text counts as a number only if every byte belongs to it, so trailing letters, a lone sign or a
// leading blank rule that out. 2147483647 is the largest 32-bit int; one more is still real but no
// longer whole. A double such as 1.5 is not whole either.
const ConvertCase kConvertCases[] = {
    {"whole_number", XQValue(42L), true, true, true, 42, "42"},
    {"negative_int", XQValue(-7), true, true, true, -7, "-7"},
    {"double", XQValue(1.5), true, false, true, 1, "1.5"},
    {"decimal_text", XQValue(std::string("123"), false), true, true, true, 123, "123"},
    {"signed_text", XQValue(std::string("-12"), false), true, true, true, -12, "-12"},
    {"int_max_text", XQValue(std::string("2147483647"), false), true, true, true, 2147483647, "2147483647"},
    {"beyond_int_text", XQValue(std::string("2147483648"), false), true, false, true, 0, "2147483648"},
    {"fraction_text", XQValue(std::string("2.5"), false), true, false, true, 0, "2.5"},
    {"word", XQValue(std::string("abc"), false), true, false, false, 0, "abc"},
    {"digits_then_word", XQValue(std::string("12ab"), false), true, false, false, 0, "12ab"},
    {"empty_text", XQValue(std::string(), false), true, false, false, 0, ""},
    {"lone_sign", XQValue(std::string("-"), false), true, false, false, 0, "-"},
    {"blank_padded", XQValue(std::string(" 1"), false), true, false, false, 0, " 1"},
};

TEST(XQValue, ConversionsFollowTheValueForm) {
    for (const auto& c : kConvertCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.canConvert(RWDBValue::String), c.text);
        EXPECT_EQ(c.value.canConvert(RWDBValue::Int), c.whole);
        EXPECT_EQ(c.value.canConvert(RWDBValue::Double), c.real);
        // Rows that are not whole carry a filler in asInt, which is not compared.
        if (c.whole) { EXPECT_EQ(c.value.asInt(), c.asInt); }
        EXPECT_EQ(c.value.asString().std(), c.asString);
        EXPECT_EQ(static_cast<RWCString>(c.value).std(), c.asString);
    }
}

TEST(XQValue, EmptyValueHasNoForm) {
    XQValue empty;
    EXPECT_FALSE(empty.canConvert(RWDBValue::String));
    EXPECT_FALSE(empty.canConvert(RWDBValue::Int));
    EXPECT_EQ(empty.asString().std(), "");
    // A code that differs from the kinds used above gets a plain false too.
    EXPECT_FALSE(empty.canConvert(99));
}

// The mark lives in the room before the storage: a value stays the size it was.
static_assert(sizeof(void*) != 8 || sizeof(XQValue) == 48, "a value of 48 bytes on 64-bit hosts");

// A text marked plain keeps the mark through copies and moves; any change drops it.
TEST(XQValue, PlainMarkGoesWithTheTextAndNoFurther) {
    const XQValue marked(std::string("1&2"), false, XQValue::kMarkedPlain);
    EXPECT_TRUE(marked.markedPlain());
    EXPECT_FALSE(XQValue(std::string("1&2"), false).markedPlain());
    EXPECT_FALSE(XQValue(3).markedPlain());
    const XQValue fromBytes("ab-cd", 2, false, XQValue::kMarkedPlain);  // the first two bytes only
    EXPECT_TRUE(fromBytes.markedPlain());
    EXPECT_EQ(fromBytes.text(), "ab");

    XQValue copy(marked);
    EXPECT_TRUE(copy.markedPlain());
    // Starts as unmarked text, so the mark seen afterwards can only have come with the assignment.
    XQValue assigned(std::string("other"), false);
    assigned = marked;  // text over text
    EXPECT_TRUE(assigned.markedPlain());
    XQValue moved(std::move(copy));
    EXPECT_TRUE(moved.markedPlain());
    EXPECT_FALSE(copy.markedPlain());  // NOLINT(bugprone-use-after-move): a moved-from value is empty

    struct Change {
        const char* name;
        XQValue value;
    };
    const Change changes[] = {
        {"another text", XQValue(std::string("a b"), false)},
        {"a number", XQValue(5)},
        {"a double", XQValue(1.5)},
        {"empty", XQValue()},
    };
    // Each replacement is assigned once by copy and once by move, because the two operators have
    // to drop the mark independently.
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        XQValue value(marked);
        value = c.value;
        EXPECT_FALSE(value.markedPlain());
        XQValue byMove(marked);
        byMove = XQValue(c.value);
        EXPECT_FALSE(byMove.markedPlain());
    }
}

TEST(XQValue, AssignTextOverEveryKindInTheRoomItHas) {
    // One value of each kind: empty, integer, double, marked text, and text too long for a
    // string's inline buffer. AssignText has to end whatever was stored before it.
    const XQValue kinds[] = {XQValue(), XQValue(5), XQValue(1.5),
                             XQValue(std::string("1&2"), false, XQValue::kMarkedPlain),
                             XQValue(std::string(100, 'x'), false)};
    for (const XQValue& kind : kinds) {
        XQValue value(kind);
        value.AssignText("ab-cd", 2);
        EXPECT_EQ(value.type(), RWDBValue::String);
        EXPECT_EQ(value.text(), "ab");
        EXPECT_FALSE(value.markedPlain());
    }
    XQValue longText(std::string(100, 'x'), false);
    // The address shows whether storage is reused. The string has room for 100 characters and the
    // new text has 47, which fits but is still too long for the usual inline buffers, so the
    // comparison is meaningful.
    const char* room = longText.text().data();
    longText.AssignText("a text of more than the string's own small room", 47);
    EXPECT_EQ(longText.text().data(), room);  // no new room for a text that fits
}

TEST(XQValue, FloatOfTextAndNumber) {
    EXPECT_FLOAT_EQ(XQValue(std::string("2.5"), false).asFloat(), 2.5f);
    EXPECT_FLOAT_EQ(XQValue(3).asFloat(), 3.0f);
    // Exponent notation is read as well: 1e3 gives 1000.
    EXPECT_FLOAT_EQ(XQValue(std::string("1e3"), false).asFloat(), 1000.0f);
}

TEST(RWCString, CompareStripAndCase) {
    RWCString s("  MixedCase  ");
    RWCString stripped(s.strip(RWCString::both, ' '));
    EXPECT_EQ(stripped.std(), "MixedCase");
    // Only the named side is cut; the two blanks on the other side stay.
    EXPECT_EQ(RWCString(s.strip(RWCString::leading, ' ')).std(), "MixedCase  ");
    EXPECT_EQ(RWCString(s.strip(RWCString::trailing, ' ')).std(), "  MixedCase");
    EXPECT_EQ(stripped.compareTo("mixedcase", RWCString::ignoreCase), 0);
    EXPECT_NE(stripped.compareTo("mixedcase", RWCString::exact), 0);
    EXPECT_LT(RWCString("a").compareTo("b"), 0);
    stripped.toLower();
    EXPECT_EQ(stripped.std(), "mixedcase");
    // Stripping a text that consists only of the stripped character has to stop at an empty
    // string.
    RWCString all(RWCString("xxx").strip(RWCString::both, 'x'));
    EXPECT_EQ(all.length(), 0u);
}

TEST(RWCString, LowerCasingLeavesNonAsciiBytesAlone) {
    // The literal is split because a hexadecimal escape takes all hex digits that follow: joined,
    // the A and B would become part of the second escape. The two bytes are one UTF-8 letter with
    // a lower-case form, which toLower must not touch.
    RWCString s(
        "\xC3\x84"
        "AB");
    s.toLower();
    EXPECT_EQ(s.std(),
              "\xC3\x84"
              "ab");
}

TEST(RWCString, EditingAndConversion) {
    RWCString s("mid");
    // prepend and append return the string itself, so the calls can be chained.
    s.prepend("<").append(">");
    s += "!";
    EXPECT_EQ(s.std(), "<mid>!");
    std::string plain = s;
    EXPECT_EQ(plain, "<mid>!");
    EXPECT_EQ((RWCString("a") + RWCString("b")).std(), "ab");
    // A null pointer is accepted and gives a null string.
    RWCString fromNull(static_cast<const char*>(nullptr));
    EXPECT_TRUE(fromNull.isNull());
}

}  // namespace
