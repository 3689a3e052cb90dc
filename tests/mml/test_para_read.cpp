#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scriptutil/mmlcmd.h"
#include "scriptutil/scriptescape.h"
#include "xqplatform/hostapi.h"

using namespace NSXQ_script;

namespace {

XQValue Text(const std::string& s) { return XQValue(s, false); }

MMLParaStruct Para(const std::string& name, std::vector<XQValue> values) {
    MMLParaStruct p;
    p.paraName = Text(name);
    p.paraValues = std::move(values);
    return p;
}

// Restoring uses the current scheme inside these tests' task.
class ParaRead : public testing::Test {
protected:
    void SetUp() override { m_task.Context().SetTaskFlag("Script_Version", "50855936"); }
    NSXQ_util::XQTaskScope m_task;
};

TEST_F(ParaRead, FirstMatchAndErase) {
    TScriptCmd cmd(1);
    cmd.m_paraList = {Para("a", {XQValue(1L)}), Para("a", {XQValue(2L)})};
    int v = 0;
    ASSERT_TRUE(cmd.GetPara("a", v, false));
    EXPECT_EQ(v, 1);
    ASSERT_TRUE(cmd.GetPara("a", v, false));
    EXPECT_EQ(v, 1);
    ASSERT_TRUE(cmd.GetPara("a", v, true));
    EXPECT_EQ(v, 1);
    ASSERT_TRUE(cmd.GetPara("a", v, true));
    EXPECT_EQ(v, 2);
    EXPECT_FALSE(cmd.GetPara("a", v, true));
    EXPECT_FALSE(cmd.GetPara(static_cast<const char*>(nullptr), v, false));
}

TEST_F(ParaRead, FindParaFindsWhatTheByNameReadersRead) {
    TScriptCmd cmd(1);
    MMLParaStruct numeric;
    numeric.paraName = XQValue(12L);
    numeric.paraValues = {XQValue(3L)};
    cmd.m_paraList = {Para("a", {XQValue(1L)}), numeric, Para("a", {XQValue(2L)})};
    EXPECT_EQ(cmd.FindPara("a"), &cmd.m_paraList[0]);
    EXPECT_EQ(cmd.FindPara("12"), &cmd.m_paraList[1]);
    EXPECT_EQ(cmd.FindPara("A"), nullptr);
    EXPECT_EQ(cmd.FindPara(nullptr), nullptr);
    EXPECT_EQ(TScriptCmdRef().FindPara("a"), nullptr);
}

TEST_F(ParaRead, NamesAreCaseSensitive) {
    TScriptCmd cmd(1);
    cmd.m_paraList = {Para("a", {XQValue(1L)})};
    int v = 5;
    EXPECT_FALSE(cmd.GetPara("A", v));
    EXPECT_EQ(v, 5);
}

TEST_F(ParaRead, NumericNamesCompareByTheirText) {
    TScriptCmd cmd(1);
    MMLParaStruct p;
    p.paraName = XQValue(12L);
    p.paraValues = {XQValue(3L)};
    cmd.m_paraList = {p};
    int v = 0;
    ASSERT_TRUE(cmd.GetPara("12", v));
    EXPECT_EQ(v, 3);
}

TEST_F(ParaRead, ValueCountRules) {
    TScriptCmd cmd(1);
    cmd.m_paraList = {Para("a", {XQValue(1L), XQValue(2L)})};
    int single = 0;
    EXPECT_FALSE(cmd.GetPara("a", single, true));  // two values; erased all the same
    EXPECT_EQ(cmd.GetSize(), 0);

    cmd.m_paraList = {Para("a", {XQValue(1L), XQValue(2L)})};
    std::vector<int> list{9};
    ASSERT_TRUE(cmd.GetPara("a", list, 0, false));
    EXPECT_EQ(list, (std::vector<int>{1, 2}));
    std::vector<int> untouched{9};
    EXPECT_FALSE(cmd.GetPara("a", untouched, 3, false));
    EXPECT_EQ(untouched, (std::vector<int>{9}));
}

TEST_F(ParaRead, ListSkipsValuesThatAreNoNumber) {
    TScriptCmd cmd(1);
    cmd.m_paraList = {Para("a", {XQValue(1L), Text("word"), XQValue(2L)})};
    std::vector<int> list;
    ASSERT_TRUE(cmd.GetPara("a", list, 0, false));
    EXPECT_EQ(list, (std::vector<int>{1, 2}));
    ASSERT_TRUE(cmd.GetPara("a", list, 3, false));  // the count applies to the values
    EXPECT_EQ(list, (std::vector<int>{1, 2}));
}

TEST_F(ParaRead, UnsignedReadersAre32Bit) {
    TScriptCmd cmd(1);
    cmd.m_paraList = {Para("a", {XQValue(-1L)}), Para("b", {XQValue(-1L), XQValue(7L)})};
    unsigned long u = 0;
    ASSERT_TRUE(cmd.GetPara("a", u));
    EXPECT_EQ(u, 4294967295ul);
    std::vector<unsigned long> list{5};
    ASSERT_TRUE(cmd.GetPara("b", list, 0));
    EXPECT_EQ(list, (std::vector<unsigned long>{4294967295ul, 7}));
    std::vector<unsigned long> emptied{5};
    EXPECT_FALSE(cmd.GetPara("b", emptied, 3));
    EXPECT_TRUE(emptied.empty());  // emptied even though the call fails
}

TEST_F(ParaRead, ByPositionUnsignedListAppends) {
    TScriptCmd cmd(1);
    cmd.m_paraList = {Para("a", {XQValue(1L), XQValue(2L)})};
    RWCString name;
    std::vector<unsigned long> out;
    ASSERT_TRUE(cmd.GetPara(0u, name, out, 0));
    ASSERT_TRUE(cmd.GetPara(0u, name, out, 0));
    EXPECT_EQ(out, (std::vector<unsigned long>{1, 2, 1, 2}));
    std::vector<unsigned long> byName;
    ASSERT_TRUE(cmd.GetPara("a", byName, 0));
    ASSERT_TRUE(cmd.GetPara("a", byName, 0));
    EXPECT_EQ(byName, (std::vector<unsigned long>{1, 2}));
}

struct TextCase {
    const char* name;
    std::string stored;
    std::string byName;
    std::string byPosition;
};

TEST_F(ParaRead, TextsAreRestoredAndTheDollarRuleAppliesByNameOnly) {
    const TextCase cases[] = {
        {"escaped_quote", "a\\\"b", "a\"b", "a\"b"},
        {"escaped_backslash", "a\\\\b", "a\\b", "a\\b"},
        {"backslash_dollar_end", "ab\\$", "ab", "ab$"},
        {"only_backslash_dollar", "\\$", "", "$"},
        {"dollar_alone", "$", "$", "$"},
        {"plain", "abc", "abc", "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptCmd cmd(1);
        cmd.m_paraList = {Para("t", {Text(c.stored)})};
        RWCString out;
        ASSERT_TRUE(cmd.GetPara("t", out));
        EXPECT_EQ(out.std(), c.byName);
        RWCString given;
        ASSERT_TRUE(cmd.GetTextPara("t", given, 50855936));  // the task's version
        EXPECT_EQ(given.std(), c.byName);
        RWCString name, value;
        ASSERT_TRUE(cmd.GetPara(0u, name, value));
        EXPECT_EQ(name.std(), "t");
        EXPECT_EQ(value.std(), c.byPosition);
    }
}

TEST_F(ParaRead, GetTextParaRestoresByTheVersionGivenNotTheTasks) {
    TScriptCmd cmd(1);
    cmd.m_paraList = {Para("t", {Text("a\\b")}), Para("l", {Text("a\\b"), XQValue(3L)})};
    RWCString out;
    std::vector<RWCString> list;
    ASSERT_TRUE(cmd.GetTextPara("t", out, kDefaultScriptVersion));  // the old scheme keeps it
    EXPECT_EQ(out.std(), "a\\b");
    ASSERT_TRUE(cmd.GetTextPara("l", list, 2, kDefaultScriptVersion));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].std(), "a\\b");
    EXPECT_EQ(list[1].std(), "3");
    ASSERT_TRUE(cmd.GetTextPara("l", list, 0, 50855936));
    EXPECT_EQ(list[0].std(), "ab");
    EXPECT_FALSE(cmd.GetTextPara("l", list, 3, 50855936));
    EXPECT_FALSE(cmd.GetTextPara("l", out, 50855936));  // two values
    EXPECT_FALSE(cmd.GetTextPara("x", out, 50855936));
    EXPECT_FALSE(cmd.GetTextPara(nullptr, out, 50855936));
}

