/*
 * Checks how files become the data that script conversion shares: supported NE types, the device
 * map, slot commands and the ONE language flag. ScriptDataMgr reads single files, while
 * constructing an XQScriptStaticDataMgr runs a whole start-up that fills the XQConvertDataStorage
 * singleton, which the tests then question. IsIdleONEEn settles the language from the scripts of
 * one directory. The files lie in temporary directories, reached through the root of the host or
 * by a path passed in. Singletons, command names and interpreters outlive a test, so the fixture
 * takes them back afterwards.
 */
#include <gtest/gtest.h>

#include <list>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "dir_listing.h"
#include "fixture_files.h"
#include "recording_host.h"
#include "scriptutil/cmdnameconvert.h"
#include "scriptutil/convertdatastore.h"
#include "scriptutil/scriptsupportdata.h"
#include "scriptutil/tfilename.h"
#include "scriptutil/xqscriptenummgr.h"
#include "temp_dir.h"
#include "xqplatform/hostapi.h"
#include "xqplatform/xqhost.h"

using namespace NSXQ_script;

namespace {

using DevMap = std::map<unsigned long, unsigned long>;
using Types = std::vector<unsigned long>;

// A plain array, so it can be joined to a std::string directly but has to be wrapped in one before
// a literal is added.
const char kHeader[] = "// encoding=\"UTF-8\"\n";
// These paths are relative to the temporary root, which SetUp also makes the root of the host.
const char kDescFile[] = "cbb/trans/core/conf/xml/script/xml_script/slotconvert_cmd_desc.txt";
const char kDevMapFile[] = "script/ConvertNEType.txt";
// Spelt "slotcovert", unlike the type file above. The interpreter name used in TearDown has the
// same spelling, and both have to match what the reading code looks for.
const char kSlotCfgFile[] = "cbb/trans/core/conf/xml/script/xml_script/slotcovert_cmd_cfg.xml";
const char kEnumFile[] = "cbb/trans/core/conf/xml/script/script_enum.xml";
// The digit that follows in the trace is the new state: 1 for English, 0 for not English.
const char kLanguageTrace[] = "The Language of ONE has been changed to ";

class SupportDataTest : public testing::Test {
protected:
    void SetUp() override {
        m_host.SetRoot(m_root.Path());
        // Reading registers these names for good; put back whatever was there before.
        m_bHadNEPara = CmdNameConvert::GetCorrespondCmdName(m_strNEPara, kCmdCodeNEPara);
        m_bHadConvert = CmdNameConvert::GetCorrespondCmdName(m_strConvert, kCmdCodeConvertNEType);
    }
    void TearDown() override {
        XQConvertDataStorage::Destroy();
        // The host keeps interpreters for good; leave none of the store's behind.
        SDXMLInterpreterMgr::Instance()->RegisterInterpreter("slotcovert_cmd_cfg_xml_interpreter", nullptr);
        XQScriptEnumMgr::Destroy();
        TFileName::destroy();
        TFileName::ResetScriptFileNameStyle();
        // Both names are removed whether or not the test read a file, and only then are the
        // earlier ones added again, so the table ends as SetUp found it.
        CmdNameConvert::RemoveCmdNameIDMap(kCmdCodeNEPara);
        CmdNameConvert::RemoveCmdNameIDMap(kCmdCodeConvertNEType);
        if (m_bHadNEPara) CmdNameConvert::AddCmdNameIDMap(m_strNEPara.c_str(), kCmdCodeNEPara);
        if (m_bHadConvert) CmdNameConvert::AddCmdNameIDMap(m_strConvert.c_str(), kCmdCodeConvertNEType);
    }
    // Path() already ends in a slash, so the name is joined without one.
    std::string ScriptDir() const { return m_root.Path() + "script"; }
    static Types StoreTypes() {
        Types t;
        XQConvertDataStorage::Instance()->GetSupportNEType(t);
        return t;
    }

