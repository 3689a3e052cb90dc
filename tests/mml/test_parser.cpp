// The MML command parser: accepted and refused texts, the assembled records (also after a
// refusal), the messages, the bounds against hostile input and positions of errors (parsing
// from several threads: test_parse_threads.cpp).
#include <gtest/gtest.h>

#include "record_dump.h"
#include "recording_host.h"

#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "scriptutil/mmlcmd.h"
#include "scriptutil/mmlparser.h"
#include "xqplatform/xqhost.h"

namespace {

using NSXQ_script::AnalyseOneCommand;
using NSXQ_script::AnalyseOneCommandEx;
using NSXQ_script::MMLCmdStruct;
using NSXQ_script::MMLParaList;
using NSXQ_script::MMLParaStruct;
using NSXQ_script::MMLParseError;

// Compared character by character with what the host received. The first two end in a space before
// the newline, the third does not.
const char kSyntaxError[] = "Script parse error : syntax error \n";
const char kStackOverflow[] = "Script parse error : yacc stack overflow \n";
const char kTooLong[] = "Input string too long, limit 65536\n";

using xqtest::Dump;
using xqtest::DumpList;

// The record is filled for refused texts too, since the parser leaves in it what it had assembled
// before the error.
struct Outcome {
    int rc;
    std::string record;
    std::string output;
};

// The messages the parser sends to the host while it lives.
class Messages {
public:
    std::string Take() { return m_host.TakeMessages(); }

private:
    // Must stay declared before m_scope, which takes its address. Members are destroyed in reverse
    // order, so the scope ends while the host still exists.
    xqtest::RecordingHost m_host;
    NSXQ_util::XQScopedHost m_scope{&m_host};
};

Outcome Parse(const RWCString& text) {
    MMLCmdStruct cmd;
    // A text refused before its command name, such as ":5:{a=1};", must give an empty name. That
    // fails if the parser merely overwrites the name when it finds one.
    cmd.cmdName = "stale";
    cmd.paraList.emplace_back();  // must be gone after the call
    Messages messages;
    const int rc = AnalyseOneCommand(text, cmd);
    // The messages are taken while the scope is still open, as the local objects are destroyed
    // after the result has been built.
    return {rc, Dump(cmd), messages.Take()};
}

struct ParseCase {
    const char* name;
    std::string input;
    int rc;
    std::string record;  // also for refused texts: what was assembled before the error
};
// Cases print as their names, so that test names and failures name the case.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

const ParseCase kParseCases[] = {
    // Accepted texts.
    {"EmptyList", ":cfg-nepara:{};", 0, "cfg-nepara:{}"},
    {"TwoParameters", ":cfg-nepara:{neid=1,device=3};", 0, "cfg-nepara:{\"neid\"=1,\"device\"=3}"},
    {"TextAfterSemicolonIgnored", ":c:{a=1};rest", 0, "c:{\"a\"=1}"},
    {"GarbageAfterSemicolonIgnored", ":c:{a=1}; }}{{ \"", 0, "c:{\"a\"=1}"},
    {"MixedValueList", ":c:{a=1&&3&x&\"s\"&1.5};", 0, "c:{\"a\"=1&2&3&\"x\"&\"s\"&d:1.5}"},
    {"EmptyRange", ":c:{a=5&&1};", 0, "c:{\"a\"=}"},
    {"SingleRange", ":c:{a=3&&3};", 0, "c:{\"a\"=3}"},
    {"NegativeRange", ":c:{a=-2&&1};", 0, "c:{\"a\"=-2&-1&0&1}"},
    {"NumberForms", ":c:{a=0x1f&-3&-1.5&1.&007};", 0, "c:{\"a\"=31&-3&d:-1.5&d:1&7}"},
    {"AtoiWrapInValue", ":c:{a=2147483648};", 0, "c:{\"a\"=-2147483648}"},
    {"TwoGroups", ":c:{a={b=1}&{c=2}};", 0, "c:{\"a\"={\"b\"=1}&{\"c\"=2}}"},
    {"EmptyGroup", ":c:{a={}};", 0, "c:{\"a\"={}}"},
    {"ThreeGroups", ":c:{a={}&{}&{b=1}};", 0, "c:{\"a\"={}&{}&{\"b\"=1}}"},
    {"NestedGroups", ":c:{a={b={c=1},d=2},e=3};", 0, "c:{\"a\"={\"b\"={\"c\"=1},\"d\"=2},\"e\"=3}"},
    {"QuotedNameKept", ":c:{\"x y\"=1};", 0, "c:{\"x y\"=1}"},
    {"BracketedValue", ":c:{a=[p q]};", 0, "c:{\"a\"=\"p q\"}"},
    {"BracketedSwallowsParameters", ":c:{A=[x],B=[y]};", 0, "c:{\"A\"=\"x],B=[y\"}"},
    {"EscapesStayInText", ":c:{a=\"x\\\"y\"};", 0, "c:{\"a\"=\"x\\\"y\"}"},
    {"LeadingComma", ":c:{,a=1};", 0, "c:{\"a\"=1}"},
    {"NameList", ":c:{a&b=1&2};", 0, "c:{\"a\"=1&2,\"b\"=1&2}"},
    {"NameRange", ":c:{1&&3=5};", 0, "c:{1=5,2=5,3=5}"},
    {"MixedNameList", ":c:{a&1&&2&[q]&\"r\"=v};", 0, "c:{\"a\"=\"v\",1=\"v\",2=\"v\",\"q\"=\"v\",\"r\"=\"v\"}"},
    {"NumericName", ":c:{7=x};", 0, "c:{7=\"x\"}"},
    {"EmptyNameRange", ":c:{5&&1=x,b=2};", 0, "c:{\"b\"=2}"},
    {"NameListObjectKeepsFirst", ":c:{a&b={x=1}};", 0, "c:{\"a\"={\"x\"=1}}"},
    {"QuotedNameList", ":c:{\"x\"&y=1};", 0, "c:{\"x\"=1,\"y\"=1}"},
    {"NameThenNameRange", ":c:{a&1&&2=3};", 0, "c:{\"a\"=3,1=3,2=3}"},
    {"QuotedNameObject", ":c:{\"q\"={x=1},r=2};", 0, "c:{\"q\"={\"x\"=1},\"r\"=2}"},
    {"NameListObjectGroups", ":c:{a&b={x=1}&{y=2}};", 0, "c:{\"a\"={\"x\"=1}&{\"y\"=2}}"},
    // With no name left, a brace opens no parameter: its contents land in the enclosing list.
    {"EmptyNameRangeObject", ":c:{5&&1={x=1}};", 0, "c:{\"x\"=1}"},
    {"EmptyNameRangeObjectGroups", ":c:{5&&1={x=1}&{y=2}};", 0, "c:{\"x\"=1&{\"y\"=2}}"},
    {"Separators", " :\tc\n:\r{ a = 1 ,\n\tb = x \xe4 } ; ", 0, "c:{\"a\"=1,\"b\"=\"x\"}"},
    {"CaseKept", ":CfG-X:{Ab=Cd};", 0, "CfG-X:{\"Ab\"=\"Cd\"}"},
    {"LongText", ":c:{s=\"" + std::string(60000, 'z') + "\"};", 0, "c:{\"s\"=\"" + std::string(60000, 'z') + "\"}"},
    // Refused texts.
    {"Empty", "", 1, ":{}"},
    {"NoSemicolon", ":c:{a=1}", 1, "c:{\"a\"=1}"},
    {"NoLeadingColon", "cfg:{a=1};", 1, ":{}"},
    {"NumericCommand", ":5:{a=1};", 1, ":{}"},
    {"QuotedCommand", ":\"c\":{a=1};", 1, ":{}"},
    {"NoBraces", ":c:a=1;", 1, "c:{}"},
    {"CommandOnly", ":c;", 1, "c:{}"},
    {"DoubleColon", ":c::{a=1};", 1, "c:{}"},
    {"MissingSeparator", ":c:{a=1 b=2};", 1, "c:{\"a\"=1}"},
    {"MissingSeparatorAfterText", ":c:{a=x&y b=2};", 1, "c:{\"a\"=\"x\"&\"y\"}"},
    {"NameOnly", ":c:{a};", 1, "c:{}"},
    {"NoValue", ":c:{a=};", 1, "c:{}"},
    {"QuotedNameNoValue", ":c:{x=1,\"q\"=};", 1, "c:{\"x\"=1}"},
    {"NameListNoValue", ":c:{x=1,a&b=};", 1, "c:{\"x\"=1}"},
    {"TrailingComma", ":c:{a=1,};", 1, "c:{\"a\"=1}"},
    {"TwoLeadingCommas", ":c:{,,a=1};", 1, "c:{}"},
    {"DoubleComma", ":c:{a=1,,b=2};", 1, "c:{\"a\"=1}"},
    {"CommaOnly", ":c:{,};", 1, "c:{}"},
    {"ValueThenGroup", ":c:{a=1&{b=2}};", 1, "c:{}"},
    {"GroupThenValue", ":c:{a={b=2}&1};", 1, "c:{\"a\"={\"b\"=2}&{}}"},
    {"GroupThenParameter", ":c:{a={b=1}&x=2};", 1, "c:{\"a\"={\"b\"=1}&{}}"},
    {"OpenGroupAtEnd", ":c:{a={b", 1, "c:{\"a\"={}}"},
    {"UnfinishedSecondParameter", ":c:{a=1,b=2", 1, "c:{\"a\"=1,\"b\"=2}"},
    {"BraceWithoutName", ":c:{{a=1}};", 1, "c:{}"},
    {"TwoLists", ":c:{a=1}{b=2};", 1, "c:{\"a\"=1}"},
    {"TopLevelGroups", ":c:{a=1}&{b=2};", 1, "c:{\"a\"=1}"},
    {"FloatName", ":c:{1.5=1};", 1, "c:{}"},
    {"FloatRange", ":c:{a=1.5&&2};", 1, "c:{\"a\"=d:1.5}"},
    {"RangeToIdent", ":c:{a=1&&x};", 1, "c:{}"},
    {"RangeWithoutEnd", ":c:{a=1&&};", 1, "c:{}"},
    {"DottedName", ":c:{a.b=1};", 1, "c:{}"},
    {"TwoEquals", ":c:{a=b=c};", 1, "c:{\"a\"=\"b\"}"},
    {"DanglingAmpersand", ":c:{a=1&};", 1, "c:{}"},
    // A parameter under way when the text fails is left out, whatever its names.
    {"NameListDanglingAmpersand", ":c:{x=1,a&b=1&2&};", 1, "c:{\"x\"=1}"},
    {"EmptyNameRangeDanglingAmpersand", ":c:{x=1,5&&1=y&};", 1, "c:{\"x\"=1}"},
    {"EmptyName", ":c:{=1};", 1, "c:{}"},
    {"UnclosedQuote", ":c:{a=\"x};", 1, "c:{}"},
    {"TextEndsAtZeroByte", std::string(":c:{a=1}\0;", 10), 1, "c:{\"a\"=1}"},
};

class ParserCases : public testing::TestWithParam<ParseCase> {};

TEST_P(ParserCases, RecordAndMessage) {
    const ParseCase& c = GetParam();
    // The length is passed along because one case holds a zero byte. Built from a plain C string,
    // that text would be cut before the parser saw it.
    const Outcome got = Parse(RWCString(c.input.data(), c.input.size()));
    EXPECT_EQ(got.rc, c.rc);
    EXPECT_EQ(got.record, c.record);
    // Refused rows of the table must all give the syntax message. Texts that are too long or too
    // deeply nested give other messages and have tests of their own.
    EXPECT_EQ(got.output, c.rc == 0 ? std::string() : std::string(kSyntaxError));
}

// The case name becomes part of the test name, so it must be unique in the table and hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Parser, ParserCases, testing::ValuesIn(kParseCases),
                         [](const testing::TestParamInfo<ParseCase>& param) { return std::string(param.param.name); });