TEST_F(ParaRead, TextListsByNameAndPosition) {
    TScriptCmd cmd(1);
    cmd.m_paraList = {Para("t", {Text("x\\\"y"), XQValue(3L)}), Para("e", {Text("a"), XQValue()})};
    std::vector<RWCString> out;
    ASSERT_TRUE(cmd.GetPara("t", out, 2));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].std(), "x\"y");
    EXPECT_EQ(out[1].std(), "3");
    RWCString name;
    std::vector<RWCString> partial;
    EXPECT_FALSE(cmd.GetPara(1u, name, partial, 0));  // an empty value has no text form
    EXPECT_EQ(name.std(), "e");
    ASSERT_EQ(partial.size(), 1u);  // what came before stays
    EXPECT_EQ(partial[0].std(), "a");
}

TEST_F(ParaRead, FloatsNeedANumber) {
    TScriptCmd cmd(1);
    cmd.m_paraList = {Para("f", {XQValue(2.5)}), Para("i", {XQValue(3L)}), Para("w", {Text("x")})};
    float f = 0;
    ASSERT_TRUE(cmd.GetPara("f", f));
    EXPECT_FLOAT_EQ(f, 2.5f);
    ASSERT_TRUE(cmd.GetPara("i", f));
    EXPECT_FLOAT_EQ(f, 3.0f);
    EXPECT_FALSE(cmd.GetPara("w", f));
    RWCString name;
    EXPECT_FALSE(cmd.GetPara(2u, name, f));
    EXPECT_EQ(name.std(), "w");  // the name is set before the conversion fails
}

