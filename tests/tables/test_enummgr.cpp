/*
 * Checks how enumeration texts and numbers are converted into each other by XQScriptEnumMgr and
 * the free functions around it. A test writes the enumeration file, adds user configuration or
 * host data where needed, and then creates a Loader, whose lifetime is one reference to the shared
 * table. Conversions work while references are held; the last release ends that, and a failed load
 * makes the table unreadable until another load succeeds. Files and settings therefore have to be
 * in place before the Loader.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "enum_fixture.h"
#include "fixture_files.h"
#include "recording_host.h"
#include "scriptutil/scriptenumcfg.h"
#include "scriptutil/xqscriptenummgr.h"
#include "temp_dir.h"
#include "xqplatform/xqhost.h"

using namespace NSXQ_script;
using xqtest::kScriptConfDir;

namespace {

const unsigned long kBoard = 65538;  // cfg-board in the fixtures

using EnumMgrTest = xqtest::EnumTableFixture;

TEST(EnumKey, OrdersByCodeThenNameThenExtendId) {
    // The code decides first, so {0, "z", 5} precedes {1, "", 0}. The name comes next, so {1,
    // "ab", -7} follows {1, "a", 0} in spite of its smaller extend id. The largest code stands
    // last because codes compare as unsigned.
    const XQEnumMapKey ordered[] = {
        {0, "z", 5}, {1, "", 0}, {1, "a", -1}, {1, "a", 0}, {1, "ab", -7}, {1, "b", 0}, {0xFFFFFFFFUL, "", 0},
    };
    // Seven keys give six neighbouring pairs. Both directions are checked, so an ordering that
    // answers true both ways fails as well.
    for (size_t i = 0; i + 1 < sizeof ordered / sizeof ordered[0]; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(ordered[i] < ordered[i + 1]);
        EXPECT_FALSE(ordered[i + 1] < ordered[i]);
    }
    EXPECT_TRUE(XQEnumMapKey(1, "A", 0) < XQEnumMapKey(1, "a", 0));  // byte-wise: upper case first
    EXPECT_TRUE(XQEnumMapKey(2, "a", 0) == XQEnumMapKey(2, "a", 0));
}

TEST_F(EnumMgrTest, ShippedTableConvertsBothWaysAndGivesTheDefaults) {
    xqtest::CopyShipped(m_dir, std::string(kScriptConfDir) + "script_enum.xml");
    // The switch values checked below depend on the user configuration as well as on the
    // enumeration file.
    xqtest::CopyShipped(m_dir, "conf/usercfg.ini");
    XQScriptEnumMgr::Loader enums;
    ASSERT_EQ(enums.Result(), 0);

    struct Case {
        unsigned long cmd;
        const char* para;
        int extend;
        const char* text;
        int code;
    };
    // Each row is converted from text to code and back. The extend id separates lists of the same
    // parameter: for "rate", stm16 is 16 under id 0 and e3 is 3 under id 1.
    const Case cases[] = {
        {65537, "state", 0, "online", 1}, {65538, "admstate", 0, "shutdown", 2}, {65538, "bdtype", 0, "tributary", 4},
        {65539, "rate", 0, "stm16", 16},  {65539, "rate", 1, "e3", 3},           {65539, "loopback", 0, "outloop", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // None of the expected codes is -100, so a conversion that reports success without writing
        // is noticed.
        int code = -100;
        EXPECT_TRUE(ValueS2C(code, std::string(c.text), c.cmd, std::string(c.para), c.extend));
        EXPECT_EQ(code, c.code);
        std::string text;
        EXPECT_TRUE(ValueC2S(text, c.code, c.cmd, std::string(c.para), c.extend));
        EXPECT_EQ(text, c.text);
    }
    int code = -100;
    EXPECT_FALSE(ValueS2C(code, std::string("name"), 65537, std::string("name"), 0));  // a string Para
    // Texts are compared with their case: "online" gives 1, "Online" is not found.
    EXPECT_FALSE(ValueS2C(code, std::string("Online"), 65537, std::string("state"), 0));
    // A failed conversion leaves the caller's number untouched.
    EXPECT_EQ(code, -100);

    // The switches: file values, and the three the user configuration sets explicitly.
    struct Switch {
        XQEnumSwitch sw;
        int value;
    };
    const Switch switches[] = {
        {XQEnumSwitches::kEncoding, 1},
        {XQEnumSwitches::kSlotVersion, 1},
        {XQEnumSwitches::kExportToRestoreNEData, 0},
        {XQEnumSwitches::kScriptVersion, 0x02010302},
        {XQEnumSwitches::kForceWithoutNEName, 0},
        {XQEnumSwitches::kSlotConvert, 0},
        {XQEnumSwitches::kLogConvertResult, 0},
    };
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.sw.name);
        int value = -1;
        EXPECT_TRUE(GetEnumSwitch(s.sw, value));
        EXPECT_EQ(value, s.value);
    }
    EXPECT_TRUE(m_host.Traced("XQScriptEnumMgr::Init Get cfg value from MCDB.tbl_usercfg_param succed encoding = 1"));
}

TEST_F(EnumMgrTest, FileRulesFirstEntryAndFirstPairWin) {
    Install("enum_small.xml");
    XQScriptEnumMgr::Loader enums;
    ASSERT_EQ(enums.Result(), 0);
    XQScriptEnumMgr* mgr = XQScriptEnumMgr::Instance();
    int code = 0;
    std::string text;
    EXPECT_TRUE(mgr->ValueS2C(code, std::string("lock"), kBoard, std::string("admstate"), 0));
    EXPECT_EQ(code, 1);  // not 7: the first pair with the text
    EXPECT_TRUE(mgr->ValueC2S(text, 1, kBoard, std::string("admstate"), 0));
    EXPECT_EQ(text, "lock");  // not "locked": the first pair with the number
    // Blanks are not trimmed before the comparison.
    EXPECT_FALSE(mgr->ValueS2C(code, std::string("lock "), kBoard, std::string("admstate"), 0));
    EXPECT_FALSE(mgr->ValueS2C(code, std::string("ignored"), kBoard, std::string("note"), 0));
    EXPECT_TRUE(mgr->ValueS2C(code, std::string("first"), kBoard, std::string("twice"), 0));
    // Lookup stops at the first entry for a key. A text that stands only in the second entry is
    // not found, not even as a fallback.
    EXPECT_FALSE(mgr->ValueS2C(code, std::string("second"), kBoard, std::string("twice"), 0));
    // The extend id has to match; a lookup with 0 does not fall back to the list under 1.
    EXPECT_FALSE(mgr->ValueS2C(code, std::string("e3"), kBoard, std::string("rate"), 0));
    EXPECT_TRUE(mgr->ValueS2C(code, std::string("e3"), kBoard, std::string("rate"), 1));
    EXPECT_TRUE(mgr->ValueS2C(code, std::string("nocmd"), 0, std::string("orphan"), 0));
    EXPECT_EQ(code, 9);
    // The full 32-bit range of codes is usable as a key, and the converted number may be negative.
    EXPECT_TRUE(mgr->ValueS2C(code, std::string("minus"), 0xFFFFFFFFUL, std::string("x"), 0));
    EXPECT_EQ(code, -5);

    RWCString rwText("stale");
    EXPECT_TRUE(mgr->ValueC2S(rwText, 0, kBoard, RWCString("admstate"), 0));
    EXPECT_EQ(rwText, "unlock");
    EXPECT_FALSE(mgr->ValueC2S(rwText, 42, kBoard, RWCString("admstate"), 0));
    EXPECT_EQ(rwText, "");  // the vendor-string form always assigns
    // The std::string form differs here: it writes on success only, so the caller's text survives
    // a failed lookup.
    text = "kept";
    EXPECT_FALSE(mgr->ValueC2S(text, 42, kBoard, std::string("admstate"), 0));
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(ValueS2C(code, RWCString("unlock"), kBoard, RWCString("admstate"), 0));
    EXPECT_EQ(code, 0);
}

// What a tool shows of one parameter: the pairs the conversions use, and the names that have any.
TEST_F(EnumMgrTest, PairsAndNamesOfACommand) {
    // The stale pair shows that the list is cleared even when the call fails.
    NSXQ_script::XQEnumPairList pairs{{5, "stale"}};
    EXPECT_FALSE(NSXQ_script::GetEnumPairs(pairs, kBoard, "admstate", 0));  // nothing loaded
    EXPECT_TRUE(pairs.empty());
    EXPECT_TRUE(NSXQ_script::GetEnumParaNames(kBoard).empty());
    Install("enum_small.xml");
    XQScriptEnumMgr::Loader enums;
    ASSERT_EQ(enums.Result(), 0);
    ASSERT_TRUE(NSXQ_script::GetEnumPairs(pairs, kBoard, "admstate", 0));
    // Duplicates stay visible in the list, whereas a conversion takes the first match: "lock"
    // gives 1 rather than 7, and 1 gives "lock" rather than "locked".
    EXPECT_EQ(pairs, (NSXQ_script::XQEnumPairList{{0, "unlock"}, {1, "lock"}, {1, "locked"}, {7, "lock"}}));
    ASSERT_TRUE(NSXQ_script::GetEnumPairs(pairs, kBoard, "twice", 0));
    EXPECT_EQ(pairs, (NSXQ_script::XQEnumPairList{{1, "first"}}));  // the first entry, as lookups
    EXPECT_FALSE(NSXQ_script::GetEnumPairs(pairs, kBoard, "rate", 0));
    EXPECT_TRUE(NSXQ_script::GetEnumPairs(pairs, kBoard, "rate", 1));
    EXPECT_FALSE(NSXQ_script::GetEnumPairs(pairs, kBoard, "note", 0));  // not of type enum
    // Names come in key order and once each, although "twice" has two entries. "note" is missing
    // because it has no enum pairs.
    EXPECT_EQ(NSXQ_script::GetEnumParaNames(kBoard), (std::vector<std::string>{"admstate", "rate", "twice"}));
    EXPECT_EQ(NSXQ_script::GetEnumParaNames(0xFFFFFFFFUL), (std::vector<std::string>{"x"}));
    EXPECT_TRUE(NSXQ_script::GetEnumParaNames(12345).empty());
}

TEST_F(EnumMgrTest, NothingConvertsBeforeInit) {
    int code = 5;
    std::string text = "kept";
    RWCString rwText("stale");
    EXPECT_FALSE(ValueS2C(code, std::string("lock"), kBoard, std::string("admstate"), 0));
    EXPECT_FALSE(ValueC2S(text, 1, kBoard, std::string("admstate"), 0));
    EXPECT_FALSE(ValueC2S(rwText, 1, kBoard, RWCString("admstate"), 0));
    EXPECT_EQ(code, 5);
    EXPECT_EQ(text, "kept");
    // Without a table the RWCString form still assigns, so "stale" becomes empty, while the
    // std::string above keeps its value.
    EXPECT_EQ(rwText, "");
    int value = 3;
    EXPECT_FALSE(GetEnumSwitch(XQEnumSwitches::kEncoding, value));
    EXPECT_EQ(value, 3);
}

TEST_F(EnumMgrTest, UserConfigurationReplacesFileEntries) {
    Install("enum_small.xml");
    // The file holds "encoding" twice, "slotversion" once and the export switch not at all. After
    // Init all three must carry the user configuration's value, whatever the file said.
    m_dir.Write(std::string(kScriptConfDir) + "script_enum.xml",
                "<r><Para name=\"encoding\" type=\"enum\"><Value num=\"1\" str=\"curscriptencoding\"/></Para>"
                "<Para name=\"encoding\" type=\"enum\"><Value num=\"2\" str=\"curscriptencoding\"/></Para>"
                "<Para name=\"slotversion\" type=\"enum\"><Value num=\"1\" str=\"curslotversion\"/></Para></r>");
    // Reads as 7: leading blanks are skipped and reading stops at the first character that is no
    // digit. The "yes" below has no digits and becomes 0.
    m_host.SetUserConfig("TRANS", "slotversion", "  7 trailing");
    m_host.SetUserConfig("TRANS", "bExportScriptToRestoreNEdata", "yes");
    // "encoding" is absent: 0, even though the file held two entries for it.
    XQScriptEnumMgr::Loader enums;
    ASSERT_EQ(enums.Result(), 0);
    int value = -1;
    // A Para outside any Cmd is looked up with command code 0. Had one of the file's entries been
    // left in front, this would give 1 or 2.
    EXPECT_TRUE(ValueS2C(value, std::string("curscriptencoding"), 0, std::string("encoding"), 0));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(GetEnumSwitch(XQEnumSwitches::kSlotVersion, value));
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(GetEnumSwitch(XQEnumSwitches::kExportToRestoreNEData, value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(m_host.Traced("succed slotversion = 7"));
    // An absent setting becomes 0 without the trace line that a found one produces.
    EXPECT_FALSE(m_host.Traced("succed encoding"));
}

TEST_F(EnumMgrTest, ReferencesKeepTheTableUntilTheLastRelease) {
    Install("enum_small.xml");
    int code = 0;
    {
        XQScriptEnumMgr::Loader first;
        ASSERT_EQ(first.Result(), 0);
        {
            XQScriptEnumMgr::Loader second;  // same file: only counted
            EXPECT_EQ(second.Result(), 0);
        }
        // The inner Loader has released its reference, but the outer one still holds the table.
        EXPECT_TRUE(ValueS2C(code, std::string("lock"), kBoard, std::string("admstate"), 0));
    }
    // The last reference is gone, so the same lookup now fails.
    EXPECT_FALSE(ValueS2C(code, std::string("lock"), kBoard, std::string("admstate"), 0));
}

TEST_F(EnumMgrTest, MissingFileFailsAndEveryInitStillPairsWithARelease) {
    {
        // Unlike the data map, a missing enumeration file is an error. The Loader's destructor
        // still releases, and the block ends before the good file is installed, so the next Loader
        // must not be disturbed by the failed one.
        XQScriptEnumMgr::Loader missing;
        EXPECT_EQ(missing.Result(), -1);
    }
    Install("enum_small.xml");
    XQScriptEnumMgr::Loader enums;
    EXPECT_EQ(enums.Result(), 0);
    int code = 0;
    EXPECT_TRUE(ValueS2C(code, std::string("lock"), kBoard, std::string("admstate"), 0));
}

TEST_F(EnumMgrTest, BrokenFileFailsAndLeavesNothingBehind) {
    Install("enum_small.xml");
    // Gets a second name so that the good file stays in place and both can be loaded in one test.
    Install("enum_broken.xml", "broken.xml");
    std::string brokenRel = std::string(kScriptConfDir) + "broken.xml";
    int code = -1;
    XQScriptEnumMgr::Loader good;
    ASSERT_EQ(good.Result(), 0);
    {
        // The Loader takes a path relative to the root; the message checked below shows it with
        // the temporary directory in front.
        XQScriptEnumMgr::Loader broken(brokenRel.c_str());
        std::string out = m_host.TakeMessages();
        EXPECT_EQ(broken.Result(), -1);
        EXPECT_NE(out.find("Parse error in file " + m_dir.Path() + brokenRel + ", at line"), std::string::npos) << out;
        // The table is not readable now, also for the earlier file.
        EXPECT_FALSE(ValueS2C(code, std::string("lock"), kBoard, std::string("admstate"), 0));
    }
    // Loading again (here: the file already in the table) makes it readable; the broken
    // file's "unlock" = 99 never entered the table, so the good 0 is found.
    XQScriptEnumMgr::Loader again;
    ASSERT_EQ(again.Result(), 0);
    EXPECT_TRUE(ValueS2C(code, std::string("unlock"), kBoard, std::string("admstate"), 0));
    EXPECT_EQ(code, 0);
}

TEST_F(EnumMgrTest, BrokenFileFirstThenGoodFile) {
    Install("enum_broken.xml");
    {
        // Here the failed Loader holds the only reference. The Loader for the good file must
        // therefore really read it and make the table readable, not just raise the count.
        XQScriptEnumMgr::Loader broken;
        EXPECT_EQ(m_host.MessagesWith("Parse error in file"), 1);
        EXPECT_EQ(broken.Result(), -1);
        Install("enum_small.xml");
        XQScriptEnumMgr::Loader good;  // while the failed reference is still held
        ASSERT_EQ(good.Result(), 0);
        int code = -1;
        EXPECT_TRUE(ValueS2C(code, std::string("unlock"), kBoard, std::string("admstate"), 0));
        EXPECT_EQ(code, 0);
        // What a file held before its error must not show up beside the entries of a good one.
        EXPECT_FALSE(ValueS2C(code, std::string("fault"), kBoard, std::string("opstate"), 0));
    }
}

TEST_F(EnumMgrTest, HostileFilesFailOrReadDefined) {
    struct Case {
        const char* name;
        std::string content;
        int result;
        int code;  // of {kBoard, "p", "v"} when the load succeeds
    };
    const std::string big(5000, 'x');
    // An unreadable number does not fail the load: a missing num and 99999999999, too large for a
    // 32-bit int, both give 0, and " 12abc" gives 12. The overlong attribute and the truncated
    // document do fail it.
    const Case cases[] = {
        {"oversized_attribute",
         "<r><Cmd cmdid=\"65538\"><Para name=\"p\" type=\"enum\"><Value num=\"1\" str=\"" + big +
             "\"/></Para></Cmd></r>",
         -1, 0},
        {"missing_num", "<r><Cmd cmdid=\"65538\"><Para name=\"p\" type=\"enum\"><Value str=\"v\"/></Para></Cmd></r>", 0,
         0},
        {"number_beyond_int",
         "<r><Cmd cmdid=\"65538\"><Para name=\"p\" type=\"enum\"><Value num=\"99999999999\" str=\"v\"/>"
         "</Para></Cmd></r>",
         0, 0},
        {"number_with_tail",
         "<r><Cmd cmdid=\"65538\"><Para name=\"p\" type=\"enum\"><Value num=\" 12abc\" str=\"v\"/></Para></Cmd></r>", 0,
         12},
        {"truncated", "<r><Cmd cmdid=\"65538\"><Para name=\"p\" type=\"enum\"><Value num=\"1\" str=\"v\"/>", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_dir.Write(std::string(kScriptConfDir) + "script_enum.xml", c.content);
        std::string out;
        {
            XQScriptEnumMgr::Loader enums;
            out = m_host.TakeMessages();
            EXPECT_EQ(enums.Result(), c.result);
            int code = -1;
            // The conversion must succeed exactly when the load did, so a failed file leaves no
            // pair behind.
            EXPECT_EQ(ValueS2C(code, std::string("v"), kBoard, std::string("p"), 0), c.result == 0);
            if (c.result == 0) { EXPECT_EQ(code, c.code); }
        }
        if (c.result != 0) { EXPECT_NE(out.find("Parse error in file"), std::string::npos); }
        // The next case writes to the same path, so the manager is dropped to make it start from
        // nothing. The inner block has already released the Loader by then.
        XQScriptEnumMgr::Destroy();
    }
}

TEST(EnumMerge, AppendsToExistingKeysAndFilters) {
    XQEnumMap target;
    target.emplace(XQEnumMapKey(0x10001, "state", 0), XQEnumPairList{{1, "on"}});
    XQEnumMap source;
    source.emplace(XQEnumMapKey(0x10001, "state", 0), XQEnumPairList{{1, "up"}, {2, "on"}});
    source.emplace(XQEnumMapKey(0x10001, "mode", 0), XQEnumPairList{{3, "auto"}});
    source.emplace(XQEnumMapKey(0x10002, "other", 0), XQEnumPairList{{4, "x"}});
    // A null source is accepted and changes nothing.
    MergeEnumMap(nullptr, target, 0);
    EXPECT_EQ(target.size(), 1u);
    // The last argument limits the merge to one command code, so the entry for 0x10002 stays out.
    MergeEnumMap(&source, target, 0x10001);
    ASSERT_EQ(target.size(), 2u);
    // New pairs are appended to the existing entry rather than stored under a second equal key. As
    // conversions take the first match, "on" keeps meaning 1, not 2.
    EXPECT_EQ(target.find(XQEnumMapKey(0x10001, "state", 0))->second,
              (XQEnumPairList{{1, "on"}, {1, "up"}, {2, "on"}}));
    EXPECT_EQ(target.find(XQEnumMapKey(0x10001, "mode", 0))->second, (XQEnumPairList{{3, "auto"}}));
    // Code 0 lifts the limit. The key for 0x10002 is added and the two keys already there add
    // none, so 2 + 1 = 3.
    MergeEnumMap(&source, target, 0);
    EXPECT_EQ(target.size(), 3u);
}

TEST_F(EnumMgrTest, HostDeliveredEnumerationsOfNeParaAreMerged) {
    m_dir.Write(std::string(kScriptConfDir) + "script_enum.xml",
                "<r><Cmd cmdid=\"65537\"><Para name=\"state\" type=\"enum\"><Value num=\"1\" str=\"online\"/>"
                "</Para></Cmd></r>");
    // 65537 is 0x10001, the command whose host entries are merged, and 65538 is 0x10002. These
    // Paras carry no type attribute and are merged all the same, unlike those of the enumeration
    // file, which need type "enum".
    std::string doc = m_dir.Write("host_enum.xml",
                                  "<r><Cmd cmdid=\"65537\"><Para name=\"state\"><Value num=\"5\" str=\"online\"/>"
                                  "<Value num=\"6\" str=\"standby\"/></Para><Para name=\"color\"><Value num=\"1\" "
                                  "str=\"red\"/></Para></Cmd><Cmd cmdid=\"65538\"><Para name=\"admstate\"><Value "
                                  "num=\"4\" str=\"lock\"/></Para></Cmd></r>");
    // Runs before the Loader is created, so that the store already holds the host's entries when
    // Init builds the table.
    ASSERT_EQ(NSXQ_util::LoadStaticData({{"script_enum_interpreter", doc}}), 0);
    XQScriptEnumMgr::Loader enums;
    ASSERT_EQ(enums.Result(), 0);
    int code = 0;
    EXPECT_TRUE(ValueS2C(code, std::string("online"), 65537, std::string("state"), 0));
    EXPECT_EQ(code, 1);  // the file's value wins on duplicates
    EXPECT_TRUE(ValueS2C(code, std::string("standby"), 65537, std::string("state"), 0));
    EXPECT_EQ(code, 6);
    EXPECT_TRUE(ValueS2C(code, std::string("red"), 65537, std::string("color"), 0));
    EXPECT_FALSE(ValueS2C(code, std::string("lock"), 65538, std::string("admstate"), 0));  // not 0x10001
}

// Each thread pairs its own Init and Release; while a thread holds its reference the table is
// readable, whatever the others do.
TEST_F(EnumMgrTest, InitAndReleasePairAcrossThreads) {
    Install("enum_small.xml");
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&failures] {
            // Each pass has a Loader of its own, 8 * 200 = 1600 pairs in all. The count may drop
            // to zero and the file be read again while other threads are in the middle of their
            // own Init.
            for (int i = 0; i < 200; ++i) {
                XQScriptEnumMgr::Loader enums;
                int code = -1;
                if (enums.Result() != 0 || !ValueS2C(code, std::string("lock"), kBoard, std::string("admstate"), 0) ||
                    code != 1)
                    ++failures;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    int code = 0;
    // With all pairs balanced no reference is left after the joins, so the table must be
    // unreadable again.
    EXPECT_FALSE(ValueS2C(code, std::string("lock"), kBoard, std::string("admstate"), 0));
}

}  // namespace