TEST(Parser, ValueTypesFollowTheTokens) {
    MMLCmdStruct cmd;
    // The seven values come from six written items: 2&&3 expands to 2 and 3, while the other five
    // give one value apiece.
    ASSERT_EQ(AnalyseOneCommand(":c:{7=1&2&&3&x&\"s\"&[b]&1.5};", cmd), 0);
    ASSERT_EQ(cmd.paraList.size(), 1u);
    const MMLParaStruct& para = cmd.paraList[0];
    EXPECT_EQ(para.paraName.type(), RWDBValue::Int);
    EXPECT_EQ(para.paraName.asInt(), 7);
    const RWDBValue::ValueType expected[] = {RWDBValue::Int,    RWDBValue::Int,    RWDBValue::Int,   RWDBValue::String,
                                             RWDBValue::String, RWDBValue::String, RWDBValue::Double};
    ASSERT_EQ(para.paraValues.size(), 7u);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(para.paraValues[i].type(), expected[i]) << i;
    // The square brackets mark the text but are not part of the value.
    EXPECT_EQ(para.paraValues[5].text(), "b");
    EXPECT_DOUBLE_EQ(para.paraValues[6].asDouble(), 1.5);
    EXPECT_TRUE(para.objectGroups.empty());
}

TEST(Parser, TooLongTokenRefusesOnlyThatText) {
    const Outcome bad = Parse(":c:{a=[" + std::string(70000, 'x') + "]};");
    EXPECT_EQ(bad.rc, 1);
    EXPECT_EQ(bad.output, kTooLong);
    EXPECT_EQ(bad.record, "c:{}");

    // A run of blanks falls under the same length limit as a token, so this text is refused
    // although its value is one digit.
    const Outcome blanks = Parse(":c:{a=1" + std::string(70000, ' ') + "};");
    EXPECT_EQ(blanks.rc, 1);
    EXPECT_EQ(blanks.output, kTooLong);
    EXPECT_EQ(blanks.record, "c:{}");  // the token after the value was never read

    // A refusal for length must leave nothing behind that disturbs the next parse.
    const Outcome next = Parse(":c:{a=1};");
    EXPECT_EQ(next.rc, 0);
    EXPECT_EQ(next.output, "");
    EXPECT_EQ(next.record, "c:{\"a\"=1}");
}