TEST_F(ParaRead, ByPositionNumbers) {
    TScriptCmd cmd(1);
    cmd.m_paraList = {Para("n", {Text("42")}), Para("m", {XQValue(1L), XQValue(2L)})};
    RWCString name;
    int v = 0;
    ASSERT_TRUE(cmd.GetPara(0u, name, v));  // a decimal text reads as its number
    EXPECT_EQ(v, 42);
    unsigned long u = 0;
    EXPECT_FALSE(cmd.GetPara(1u, name, u));
    std::vector<int> list;
    ASSERT_TRUE(cmd.GetPara(1u, name, list, 2));
    EXPECT_EQ(list, (std::vector<int>{1, 2}));
    EXPECT_FALSE(cmd.GetPara(2u, name, v));
}

// Names of every length about the room a string holds in itself, read one after another into
// one name, longer after shorter and shorter after longer; and numeric names.
TEST_F(ParaRead, ByPositionNamesOfEveryLength) {
    TScriptCmd cmd(1);
    std::vector<std::string> names;
    for (size_t n : {1u, 15u, 16u, 3u, 40u, 0u, 14u, 17u, 2u}) names.push_back(std::string(n, 'x'));
    for (size_t i = 0; i < names.size(); ++i) {
        if (!names[i].empty()) names[i].back() = static_cast<char>('a' + i);
        cmd.m_paraList.push_back(Para(names[i], {XQValue(static_cast<long>(i))}));
    }
    MMLParaStruct numeric;
    numeric.paraName = XQValue(12345L);
    numeric.paraValues = {XQValue(7L)};
    cmd.m_paraList.push_back(numeric);
    RWCString name = "a name longer than any in place";
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(i);
        int v = -1;
        ASSERT_TRUE(cmd.GetPara(static_cast<unsigned int>(i), name, v));
        EXPECT_EQ(name.std(), names[i]);
        EXPECT_EQ(v, static_cast<int>(i));
    }
    int v = 0;
    ASSERT_TRUE(cmd.GetPara(static_cast<unsigned int>(names.size()), name, v));
    EXPECT_EQ(name.std(), "12345");
    EXPECT_EQ(v, 7);
}

TEST_F(ParaRead, ObjectGroupsComeOutLastFirst) {
    TScriptCmd cmd(7);
    cmd.SetLineNO(3);
    MMLParaStruct simple = Para("a", {XQValue(1L)});
    MMLParaStruct groups;
    groups.paraName = Text("a");
    groups.objectGroups = {{Para("b", {XQValue(1L)})}, {Para("c", {XQValue(2L)})}};
    cmd.m_paraList = {simple, groups};

    TScriptCmd out;
    int v = 0;
    ASSERT_TRUE(cmd.GetObjectPara("a", out, true));  // the simple "a" is passed over
    EXPECT_EQ(out.GetCmdCode(), 7u);
    EXPECT_EQ(out.GetLineNO(), 3u);
    ASSERT_TRUE(out.GetPara("c", v));
    EXPECT_EQ(v, 2);
    ASSERT_EQ(cmd.GetSize(), 2);
    ASSERT_TRUE(cmd.GetObjectPara("a", out, true));
    ASSERT_TRUE(out.GetPara("b", v));
    EXPECT_EQ(v, 1);
    EXPECT_EQ(cmd.GetSize(), 1);  // the group parameter is gone
    TScriptCmd untouched(99);
    EXPECT_FALSE(cmd.GetObjectPara("a", untouched, true));
    EXPECT_EQ(untouched.GetCmdCode(), 99u);
    EXPECT_FALSE(cmd.GetObjectPara(nullptr, untouched));
}

TEST_F(ParaRead, NullListFailsEveryReader) {
    TScriptCmdRef ref;
    int v = 0;
    RWCString text, name;
    std::vector<int> list;
    MMLParaStruct rec;
    EXPECT_FALSE(ref.GetPara("a", v));
    EXPECT_FALSE(ref.GetPara("a", text));
    EXPECT_FALSE(ref.GetPara("a", list, 0));
    EXPECT_FALSE(ref.GetPara("a", rec));
    EXPECT_FALSE(ref.GetPara(0u, name, v));
}

}  // namespace