    // The order of these members matters: the directory outlives the host that has it as root, and
    // the host outlives the scope that points at it.
    xqtest::TempDir m_root;
    xqtest::FaultingHost m_host;
    NSXQ_util::XQScopedHost m_scope{&m_host};
    bool m_bHadNEPara = false, m_bHadConvert = false;
    std::string m_strNEPara, m_strConvert;
};

TEST_F(SupportDataTest, ShippedDefaultsFillTheStore) {
    // The expected values below come from the shipped files, so a change to those files has to be
    // followed here.
    for (const char* f : {kDescFile, kDevMapFile, kSlotCfgFile, kEnumFile}) xqtest::CopyShipped(m_root, f);

    // The constructor does all the work; the object is not used afterwards. The 0 is the operation
    // type, the one for which start-up also settles the ONE language.
    XQScriptStaticDataMgr startUp(ScriptDir(), 0);

    XQConvertDataStorage* store = XQConvertDataStorage::Instance();
    EXPECT_EQ(StoreTypes(), (Types{12, 13, 14, 31, 40, 41, 42, 43}));
    std::list<XQScriptCfgCmdInfo> infos;
    store->GetSlotCmdInfo(infos);
    EXPECT_FALSE(infos.empty());
    EXPECT_FALSE(store->ScriptONELanIsEn());
    // The script directory holds only ConvertNEType.txt, which does not count as a network
    // configuration script, so the language is set to not English.
    EXPECT_TRUE(m_host.Traced(std::string(kLanguageTrace) + "0"));
    EXPECT_EQ(m_host.DebugsWith("assertion failed"), 0);

    // The entry {1, 1} is there to be dropped: reading replaces the content of the map and does
    // not add to it.
    DevMap devMap{{1, 1}};
    ASSERT_TRUE(ScriptDataMgr(ScriptDir()).GetScriptSupportDevMapFromFiles(devMap));
    EXPECT_EQ(devMap, (DevMap{{589825, 12}, {589826, 12}, {589827, 31}, {655361, 40}, {655362, 43}}));
    store->SetDevMap(devMap);
    // The file gives NE IDs in decimal: 0x00090001 is 9 * 65536 + 1 = 589825, the first key above.
    // 0x00090009 would be 589833, which is not in the map.
    EXPECT_TRUE(store->IsNEINDEVMap(0x00090001));
    EXPECT_FALSE(store->IsNEINDEVMap(0x00090009));
    EXPECT_FALSE(m_host.Traced("skipped"));

    unsigned long code = 0;
    EXPECT_TRUE(CmdNameConvert::GetCorrespondCmdID("cfg-nepara", code));
    EXPECT_EQ(code, kCmdCodeNEPara);
    EXPECT_TRUE(CmdNameConvert::GetCorrespondCmdID("cfg-convertnetype", code));
    EXPECT_EQ(code, kCmdCodeConvertNEType);
}

TEST_F(SupportDataTest, DeviceMapFromTheCommandsOfTheFile) {
    // Each command adds one pair of neid and device, and a later one for the same neid replaces
    // the earlier. A command that lacks either value, or has an unusable one, is left out with a
    // trace while its neighbours still count: the broken text for neid 2 leaves 1 and 3 in the
    // map. Comments are not skipped texts and cause no trace.
    struct Case {
        const char* label;
        std::string body;
        DevMap expected;
        bool skipped;  // a trace tells that texts were skipped
    } cases[] = {
        {"one NE", ":cfg-nepara:{neid=589825,device=12};", {{589825, 12}}, false},
        {"later line wins", ":cfg-nepara:{neid=7,device=1};\n:cfg-nepara:{neid=7,device=2};", {{7, 2}}, false},
        {"no device", ":cfg-nepara:{neid=7};\n:cfg-nepara:{neid=8,device=3};", {{8, 3}}, true},
        {"no neid", ":cfg-nepara:{device=3};", {}, true},
        {"quoted NE ID", ":cfg-nepara:{neid=\"589826\",device=4};", {{589826, 4}}, false},
        {"parameters in any order", ":CFG-NEPARA:{device=5, neid=9};", {{9, 5}}, false},
        {"NE ID not in the host form", ":cfg-nepara:{neid=9-1,device=5};\n:cfg-nepara:{neid=x,device=5};", {}, true},
        {"NE ID 0", ":cfg-nepara:{neid=0,device=5};", {}, true},
        {"device not a number", ":cfg-nepara:{neid=9,device=abc};", {}, true},
        {"broken text between",
         ":cfg-nepara:{neid=1,device=1};\n:cfg-nepara:{neid=2,,device=2};\n"
         ":cfg-nepara:{neid=3,device=3};",
         {{1, 1}, {3, 3}},
         true},
        {"unregistered command", ":cfg-other:{neid=1,device=1};", {}, true},
        {"comments only", "// nothing here\n/* nor : here; */\n", {}, false},
        {"not a script at all", std::string("\x01\x02garbage\xff;;;", 14), {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        xqtest::TempDir dir;
        dir.Write("ConvertNEType.txt", kHeader + c.body + "\n");
        // The host collects traces over all the cases, so the count before the call is needed to
        // tell whether this case added one.
        int before = m_host.TracesWith("skipped");
        DevMap devMap{{99, 99}};
        // True says that the file could be read, not that it held anything useful: even the
        // garbage case returns true, with an empty map.
        EXPECT_TRUE(ScriptDataMgr(dir.Path()).GetScriptSupportDevMapFromFiles(devMap));
        EXPECT_EQ(devMap, c.expected);
        EXPECT_EQ(m_host.TracesWith("skipped") > before, c.skipped);
    }
}

TEST_F(SupportDataTest, MissingDeviceMapFileGivesFalseAndAnEmptyMap) {
    // Two ways to miss the file: the directory does not exist, or it exists without the file in
    // it.
    for (const std::string& dir : {m_root.Path() + "nowhere", m_root.Path()}) {
        SCOPED_TRACE(dir);
        int before = m_host.TracesWith("ConvertNEType.txt");
        DevMap devMap{{1, 2}};
        EXPECT_FALSE(ScriptDataMgr(dir).GetScriptSupportDevMapFromFiles(devMap));
        EXPECT_TRUE(devMap.empty());
        EXPECT_GT(m_host.TracesWith("ConvertNEType.txt"), before);
    }
}

TEST_F(SupportDataTest, RelativeDirectoryIsTakenFromTheCurrentDirectory) {
    xqtest::TempDir dir;
    dir.Write("sub/ConvertNEType.txt", std::string(kHeader) + ":cfg-nepara:{neid=5,device=6};\n");
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    DevMap devMap;
    // The result is only stored here and checked after the old directory is restored, because a
    // failing check must not leave later tests running in the temporary one.
    bool ok = ScriptDataMgr("sub").GetScriptSupportDevMapFromFiles(devMap);
    ASSERT_EQ(::chdir(cwd), 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(devMap, (DevMap{{5, 6}}));
}

// The first text that can be read as a known command decides, even when it is the wrong one: a
// leading cfg-nepara gives an empty list although a good command follows. Broken texts and unknown
// commands before it are passed over. "&" separates single values and "&&" spans a range, so
// 40&&43 gives 40, 41, 42, 43. Values that are no numbers drop out one by one.
TEST_F(SupportDataTest, SupportedTypesFromTheFirstRecognisedCommand) {
    struct Case {
        const char* label;
        std::string body;
        Types expected;
        const char* trace;  // "" when no trace is expected
    } cases[] = {
        {"list", ":cfg-convertnetype:{supportne=12&13&31};", {12, 13, 31}, ""},
        {"range", ":cfg-convertnetype:{supportne=40&&43};", {40, 41, 42, 43}, ""},
        {"one type", ":cfg-convertnetype:{supportne=7};", {7}, ""},
        {"broken texts before it are skipped",
         ":cfg-convertnetype:{supportne=};\n:unknown-cmd:{a=1};\n:cfg-convertnetype:{supportne=1&2};",
         {1, 2},
         "skipped"},
        {"another command first",
         ":cfg-nepara:{neid=1,device=2};\n:cfg-convertnetype:{supportne=1};",
         {},
         "the first command is not cfg-convertnetype"},
        {"no supportne", ":cfg-convertnetype:{other=1};", {}, "\"supportne\" is missing"},
        {"values that are no numbers",
         ":cfg-convertnetype:{supportne=12&abc&13};",
         {12, 13},
         "1 value(s) of \"supportne\" are no numbers"},
        {"no numbers at all", ":cfg-convertnetype:{supportne=a&b};", {}, "2 value(s) of \"supportne\""},
        {"no command", "// empty\n", {}, "holds no cfg-convertnetype command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // "cfg-nepara" must be known for the case of another first command.
        CmdNameConvert::AddCmdNameIDMap("cfg-nepara", kCmdCodeNEPara);
        // Each case overwrites the same file below the root of the host. The type file is found
        // from there, which is why the directory given to ScriptDataMgr may be any text.
        m_root.Write(kDescFile, kHeader + c.body + "\n");
        // An empty trace text marks a case without an expected trace, so nothing is counted for
        // it.
        int before = *c.trace ? m_host.TracesWith(c.trace) : 0;
        Types types{99};
        EXPECT_TRUE(ScriptDataMgr("unused").GetSupportNEType(types));
        EXPECT_EQ(types, c.expected);
        if (*c.trace) { EXPECT_GT(m_host.TracesWith(c.trace), before); }
        // Unusable content is traced but is not a failed check; only the missing file in the next
        // test is reported as one.
        EXPECT_EQ(m_host.DebugsWith("assertion failed"), 0);
    }
}

// Three things have to happen together: the call returns false, the old list is emptied, and the
// failure is reported both as an assertion and as a trace naming the file.
TEST_F(SupportDataTest, MissingTypeFileIsAFailedCheck) {
    Types types{1, 2};
    EXPECT_FALSE(ScriptDataMgr(m_root.Path()).GetSupportNEType(types));
    EXPECT_TRUE(types.empty());
    EXPECT_TRUE(m_host.Asserted("false"));
    EXPECT_TRUE(m_host.Traced("slotconvert_cmd_desc.txt"));
}

TEST_F(SupportDataTest, StartUpWithMissingOrBrokenFilesLeavesAUsableEmptyStore) {
    struct Case {
        const char* label;
        bool writeDesc;
        std::string desc;
        const char* slotCfg;  // content of the XML description; null: no file
        const char* trace;
    } cases[] = {
        {"no files at all", false, "", nullptr, "slotconvert_cmd_desc.txt"},
        {"broken type file", true, ":cfg-convertnetype:{supportne=1&;\n", nullptr, "holds no"},
        {"broken type list", true, ":cfg-convertnetype:{supportne=a&b};\n", "<slotcovert_cmd_cfg>", "supportne"},
        {"broken XML description", true, ":cfg-convertnetype:{supportne=};\n", "<slotcovert_cmd_cfg><", "holds no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        xqtest::TempDir root;
        // The host has to follow to the new directory, because the type file and the XML
        // description are looked up from its root; only the script directory is passed as a path.
        m_host.SetRoot(root.Path());
        if (c.writeDesc) root.Write(kDescFile, kHeader + c.desc);
        if (c.slotCfg) root.Write(kSlotCfgFile, c.slotCfg);
        Types earlier{5};
        // Puts a type into the store first, so that an empty list afterwards proves that start-up
        // clears old types even when it reads none.
        XQConvertDataStorage::Instance()->SetSupportNEType(earlier);

        int before = m_host.TracesWith(c.trace);
        XQScriptStaticDataMgr startUp(root.Path() + "script", 0);
        EXPECT_GT(m_host.TracesWith(c.trace), before);
        EXPECT_TRUE(StoreTypes().empty());
        std::list<XQScriptCfgCmdInfo> infos;
        XQConvertDataStorage::Instance()->GetSlotCmdInfo(infos);
        EXPECT_TRUE(infos.empty());

        // Still usable: the files put right, a second start-up fills the list.
        root.Write(kDescFile, std::string(kHeader) + ":cfg-convertnetype:{supportne=3&4};\n");
        // Only the type file has been rewritten; the XML description is still missing or broken,
        // and the type list is filled all the same.
        XQScriptStaticDataMgr again(root.Path() + "script", 0);
        EXPECT_EQ(StoreTypes(), (Types{3, 4}));
        DevMap devMap{{1, 2}};
        XQConvertDataStorage::Instance()->SetDevMap(devMap);
        EXPECT_TRUE(XQConvertDataStorage::Instance()->IsNEINDEVMap(1));

        // Does within the loop what TearDown does after a test, so the next case starts with a new
        // store and without the interpreter of this one.
        XQConvertDataStorage::Destroy();
        SDXMLInterpreterMgr::Instance()->RegisterInterpreter("slotcovert_cmd_cfg_xml_interpreter", nullptr);
    }
}

TEST_F(SupportDataTest, OnlyOperationType0DecidesTheONELanguage) {
    xqtest::CopyShipped(m_root, kDescFile);
    // The name alone marks this script as English, so a look at the directory would turn the flag
    // on. Where the flag stays off, the operation type kept start-up from deciding.
    m_root.Write("script/NWCfg_nms_(ISO8859-1).txt", "// Network Config Script\n");
    // The row that starts with true and type 1 shows that other operation types leave the flag as
    // it is and do not reset it.
    struct Case {
        int operType;
        bool before, after;
        bool traced;
    } cases[] = {
        {0, false, true, true},
        {1, false, false, false},
        {1, true, true, false},
        {2, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operType);
        XQConvertDataStorage::Instance()->SetScriptONELanEn(c.before);
        const std::string english = std::string(kLanguageTrace) + "1";
        // Counted after the flag has been preset, so that only traces of the start-up itself make
        // a difference.
        int before = m_host.TracesWith(english);
        XQScriptStaticDataMgr startUp(ScriptDir(), c.operType);
        EXPECT_EQ(XQConvertDataStorage::Instance()->ScriptONELanIsEn(), c.after);
        EXPECT_EQ(m_host.TracesWith(english) > before, c.traced);
        // The type list is read for every operation type tried here; the shipped file yields eight
        // types.
        EXPECT_EQ(StoreTypes().size(), 8u);
    }
    // An operation type 0 start-up on a directory without English scripts turns it off.
    XQConvertDataStorage::Instance()->SetScriptONELanEn(true);
    XQScriptStaticDataMgr startUp(m_root.Path() + "elsewhere", 0);
    EXPECT_FALSE(XQConvertDataStorage::Instance()->ScriptONELanIsEn());
    EXPECT_TRUE(m_host.Traced(std::string(kLanguageTrace) + "0"));
}

// A name with "(ISO8859-1)" decides without a look inside; otherwise "Idle Optical NE" has to
// stand in the first 1024 bytes. The marker is 15 bytes long, so behind 1009 blanks it ends
// exactly at byte 1024 and is found, while behind 1020 blanks only "Idle" falls within the limit.
// A zero byte does not end the search.
TEST_F(SupportDataTest, ONELanguageFromTheNetworkConfigurationScripts) {
    const std::string idle = "// Network Config Script\n// Idle Optical NE\n";
    struct Case {
        const char* label;
        std::map<std::string, std::string> files;
        int failOpens;  // opens that fail from the first on (-1: every one)
        bool expected;
    } cases[] = {
        {"English name, no file opened", {{"NWCfg_nms_(ISO8859-1).txt", ""}}, -1, true},
        {"marker in the head", {{"NWCfg_nms.txt", idle}}, 0, true},
        {"old-style name", {{"NetCfg_nms.txt", idle}}, 0, true},
        {"no marker", {{"NWCfg_nms.txt", "// Network Config Script\n"}}, 0, false},
        {"marker beyond 1024 bytes", {{"NWCfg_nms.txt", std::string(1024, ' ') + "Idle Optical NE"}}, 0, false},
        {"marker across byte 1024", {{"NWCfg_nms.txt", std::string(1020, ' ') + "Idle Optical NE"}}, 0, false},
        {"marker ending at byte 1024", {{"NWCfg_nms.txt", std::string(1009, ' ') + "Idle Optical NE"}}, 0, true},
        {"marker after a zero byte", {{"NWCfg_nms.txt", std::string("ab\0cd", 5) + idle}}, 0, true},
        {"other script types only", {{"NEData_9_ne1.txt", idle}, {"ConvertNEType.txt", idle}}, 0, false},
        {"script that does not open", {{"NWCfg_nms.txt", idle}}, -1, false},
        {"empty directory", {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        xqtest::TempDir dir;
        dir.Write("NWCfg_sub/.keep", idle);  // a directory of a matching name is no script
        for (const auto& f : c.files) dir.Write(f.first, f.second);
        // A first argument of 0 turns the faults off, and 1 with true makes every open fail from
        // the first on.
        m_host.FailOpenAt(c.failOpens == 0 ? 0 : 1, c.failOpens < 0);
        EXPECT_EQ(IsIdleONEEn(dir.Path().c_str()), c.expected);
        // No fault was hit although every open would have failed, so the English name was accepted
        // without opening the file.
        if (c.failOpens < 0 && c.expected) { EXPECT_EQ(m_host.Faults(), 0); }
        m_host.FailOpenAt(0);
    }
    // A null path and a directory that does not exist both count as not English.
    EXPECT_FALSE(IsIdleONEEn(nullptr));
    EXPECT_FALSE(IsIdleONEEn((m_root.Path() + "missing").c_str()));
}

TEST_F(SupportDataTest, OnlyTheFirstScriptThatOpensDecides) {
    xqtest::TempDir dir;
    dir.Write("NWCfg_a.txt", "");
    dir.Write("NWCfg_b.txt", "");
    // The file system decides the order in which names are listed, so the roles of first and
    // second are taken from the actual listing and not from the names.
    std::vector<std::string> order = xqtest::DirectoryOrder(dir.Path());
    ASSERT_EQ(order.size(), 2u);
    const std::string first = order[0], second = order[1];
    // The search ends at the first script that opens, whether or not it holds the marker. Only a
    // failed open hands the decision on to the next one.
    struct Case {
        const char* label;
        bool markerInFirst, markerInSecond;
        bool failFirstOpen;
        bool expected;
    } cases[] = {
        {"first holds it", true, false, false, true},
        {"only a later one holds it", false, true, false, false},
        {"first does not open, the next decides", false, true, true, true},
        {"first does not open, the next lacks it", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        dir.Write(first, c.markerInFirst ? "// Idle Optical NE\n" : "// Network Config Script\n");
        dir.Write(second, c.markerInSecond ? "// Idle Optical NE\n" : "// Network Config Script\n");
        // Without the second argument only that one open fails, so the second script can still be
        // read.
        m_host.FailOpenAt(c.failFirstOpen ? 1 : 0);
        EXPECT_EQ(IsIdleONEEn(dir.Path().c_str()), c.expected);
        m_host.FailOpenAt(0);
    }
}

// The names are looked at in list order: an English name after a script that opens is never
// reached, one before it decides without opening anything.
TEST_F(SupportDataTest, AnEnglishNameCountsOnlyBeforeTheFirstScriptThatOpens) {
    xqtest::TempDir dir;
    const std::string english = "NWCfg_b_(ISO8859-1).txt", plain = "NWCfg_a.txt";
    // Neither file holds the marker, so a true result can come only from the English name.
    dir.Write(english, "// Network Config Script\n");
    dir.Write(plain, "// Network Config Script\n");
    std::vector<std::string> order = xqtest::DirectoryOrder(dir.Path());
    ASSERT_EQ(order.size(), 2u);
    bool englishFirst = order[0] == english;
    // The expected value follows the listing: true when the English name comes first, false when
    // the plain script is opened before it and lacks the marker.
    EXPECT_EQ(IsIdleONEEn(dir.Path().c_str()), englishFirst);
    // With every open failing the English name is reached whatever the order.
    m_host.FailOpenAt(1, true);
    EXPECT_TRUE(IsIdleONEEn(dir.Path().c_str()));
    m_host.FailOpenAt(0);
}

}  // namespace