TEST(Parser, NothingAfterTheSemicolonIsScanned) {
    // If scanning went on past the semicolon, the open bracket would start a token longer than
    // 65536 characters and the text would be refused.
    const Outcome got = Parse(":c:{a=1};[" + std::string(70000, 'x'));
    EXPECT_EQ(got.rc, 0);
    EXPECT_EQ(got.output, "");
    EXPECT_EQ(got.record, "c:{\"a\"=1}");
}

// Depth of the innermost group below `list`, following the first parameter down; the walk is
// a loop so that it works at any depth.
size_t ChainDepth(const MMLParaList& list, std::string& innermost) {
    size_t depth = 0;
    const MMLParaList* cur = &list;
    // The walk stops at the first list that is not exactly one parameter with exactly one group.
    // For a whole chain that is the list with z=1, and for a refused one the empty group where
    // parsing stopped.
    while (cur->size() == 1 && cur->front().objectGroups.size() == 1) {
        cur = &cur->front().objectGroups.front();
        ++depth;
    }
    innermost = DumpList(*cur);
    return depth;
}

// Nested(2, "z=1") gives :c:{a={a={z=1}}}; with three braces on either side. The outermost pair is
// the parameter list itself and does not count as a level.
std::string Nested(size_t levels, const std::string& inner) {
    std::string text = ":c:{";
    for (size_t i = 0; i < levels; ++i) text += "a={";
    text += inner;
    text.append(levels, '}');
    return text + "};";
}

