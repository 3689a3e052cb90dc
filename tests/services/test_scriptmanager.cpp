/*
 * Drives the shared registry of command handlers through ScriptManagerIF: items go in and out, are
 * looked up by type and dumped as text. The results are compared with the lines a recording host
 * has collected and with the name table of CmdNameConvert, which registering fills and
 * unregistering can empty as a side effect. The registry outlives a single test, so the fixture
 * clears it after each one. Command codes differ from test to test, so a name left by one cannot
 * answer for another.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "scriptmanagerimpl.h"
#include "recording_host.h"
#include "scriptutil/cmdnameconvert.h"
#include "scriptutil/scriptmanager.h"
#include "xqplatform/xqhost.h"

using namespace NSXQ_script;

namespace {

// Handlers are never called by the registry, so any address stands for one.
ScriptHandler* const kH1 = reinterpret_cast<ScriptHandler*>(0x1A2B);
ScriptHandler* const kH2 = reinterpret_cast<ScriptHandler*>(0x3C4D);

class ScriptManagerTest : public testing::Test {
protected:
    // The refusal and dump tests expect an empty registry at their start, so no entry may be left
    // over from an earlier test.
    void TearDown() override { ScriptManagerImpl().Clear(); }
    static ScriptManagerIF* Mgr() { return ScriptManagerIF::Instance(); }
    static bool HasName(uint32_t code) {
        std::string name;
        return CmdNameConvert::GetCorrespondCmdName(name, code);
    }
    // Counts the failed checks reported from scriptmanager.cpp since the host was built. The total
    // keeps growing, so callers take the difference around a call.
    size_t Asserts() const {
        size_t n = 0;
        for (const auto& d : m_host.Debugs())
            if (d.find("scriptmanager.cpp") != std::string::npos && d.find("failed for 'false'") != std::string::npos)
                ++n;
        return n;
    }
    // Must stay before m_scope, which points at it: members are destroyed in reverse order, so the
    // scope ends while the host still exists.
    xqtest::RecordingHost m_host;
    NSXQ_util::XQScopedHost m_scope{&m_host};
};

TEST_F(ScriptManagerTest, HandlersOfATypeHighestFunctionWins) {
    // The row with code 0 ends the array, as no length is passed.
    const ScriptItem first[] = {{0x7005, 1, 3, "cfg-mgr-a", 11},
                                {0x7007, 1, 3, "cfg-mgr-b", 12},
                                {0x7005, 1, 4, "cfg-mgr-a", 13},
                                {0, 0, 0, nullptr, 0}};
    // Same code and type as the first row above, but function 2 instead of 1, so kH2 wins for type
    // 3. Type 4 has function 1 alone and keeps kH1.
    const ScriptItem second[] = {{0x7005, 2, 3, "cfg-mgr-a", 14}, {0, 0, 0, nullptr, 0}};
    Mgr()->RegisterItems(first, kH1);
    Mgr()->RegisterItems(second, kH2);
    EXPECT_TRUE(m_host.Traced(">> Script Item: type=3,funcid=2,cmdid=28677,name=cfg-mgr-a\n"));

    struct Case {
        uint32_t type;
        std::map<uint32_t, ScriptHandler*> expected;
    } cases[] = {
        {3, {{0x7005, kH2}, {0x7007, kH1}}},
        {4, {{0x7005, kH1}}},
        {9, {}},  // nothing of this type: emptied, even though it held entries
    };
    // One map serves all the cases, so each lookup also has to drop what was in it before.
    std::map<uint32_t, ScriptHandler*> got = {{1, kH1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Mgr()->GetHandlers(c.type, got);
        EXPECT_EQ(got, c.expected);
    }
    unsigned long code = 0;
    ASSERT_TRUE(CmdNameConvert::GetCorrespondCmdID("cfg-mgr-b", code));
    EXPECT_EQ(code, 0x7007u);
}

TEST_F(ScriptManagerTest, UnregisteringTakesANameBackWhenNoEntryHoldsItsCode) {
    // Three entries share one code. The steps below remove them one after another, and the name
    // goes only with the last of them.
    Mgr()->RegisterItem(0x7105, "cfg-mgr-c", 1, 3, kH1, 0);
    Mgr()->RegisterItem(0x7105, "cfg-mgr-c", 2, 3, kH2, 0);
    Mgr()->RegisterItem(0x7105, "cfg-mgr-c", 1, 5, kH1, 0);
    struct Step {
        ScriptItem item;
        bool nameKept;
        size_t entriesOfType3;
    } steps[] = {
        {{0x7105, 1, 3, nullptr, 0}, true, 1},
        {{0x7105, 9, 3, nullptr, 0}, true, 1},  // not registered: passed over
        {{0x7105, 2, 3, nullptr, 0}, true, 0},  // type 5 still holds the code
        {{0x7105, 1, 5, nullptr, 0}, false, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.item.funcid * 10 + s.item.type);
        const ScriptItem items[] = {s.item, {0, 0, 0, nullptr, 0}};
        Mgr()->UnregisterItems(items, nullptr);
        EXPECT_EQ(HasName(0x7105), s.nameKept);
        std::map<uint32_t, ScriptHandler*> got;
        Mgr()->GetHandlers(3, got);
        EXPECT_EQ(got.size(), s.entriesOfType3);
    }
    Mgr()->UnregisterItems(nullptr, nullptr);  // nothing to do
}

TEST_F(ScriptManagerTest, RefusedAnnouncements) {
    // The first row already ends the list, so the complete row behind it must not be registered.
    const ScriptItem empty[] = {{0, 7, 3, "cfg-mgr-d", 0}, {0x7201, 1, 3, "cfg-mgr-d", 0}};
    const ScriptItem one[] = {{0x7202, 4, 3, "cfg-mgr-e", 0}, {0, 0, 0, nullptr, 0}};
    struct Case {
        const char* label;
        const ScriptItem* items;
        ScriptHandler* handler;
        size_t traces;   // lines written
        size_t asserts;  // assertion reports
    } cases[] = {
        {"ends at once", empty, kH1, 0, 0},
        {"null handler", one, nullptr, 1, 1},
        {"null handler and array", nullptr, nullptr, 0, 1},
        {"null array", nullptr, kH1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Both counts run on across the cases, so only the growth during this one call is
        // compared.
        size_t traces = m_host.Traces().size();
        size_t asserts = Asserts();
        Mgr()->RegisterItems(c.items, c.handler);
        EXPECT_EQ(m_host.Traces().size() - traces, c.traces);
        EXPECT_EQ(Asserts() - asserts, c.asserts);
        std::string dump;
        Mgr()->Dump(dump);
        EXPECT_EQ(dump, "");
    }
    EXPECT_TRUE(
        m_host.Traced(">> Error:Regeister a NULL Interface!!\nScriptType=3, FuncID=4,                 "
                      "CmdID=29186\nWill skip this interface\n"));
    EXPECT_FALSE(HasName(0x7201));
    EXPECT_FALSE(HasName(0x7202));
}

TEST_F(ScriptManagerTest, DumpListsEveryEntryInKeyOrderUncut) {
    std::string text = "before\n";
    EXPECT_EQ(Mgr()->Dump(text), 0);
    EXPECT_EQ(text, "before\n");  // empty registry: unchanged

    const std::string longName = "cfg-" + std::string(300, 'x');
    Mgr()->RegisterItem(0x7302, longName.c_str(), 1, 3, kH1, 0);
    Mgr()->RegisterItem(0x7301, "cfg-mgr-f", 2, 3, kH1, 0);
    Mgr()->RegisterItem(0x7301, "cfg-mgr-f", 1, 3, kH2, 0);
    Mgr()->RegisterItem(0x7300, nullptr, 1, 6, kH2, 0);  // no name: "NULL" in the trace
    Mgr()->RegisterItem(0x7303, "cfg-mgr-g", 1, 2, kH1, 0);
    Mgr()->RegisterItem(0x7303, "cfg-mgr-g", 1, 2, kH2, 5);  // same key: replaced
    EXPECT_TRUE(m_host.Traced("name=NULL"));
    EXPECT_FALSE(HasName(0x7300));

    text.clear();
    EXPECT_EQ(Mgr()->Dump(text), 0);
    // Sorted by type, then code, then function: 29443 (0x7303) leads because its type is 2, and
    // 29440 comes last with type 6 although it is the smallest code.
    EXPECT_EQ(text,
              "29443, 1, 2, cfg-mgr-g, 0x3C4D\n"
              "29441, 1, 3, cfg-mgr-f, 0x3C4D\n"
              "29441, 2, 3, cfg-mgr-f, 0x1A2B\n"
              "29442, 1, 3, " +
                  longName +
                  ", 0x1A2B\n"
                  "29440, 1, 6, , 0x3C4D\n");
}

}  // namespace
