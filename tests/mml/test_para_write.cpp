/*
 * Checks the calls that write parameters into a TScriptCmd or a TScriptCmdRef: adding text,
 * numbers and object groups, replacing values, and deleting. The tests write to a command of their
 * own and read the list back through GetParaList, so the returned flag and the stored text are
 * checked apart from each other. A refused add must leave the list as it was, which the size
 * checks confirm. Where a refusal is also reported, a RecordingHost is put in place before the
 * write, because the message is read from it afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_host.h"
#include "scriptutil/mmlcmd.h"
#include "xqplatform/hostapi.h"
#include "xqplatform/xqhost.h"

using namespace NSXQ_script;

namespace {

// Numbers come back as text too, so a stored 2 reads as "2". A missing parameter or value makes
// at() throw, which fails the test instead of reading past the end.
std::string Stored(const TScriptCmd& cmd, size_t index = 0, size_t value = 0) {
    return cmd.GetParaList().at(index).paraValues.at(value).asString().std();
}

struct AddCase {
    const char* name;
    const char* value;
    bool quote, keepCase;
    bool ok;
    std::string stored;
};

TEST(ParaWrite, BaseWriterPreparesTheText) {
    // Without the quote flag a text already wrapped in quotes is still treated as quoted: "A"B"
    // becomes "a\"b", with the outer quotes kept and the inner one escaped. A single quote
    // character cannot be both ends, so it is stored unchanged. Empty and null are refused
    // unquoted, but quoted they become a pair of quotes.
    const AddCase cases[] = {
        {"lower_cased", "ABC", false, false, true, "abc"},
        {"case_kept", "ABC", false, true, true, "ABC"},
        {"quoted", "ABC", true, false, true, "\"ABC\""},
        {"empty_unquoted", "", false, false, false, ""},
        {"null_unquoted", nullptr, false, false, false, ""},
        {"empty_quoted", "", true, false, true, "\"\""},
        {"null_quoted", nullptr, true, false, true, "\"\""},
        {"inner_quote_escaped", "a\"b", true, false, true, "\"a\\\"b\""},
        {"backslash_escaped", "a\\b", true, true, true, "\"a\\\\b\""},
        {"wrapped_unquoted", "\"A\"B\"", false, false, true, "\"a\\\"b\""},
        {"wrapped_keep_case", "\"A\"B\"", false, true, true, "\"A\\\"B\""},
        {"quoted_list_kept", "\"A\"&\"B\"", false, true, true, "\"A\"&\"B\""},
        {"quoted_list_with_quote", "x\"&\"y", true, true, true, "\"x\"&\"y\""},
        {"lone_quote_not_wrapped", "\"", false, false, true, "\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptCmd cmd(1);
        EXPECT_EQ(cmd.AddPara("neid", c.value, c.quote, c.keepCase), c.ok);
        ASSERT_EQ(cmd.GetSize(), c.ok ? 1 : 0);
        if (c.ok) { EXPECT_EQ(Stored(cmd), c.stored); }
    }
}

TEST(ParaWrite, NamesAndListsAreRequired) {
    TScriptCmd cmd(1);
    EXPECT_FALSE(cmd.AddPara("", "x", false, true));
    EXPECT_FALSE(cmd.AddPara(nullptr, "x", false, true));
    EXPECT_FALSE(cmd.AddPara("", 5));
    EXPECT_EQ(cmd.GetSize(), 0);
    // A default-constructed reference has no list behind it, so the write must fail and not crash.
    TScriptCmdRef noList;
    EXPECT_FALSE(noList.AddPara("a", "x", false, false));
}

TEST(ParaWrite, BelongsLengthLimit) {
    xqtest::RecordingHost host;
    NSXQ_util::XQScopedHost scope(&host);
    TScriptCmd cmd(1);
    std::string atLimit;
    while (atLimit.size() < 100000) atLimit += "ab&";
    // The loop stops at 100002 characters, and the cut to 100000 leaves the text ending in "a",
    // not in a separator. The "&" signs keep the words two characters long, so the limit on a
    // single token plays no part here.
    atLimit.resize(100000);
    EXPECT_TRUE(cmd.AddPara("belongs", atLimit.c_str(), false, true));
    std::string over = atLimit + "c";
    EXPECT_FALSE(cmd.AddPara("belongs", over.c_str(), false, true));
    EXPECT_EQ(cmd.GetSize(), 1);
    ASSERT_EQ(host.Debugs().size(), 1u);
    EXPECT_EQ(host.Debugs()[0], "TScriptCmdRef::AddPara failed.");
}

TEST(ParaWrite, ValuesTheScannerCannotReadAreRefused) {
    xqtest::RecordingHost host;
    NSXQ_util::XQScopedHost scope(&host);
    TScriptCmd cmd(1);
    std::string atLimit(65534, 'x');  // with its quotes, exactly the longest token
    EXPECT_TRUE(cmd.AddPara("t", atLimit.c_str(), true, true));
    // The two quotes bring this to 65537 characters, one past the limit. The unquoted text below
    // has 65537 of its own.
    std::string over(65535, 'x');
    EXPECT_FALSE(cmd.AddPara("t", over.c_str(), true, true));
    EXPECT_FALSE(cmd.AddPara("u", std::string(65537, 'y').c_str(), false, true));
    EXPECT_EQ(cmd.GetSize(), 1);
    EXPECT_TRUE(host.Traced("AddPara refused parameter t"));
}

TEST(ParaWrite, NumberWriters) {
    TScriptCmd cmd(1);
    ASSERT_TRUE(cmd.AddPara("i", -5));
    // The largest unsigned 32-bit number is read back as -1, so the stored value is signed.
    ASSERT_TRUE(cmd.AddPara("u", 4294967295ul, false, false));
    ASSERT_TRUE(cmd.AddPara("l", std::vector<int>{1, 2, 3}));
    ASSERT_TRUE(cmd.AddPara("f", 2.5f, false));
    ASSERT_TRUE(cmd.AddPara("q", 7, false, true));
    EXPECT_FALSE(cmd.AddPara("e", std::vector<int>{}));  // the empty text, unquoted
    EXPECT_EQ(Stored(cmd, 0), "-5");
    EXPECT_EQ(Stored(cmd, 1), "-1");
    EXPECT_EQ(Stored(cmd, 2), "1&2&3");
    EXPECT_EQ(Stored(cmd, 3), "2.500000");
    EXPECT_EQ(Stored(cmd, 4), "\"7\"");
}

TEST(ParaWrite, UpdateFirstValueOfEveryMatch) {
    TScriptCmd cmd(1);
    MMLParaStruct simple;
    simple.paraName = XQValue("a", false);
    simple.paraValues = {XQValue(1L), XQValue(2L)};
    MMLParaStruct group;
    group.paraName = XQValue("a", false);
    group.objectGroups.emplace_back();
    // Setting the list directly gives two parameters one name. The update must change the first
    // plain value and pass over the parameter that holds a group.
    cmd.m_paraList = {simple, group};
    EXPECT_TRUE(cmd.UpdatePara("a", "X"));
    EXPECT_EQ(Stored(cmd, 0, 0), "X");  // no lower-casing on update
    EXPECT_EQ(Stored(cmd, 0, 1), "2");
    EXPECT_TRUE(cmd.GetParaList()[1].paraValues.empty());
    EXPECT_EQ(cmd.GetParaList()[1].objectGroups.size(), 1u);
    EXPECT_FALSE(cmd.UpdatePara("b", "x"));
    EXPECT_FALSE(cmd.UpdatePara("a", ""));
}

TEST(ParaWrite, UpdateAllValues) {
    TScriptCmd cmd(1);
    cmd.AddPara("a", "1", false, false);
    std::vector<RWCString> none;
    // An empty list of values is no error: the parameter stays, without values.
    EXPECT_TRUE(cmd.UpdatePara("a", none));
    EXPECT_TRUE(cmd.GetParaList()[0].paraValues.empty());
    std::vector<RWCString> two{RWCString("\"q\"u\""), RWCString("z")};
    EXPECT_TRUE(cmd.UpdatePara("a", two));
    EXPECT_EQ(Stored(cmd, 0, 0), "\"q\\\"u\"");
    EXPECT_EQ(Stored(cmd, 0, 1), "z");
    EXPECT_FALSE(cmd.UpdatePara("b", two));
}

TEST(ParaWrite, UpdateByIndexAndDeleteAll) {
    TScriptCmd cmd(1);
    cmd.AddPara("a", "1", false, false);
    MMLParaStruct other;
    other.paraName = XQValue("b", false);
    // Replaces the whole parameter, its name included.
    EXPECT_TRUE(cmd.UpdatePara(0u, other));
    EXPECT_EQ(cmd.GetParaList()[0].paraName.asString().std(), "b");
    EXPECT_FALSE(cmd.UpdatePara(1u, other));
    cmd.DeleteAllPara();
    EXPECT_EQ(cmd.GetSize(), 0);
    EXPECT_FALSE(cmd.UpdatePara(0u, other));
    TScriptCmdRef noList;
    noList.DeleteAllPara();
}

TEST(ParaWrite, ObjectGroupsFillInOrder) {
    TScriptCmd cmd(5);
    TScriptCmdRef first = cmd.AddObjectPara("a");
    EXPECT_TRUE(first.AddPara("b", "1", false, false));
    // The same name does not make a second parameter. The existing one gets another group, and the
    // returned reference writes into that new group.
    TScriptCmdRef second = cmd.AddObjectPara("a");
    EXPECT_TRUE(second.AddPara("c", "2", false, false));
    ASSERT_EQ(cmd.GetSize(), 1);
    const auto& groups = cmd.GetParaList()[0].objectGroups;
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0][0].paraName.asString().std(), "b");
    EXPECT_EQ(groups[1][0].paraName.asString().std(), "c");
    EXPECT_EQ(second.GetCmdCode(), 5u);

    TScriptCmdRef noList;
    // The missing list is passed on to the returned reference, so the failure shows at the next
    // write.
    TScriptCmdRef view = noList.AddObjectPara("a");
    EXPECT_EQ(view.m_pParaList, nullptr);
    EXPECT_FALSE(view.AddPara("b", "1", false, false));
}

}  // namespace