TEST(Parser, NestingUpToTheBoundParses) {
    const size_t levels = NSXQ_script::kMaxNestingDepth;
    MMLCmdStruct cmd;
    Messages messages;
    const int rc = AnalyseOneCommand(Nested(levels, "z=1"), cmd);
    // Checked ahead of rc, so that an unexpected refusal shows its message before the assertion
    // ends the test.
    EXPECT_EQ(messages.Take(), "");
    ASSERT_EQ(rc, 0);
    std::string innermost;
    EXPECT_EQ(ChainDepth(cmd.paraList, innermost), levels);
    EXPECT_EQ(innermost, "{\"z\"=1}");
    MMLCmdStruct copy = cmd;  // copying and destroying a record at the bound is safe
    EXPECT_EQ(ChainDepth(copy.paraList, innermost), levels);
}

TEST(Parser, NestingBeyondTheBoundIsStackOverflow) {
    const Outcome got = Parse(Nested(NSXQ_script::kMaxNestingDepth + 1, "z=1"));
    EXPECT_EQ(got.rc, 1);
    EXPECT_EQ(got.output, kStackOverflow);

    MMLParseError error;
    MMLCmdStruct cmd;
    const std::string text = Nested(NSXQ_script::kMaxNestingDepth + 1, "z=1");
    ASSERT_EQ(AnalyseOneCommandEx(text, cmd, error), 1);
    EXPECT_EQ(error.kind, MMLParseError::StackOverflow);
    // The text starts with the four characters :c:{ and a level takes three, a={, with the brace
    // at position 2 within them. With a bound of 2 the third brace would stand at 4 + 6 + 2 = 12.
    EXPECT_EQ(error.offset, 4 + 3 * NSXQ_script::kMaxNestingDepth + 2);  // the brace one level too deep
    std::string innermost;
    // The groups up to the bound stay in the record, and the one that went too deep is not added.
    EXPECT_EQ(ChainDepth(cmd.paraList, innermost), NSXQ_script::kMaxNestingDepth);
}

TEST(Parser, AMillionOpeningBraces) {
    std::string objects = ":c:{";
    for (int i = 0; i < 1000000; ++i) objects += "a={";
    const Outcome deep = Parse(objects);
    EXPECT_EQ(deep.rc, 1);
    EXPECT_EQ(deep.output, kStackOverflow);

    // Braces that open no parameter nest only the grammar, which has no bound but memory.
    std::string unnamed = ":c:{";
    // The range 5&&1 is empty, so there is no name to hang a group on and the record gets no
    // deeper. The nesting bound is therefore not reached, and the parser reads on until the text
    // runs out.
    for (int i = 0; i < 1000000; ++i) unnamed += "5&&1={";
    MMLParseError error;
    MMLCmdStruct cmd;
    EXPECT_EQ(AnalyseOneCommandEx(unnamed, cmd, error), 1);
    EXPECT_EQ(error.kind, MMLParseError::Syntax);
    EXPECT_EQ(error.unexpected, "end of text");
    EXPECT_EQ(error.offset, unnamed.size());
    EXPECT_EQ(Parse(unnamed).output, kSyntaxError);

    // The second brace stands where a parameter should begin, so this is a syntax error and not an
    // overflow.
    const Outcome bare = Parse(":c:" + std::string(1000000, '{'));
    EXPECT_EQ(bare.rc, 1);
    EXPECT_EQ(bare.output, kSyntaxError);
}

TEST(Parser, RangeBounds) {
    struct Case {
        const char* name;
        std::string input;
        int rc;
        size_t params;
        size_t valuesEach;
    };
    // The default bound is 65536 names and values together. The largest range uses it up exactly,
    // as 1 name + 65535 values. 255 names with 256 values apiece need 255 + 65280 = 65535 and
    // pass, but 256 names need 256 + 65536 = 65792 and are refused. The range over all of int has
    // 2 to the power 32 values, a count that does not fit in 32 bits itself.
    const Case cases[] = {
        {"LargestRange", ":c:{a=1&&65535};", 0, 1, 65535},  // the name counts too
        {"OneTooMany", ":c:{a=1&&65536};", 1, 0, 0},
        {"Huge", ":c:{a=1&&2000000000};", 1, 0, 0},
        {"WholeIntRange", ":c:{a=-2147483648&&2147483647};", 1, 0, 0},
        {"HugeNameRange", ":c:{1&&2000000000=1};", 1, 0, 0},
        {"AMillionNames", ":c:{1&&999999=1};", 1, 0, 0},
        {"NamesTimesValuesWithinBound", ":c:{1&&255=1&&256};", 0, 255, 256},  // 255 + 255 * 256
        {"NamesTimesValuesBeyondBound", ":c:{1&&256=1&&256};", 1, 0, 0},
        {"BoundOfInt32", ":c:{a=1&&1};", 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MMLCmdStruct cmd;
        Messages messages;
        const int rc = AnalyseOneCommand(c.input, cmd);
        EXPECT_EQ(messages.Take(), c.rc == 0 ? "" : kSyntaxError);
        EXPECT_EQ(rc, c.rc);
        ASSERT_EQ(cmd.paraList.size(), c.params);
        for (const MMLParaStruct& para : cmd.paraList) ASSERT_EQ(para.paraValues.size(), c.valuesEach);
        if (c.rc == 0) {
            // The accepted ranges of values all start at 1, so the last value equals their count.
            // This catches a range that has the right size but the wrong contents.
            EXPECT_EQ(cmd.paraList.back().paraValues.front().asInt(), 1);
            EXPECT_EQ(cmd.paraList.back().paraValues.back().asInt(), static_cast<int>(c.valuesEach));
        }
    }
}

// A range bound the scanner would truncate (atoi, "%x") is refused, not taken truncated.
TEST(Parser, RangeBoundsBeyond32BitsAreRefused) {
    struct Case {
        const char* name;
        std::string input;
        int rc;
    };
    // Truncation could turn a wrong bound into a plausible range. A single 4294967295 is stored as
    // -1, so 4294967295&&1 taken that way would give the three names -1, 0 and 1. The bounds are
    // judged by value and not by their number of digits, which is why thirteen digits with leading
    // zeros pass.
    const Case cases[] = {
        {"ValueTo4e9", ":c:{slot=1&&4000000000};", 1},
        {"NameFrom2To32Minus1", ":c:{4294967295&&1=1};", 1},
        {"OnePastIntMax", ":c:{a=2147483647&&2147483648};", 1},
        {"OnePastIntMin", ":c:{a=-2147483649&&-2147483648};", 1},
        {"HexPastIntMax", ":c:{a=0x80000000&&1};", 1},
        {"HexNineDigits", ":c:{a=1&&0x100000001};", 1},
        {"IntMaxItself", ":c:{a=2147483647&&2147483647};", 0},
        {"IntMinItself", ":c:{a=-2147483648&&-2147483648};", 0},
        {"HexIntMax", ":c:{a=0x7fffffff&&0x7FFFFFFF};", 0},
        {"LeadingZeros", ":c:{a=0000000000001&&2};", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MMLCmdStruct cmd;
        MMLParseError error;
        EXPECT_EQ(AnalyseOneCommandEx(c.input, cmd, error), c.rc);
        if (c.rc == 1) {
            EXPECT_EQ(error.kind, MMLParseError::Syntax);
            EXPECT_EQ(error.message, "range bound out of the 32-bit range");
            // The tokens are in a valid order and just the number is out of range, so there is no
            // expected token to name.
            EXPECT_EQ(error.expected, "");
            EXPECT_TRUE(cmd.paraList.empty());
        } else {
            ASSERT_EQ(cmd.paraList.size(), 1u);
            EXPECT_FALSE(cmd.paraList[0].paraValues.empty());
        }
    }
    // A single number keeps atoi's truncation: only ranges are refused.
    MMLCmdStruct cmd;
    EXPECT_EQ(AnalyseOneCommand(":c:{a=4294967295};", cmd), 0);
    ASSERT_EQ(cmd.paraList.size(), 1u);
    EXPECT_EQ(cmd.paraList[0].paraValues[0].asInt(), -1);
}

TEST(Parser, CommandValueBoundGivenByTheCaller) {
    MMLCmdStruct cmd;
    MMLParseError error;
    EXPECT_EQ(AnalyseOneCommandEx(":c:{1&&70000=1};", cmd, error), 1);
    EXPECT_EQ(error.message, "more than 65536 names and values");
    // 70000 names with one value apiece make 140000, so a count equal to the given bound is still
    // accepted.
    EXPECT_EQ(AnalyseOneCommandEx(":c:{1&&70000=1};", cmd, error, 140000), 0);
    EXPECT_EQ(cmd.paraList.size(), 70000u);
    // One name and three values already make four, so this is refused before b is reached.
    EXPECT_EQ(AnalyseOneCommandEx(":c:{a=1&2&3,b=4};", cmd, error, 3), 1);
    EXPECT_EQ(error.message, "more than 3 names and values");
    // A name is the one too many: the error stands at it, and the record keeps what came before.
    EXPECT_EQ(AnalyseOneCommandEx(":c:{a=1,b=2};", cmd, error, 2), 1);
    // The b stands at 8, after :c:{ at 0 to 3 and a=1, at 4 to 7.
    EXPECT_EQ(error.offset, 8u);
    ASSERT_EQ(cmd.paraList.size(), 1u);
    EXPECT_EQ(cmd.paraList[0].paraName.asString(), "a");
    // Two names, each with its own two values: six.
    EXPECT_EQ(AnalyseOneCommandEx(":c:{a&b=1&2};", cmd, error, 6), 0);
    EXPECT_EQ(AnalyseOneCommandEx(":c:{a&b=1&2};", cmd, error, 5), 1);
    EXPECT_EQ(AnalyseOneCommandEx(":c:{1&&70000=1};", cmd, error, 0), 1);  // 0: the default bound
}

struct ErrorCase {
    const char* name;
    std::string input;
    MMLParseError::Kind kind;
    // The offset counts from 0 over the whole text, line and column from 1. In the case
    // OnThirdLine the brace is at offset 15 and its line starts at 12, so its column is 15 - 12 +
    // 1 = 4.
    size_t offset;
    unsigned long line;
    unsigned long column;
    std::string unexpected;
    // Empty when the error is not a token in the wrong place, as with a range that is too large.
    // The message then gives the reason in place of the usual pair of unexpected and expected.
    std::string expected;
    std::string message;
};

// The expected tokens depend on what was just read: after a number "&&" is possible, because the
// number may open a range, but after a text it is not. The unexpected token is put in quotes as it
// was written, so a quoted string shows two pairs. Line breaks are shown as escapes to keep the
// message on one line, and a token of 100 characters is cut to 40 with dots after it. A range of
// 2000000000 values breaks a limit on single ranges, reported apart from the bound on names and
// values.
std::vector<ErrorCase> ErrorCases() {
    return {
        {"MissingSeparator", ":c:{a=1 b=2};", MMLParseError::Syntax, 8, 1, 9, "\"b\"", "\"&\", \"&&\", \",\" or \"}\"",
         "unexpected \"b\", expected \"&\", \"&&\", \",\" or \"}\""},
        {"AfterTextValue", ":c:{a=x b=2};", MMLParseError::Syntax, 8, 1, 9, "\"b\"", "\"&\", \",\" or \"}\"",
         "unexpected \"b\", expected \"&\", \",\" or \"}\""},
        {"NoSemicolon", ":c:{a=1}", MMLParseError::Syntax, 8, 1, 9, "end of text", "\";\"",
         "unexpected end of text, expected \";\""},
        {"NoLeadingColon", "cfg:{a=1};", MMLParseError::Syntax, 0, 1, 1, "\"cfg\"", "\":\"",
         "unexpected \"cfg\", expected \":\""},
        {"NumericCommand", ":5:{};", MMLParseError::Syntax, 1, 1, 2, "\"5\"", "command name",
         "unexpected \"5\", expected command name"},
        {"OnThirdLine", ":c:{\n  a=1,\n  b};", MMLParseError::Syntax, 15, 3, 4, "\"}\"", "\"&\" or \"=\"",
         "unexpected \"}\", expected \"&\" or \"=\""},
        {"AfterNumberName", ":c:{1,};", MMLParseError::Syntax, 5, 1, 6, "\",\"", "\"&\", \"&&\" or \"=\"",
         "unexpected \",\", expected \"&\", \"&&\" or \"=\""},
        {"TrailingComma", ":c:{a=1,};", MMLParseError::Syntax, 8, 1, 9, "\"}\"", "parameter name",
         "unexpected \"}\", expected parameter name"},
        {"ValueThenGroup", ":c:{a=1&{b=2}};", MMLParseError::Syntax, 8, 1, 9, "\"{\"", "value",
         "unexpected \"{\", expected value"},
        {"NoValue", ":c:{a=};", MMLParseError::Syntax, 6, 1, 7, "\"}\"", "value or \"{\"",
         "unexpected \"}\", expected value or \"{\""},
        {"StringToken", ":c:{a=1 \"q r\"};", MMLParseError::Syntax, 8, 1, 9, "\"\"q r\"\"",
         "\"&\", \"&&\", \",\" or \"}\"", "unexpected \"\"q r\"\", expected \"&\", \"&&\", \",\" or \"}\""},
        {"TokenOnOneLine", ":c:{a=1 \"x\ny\r\"};", MMLParseError::Syntax, 8, 1, 9, "\"\"x\\ny\\x0d\"\"",
         "\"&\", \"&&\", \",\" or \"}\"", "unexpected \"\"x\\ny\\x0d\"\", expected \"&\", \"&&\", \",\" or \"}\""},
        {"LongTokenCut", ":c:{a=1 " + std::string(100, 'b') + "};", MMLParseError::Syntax, 8, 1, 9,
         "\"" + std::string(40, 'b') + "...\"", "\"&\", \"&&\", \",\" or \"}\"",
         "unexpected \"" + std::string(40, 'b') + "...\", expected \"&\", \"&&\", \",\" or \"}\""},
        {"TooLong", ":c:{a=\n[" + std::string(70000, 'x'), MMLParseError::TokenTooLong, 7, 2, 1, "", "",
         "Input string too long, limit 65536"},
        {"RangeTooLarge", ":c:{\na=1&&2000000000};", MMLParseError::Syntax, 7, 2, 3, "\"1&&2000000000\"", "",
         "range of more than 1000000 values"},
    };
}

TEST(ParserEx, ErrorPositionsAndTexts) {
    for (const ErrorCase& c : ErrorCases()) {
        SCOPED_TRACE(c.name);
        MMLCmdStruct cmd;
        MMLParseError error;
        Messages messages;
        const int rc = AnalyseOneCommandEx(c.input, cmd, error);
        EXPECT_EQ(messages.Take(), "");  // the extended form prints nothing
        EXPECT_EQ(rc, 1);
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_EQ(error.offset, c.offset);
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.column, c.column);
        EXPECT_EQ(error.unexpected, c.unexpected);
        EXPECT_EQ(error.expected, c.expected);
        EXPECT_EQ(error.message, c.message);
    }
}

TEST(ParserEx, AcceptedTextClearsTheError) {
    MMLCmdStruct cmd;
    MMLParseError error;
    // Fills the error and the record first. The second call uses the same objects, so anything
    // left over from this one would show.
    ASSERT_EQ(AnalyseOneCommandEx(":c:{a=1", cmd, error), 1);
    ASSERT_EQ(AnalyseOneCommandEx(":c:{a=1};", cmd, error), 0);
    EXPECT_EQ(error.kind, MMLParseError::None);
    EXPECT_EQ(error.message, "");
    EXPECT_EQ(Dump(cmd), "c:{\"a\"=1}");
}

// The words of a command as an editor points at them: roles, places, depth and parameter.
TEST(ParserItems, NamesAndValuesWithTheirPlaces) {
    using NSXQ_script::MMLExpected;
    using NSXQ_script::MMLTextItem;
    // The items are numbered from 0, the command name being the first, and p gives the number of
    // the item that names the parameter. In the accepted case "b c" is item 4 at offset 10, its
    // length 5 includes the quotes, and the range after it refers back with p4. Where two names
    // share values, as in a&b=on, the second name and the value both point to the first name.
    // Inside a group, names and values point to the name within that group.
    struct Case {
        const char* name;
        const char* text;
        int rc;
        // What could stand where the text stops: a value straight after "=", a parameter name
        // after a comma. A text that ends in a word gives Other.
        MMLExpected next;
        std::string items;  // role letter, offset+length, depth, parameter item, kind letter
    } cases[] = {
        {"accepted", ":c:{a=1&x,\"b c\"=1&&3};", 0, MMLExpected::Nothing,
         "C1+1w N4+1d0p1w V6+1d0p1n V8+1d0p1w N10+5d0p4s V16+4d0p4r"},
        {"numbers", ":c:{a=-1.5&0x1f};", 0, MMLExpected::Nothing, "C1+1w N4+1d0p1w V6+4d0p1f V11+4d0p1n"},
        {"names_share_values", ":c:{a&b=on};", 0, MMLExpected::Nothing, "C1+1w N4+1d0p1w N6+1d0p1w V8+2d0p1w"},
        {"groups", ":c:{r={s=1}&{t=x}};", 0, MMLExpected::Nothing,
         "C1+1w N4+1d0p1w N7+1d1p2w V9+1d1p2n N13+1d1p4w V15+1d1p4w"},
        {"cut_after_equals", ":c:{a=1, st=", 1, MMLExpected::Value, "C1+1w N4+1d0p1w V6+1d0p1n N9+2d0p3w"},
        {"cut_in_a_name", ":c:{a=1, st", 1, MMLExpected::Other, "C1+1w N4+1d0p1w V6+1d0p1n N9+2d0p3w"},
        {"cut_after_comma", ":c:{a=1,", 1, MMLExpected::ParaName, "C1+1w N4+1d0p1w V6+1d0p1n"},
        {"cut_after_colon", ":", 1, MMLExpected::CommandName, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with one item in the list, so that a call that fails to clear it is noticed,
        // above all in the case that expects no items.
        std::vector<MMLTextItem> items{MMLTextItem()};
        MMLParseError error;
        MMLExpected next = MMLExpected::Other;
        // Refused texts too must write nothing to standard output, although the plain parse call
        // reports them.
        testing::internal::CaptureStdout();
        EXPECT_EQ(NSXQ_script::ListCommandItems(c.text, items, error, next), c.rc);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(next, c.next);
        std::ostringstream out;
        for (const auto& item : items) {
            if (out.tellp() > 0) out << ' ';
            // The letter is picked by the numeric value of the role, so reordering the enumerators
            // changes the expected texts. The kind below works the same way, with w for a word, s
            // for a quoted string, n for an integer, f for a number with a fraction and r for a
            // range.
            out << "CNV"[item.role] << item.offset << '+' << item.length;
            // The command name belongs to no parameter, so its depth and parameter item are left
            // out.
            if (item.role != MMLTextItem::CommandName) out << 'd' << item.depth << 'p' << item.paraItem;
            out << "wsnfr"[item.kind];
        }
        EXPECT_EQ(out.str(), c.items);
    }
}

}  // namespace
