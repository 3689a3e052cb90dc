// Slot renumbering of commands: the conversion types, the ways a value is cut into pieces,
// the NEs that take part, the exported single-value converter and the conversion log.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "host_fixture.h"
#include "recording_host.h"
#include "scriptutil/cmdnameconvert.h"
#include "scriptutil/convertdatastore.h"
#include "scriptutil/mmlparser.h"
#include "scriptutil/slotconvert.h"
#include "scriptutil/xqscriptenummgr.h"
#include "slotconvertlog.h"
#include "slotconvertpieces.h"
#include "temp_dir.h"
#include "xqplatform/hostapi.h"
#include "xqplatform/xqhost.h"

using namespace NSXQ_script;

namespace {

// Relative to the host's root directory; fixtures and the shipped file are both copied to this
// place before Init reads it.
const char* const kCfgPath = "cbb/trans/core/conf/xml/script/xml_script/slotcovert_cmd_cfg.xml";
const char* const kInterpreterName = "slotcovert_cmd_cfg_xml_interpreter";
// 9 * 65536 + 1 = 589825. Commands may write the NE either way, as neid=589825 or as ne=9-1.
const unsigned long kInMap = 589825;  // NE 9-1 as a 32-bit ID; the only NE in the device map

// Parse can build a command only if its name has a code, so each command used in a text below
// needs an entry here. The code 0x7E0000FF is left out on purpose: tests use it as a code without
// a name.
const struct {
    const char* name;
    unsigned long code;
} kCmds[] = {
    {"cfg-board", 0x7E000001}, {"cfg-port", 0x7E000002},    {"cfg-slots", 0x7E000003}, {"cfg-xc", 0x7E000004},
    {"cfg-grp", 0x7E000005},   {"cfg-multi", 0x7E000006},   {"cfg-names", 0x7E000007}, {"cfg-onepara", 0x7E000008},
    {"cfg-far", 0x7E000009},   {"cfg-protgrp", 0x7E00000A}, {"cfg-other", 0x7E00000B},
};

// Builds the smallest enum table that holds both switches: the number in each Value element is the
// state, 1 for on and 0 for off.
std::string SwitchTable(int cvtSwitch, int logSwitch) {
    return "<ScriptEnum><Cmd name=\"scriptcfg\" cmdid=\"0\">"
           "<Para name=\"cvtswitch\" type=\"enum\" extendid=\"0\"><Value num=\"" +
           std::to_string(cvtSwitch) +
           "\" str=\"slotcvtswitch\"/></Para>"
           "<Para name=\"logresult\" type=\"enum\" extendid=\"0\"><Value num=\"" +
           std::to_string(logSwitch) + "\" str=\"logconvertresult\"/></Para></Cmd></ScriptEnum>\n";
}

// The values of the first parameter `name` as stored, joined by "&".
std::string Values(const TScriptCmd& cmd, const char* name) {
    for (const auto& para : cmd.GetParaList()) {
        if (para.paraName.asString() != name) continue;
        std::string out;
        for (size_t i = 0; i < para.paraValues.size(); ++i) out += (i ? "&" : "") + para.paraValues[i].asString().std();
        return out;
    }
    return "<none>";
}

// Joins the names in stored order, so a test sees both a renamed parameter and a changed order.
std::string Names(const TScriptCmd& cmd) {
    std::string out;
    for (const auto& para : cmd.GetParaList()) out += (out.empty() ? "" : ",") + para.paraName.asString().std();
    return out;
}

class SlotConvertTest : public xqtest::HostFixture {
protected:
    // The conversion starts switched on and logging off, with a single NE in the device map.
    // Descriptions are not loaded here, because some tests choose another file or need none.
    void SetUp() override {
        for (const auto& c : kCmds) CmdNameConvert::AddCmdNameIDMap(c.name, c.code);
        SetSwitches(1, 0);
        std::map<unsigned long, unsigned long> devMap = {{kInMap, 1}};
        Store()->SetDevMap(devMap);
    }
    void TearDown() override {
        // The loader is dropped before the manager it loaded is destroyed, in the same order as in
        // SetSwitches.
        m_enums.reset();
        XQScriptEnumMgr::Destroy();
        XQConvertDataStorage::Destroy();
        // The host keeps interpreters for good; leave none of ours behind for other tests.
        SDXMLInterpreterMgr::Instance()->RegisterInterpreter(kInterpreterName, nullptr);
        // The name table is shared by the whole process, so these entries would otherwise be
        // visible to later tests.
        for (const auto& c : kCmds) CmdNameConvert::RemoveCmdNameIDMap(c.code);
    }
    static XQConvertDataStorage* Store() { return XQConvertDataStorage::Instance(); }

    // Replaces the whole switch table. The old loader and manager go first and the file is written
    // before the new Loader is made, so that the new one reads the new numbers and not a state
    // that is already loaded. A test may call this several times.
    void SetSwitches(int cvtSwitch, int logSwitch) {
        m_enums.reset();
        XQScriptEnumMgr::Destroy();
        m_dir.Write(std::string(xqtest::kScriptConfDir) + "script_enum.xml", SwitchTable(cvtSwitch, logSwitch));
        m_enums.reset(new XQScriptEnumMgr::Loader);
        ASSERT_EQ(m_enums->Result(), 0);
    }
    // The copy must come before Init, since a store reads the file once. Calling this again on a
    // loaded store does not change its descriptions.
    void LoadDescriptions(const char* fixture = "slotcvt_cmds.xml") {
        xqtest::CopyFixture(m_dir, fixture, kCfgPath);
        Store()->Init();
    }
    // The conversion type as opening a file sets it.
    static void SetCvtType(int type) {
        const struct {
            int operType;
            bool flag11, hasFlag;
        } kWays[] = {{0, false, false}, {0, false, true}, {1, false, true}, {0, true, true}};
        // The type is the index of the row, so it must be 0 to 3. Type 2, for example, takes row
        // {1, false, true}: operation type 1, flag11 unset, flag present.
        Store()->SetOperType(kWays[type].operType);
        Store()->PrepareScriptOper(kWays[type].flag11, kWays[type].hasFlag);
        // Confirms the row really led to the wanted type. A failure here returns from this helper
        // only; the calling test goes on and is reported as failed.
        ASSERT_EQ(Store()->GetCvtType(), type);
    }
    // Goes through the real parser and the name table, so the command has the form it would have
    // when read from a script. EXPECT is used because ASSERT cannot appear in a function that
    // returns a value.
    static TScriptCmd Parse(const std::string& text) {
        MMLCmdStruct parsed;
        EXPECT_EQ(AnalyseOneCommand(RWCString(text), parsed), 0) << text;
        unsigned long code = 0;
        EXPECT_TRUE(CmdNameConvert::GetCorrespondCmdID(parsed.cmdName.data(), code)) << text;
        // The 3 is an arbitrary line number; the table test checks that conversion leaves it
        // alone.
        return TScriptCmd(code, std::move(parsed.paraList), 3);
    }

    std::unique_ptr<XQScriptEnumMgr::Loader> m_enums;
};

// One row of the table test: a command text, the type to convert it under and one parameter to
// look at. A command with two interesting parameters gets two rows, as the cfg-xc text does for
// src and dst.
struct CvtCase {
    const char* name;
    int cvtType;
    const char* text;  // the command as a script writes it
    const char* para;
    const char* expected;  // the values of `para` afterwards
};
// Cases print as their names, so that test names and failures name the case.
void PrintTo(const CvtCase& c, std::ostream* os) { *os << c.name; }

// Type 0 adds 40 to slots 80 to 87 (85 becomes 125) and splits from 100 on: 105 is 1 and 05, so 1
// * 65536 + 5 = 65541. Type 1 takes 10000 off 10000 to 10999 (10120 becomes 120) and splits others
// from 100 on: 11000 gives 110 * 65536 = 7208960. Type 2 goes back: 131077 is 2 * 65536 + 5 and
// becomes 205, while a plain 120 becomes 10120. Type 3 changes nothing.
const CvtCase kCvtCases[] = {
    // Plain slots by conversion type.
    {"type0_80to87", 0, ":cfg-board:{neid=589825,slot=85};", "slot", "125"},
    {"type0_87", 0, ":cfg-board:{neid=589825,slot=87};", "slot", "127"},
    {"type0_88", 0, ":cfg-board:{neid=589825,slot=88};", "slot", "88"},
    {"type0_split105", 0, ":cfg-board:{neid=589825,slot=105};", "slot", "65541"},
    {"type0_split120", 0, ":cfg-board:{neid=589825,slot=120};", "slot", "65556"},
    {"type0_999split", 0, ":cfg-board:{neid=589825,slot=999};", "slot", "589923"},
    {"type0_below100", 0, ":cfg-board:{neid=589825,slot=99};", "slot", "99"},
    {"type0_no_number", 0, ":cfg-board:{neid=589825,slot=ab1};", "slot", "ab1"},
    {"type1_10000added", 1, ":cfg-board:{neid=589825,slot=10120};", "slot", "120"},
    {"type1_10005", 1, ":cfg-board:{neid=589825,slot=10005};", "slot", "5"},
    {"type1_10999", 1, ":cfg-board:{neid=589825,slot=10999};", "slot", "999"},
    {"type1_split", 1, ":cfg-board:{neid=589825,slot=205};", "slot", "131077"},
    {"type1_11000split", 1, ":cfg-board:{neid=589825,slot=11000};", "slot", "7208960"},
    {"type1_85", 1, ":cfg-board:{neid=589825,slot=85};", "slot", "85"},
    {"type2_join", 2, ":cfg-board:{neid=589825,slot=65541};", "slot", "105"},
    {"type2_join205", 2, ":cfg-board:{neid=589825,slot=131077};", "slot", "205"},
    {"type2_add10000", 2, ":cfg-board:{neid=589825,slot=120};", "slot", "10120"},
    {"type2_small", 2, ":cfg-board:{neid=589825,slot=5};", "slot", "5"},
    {"type3_kept", 3, ":cfg-board:{neid=589825,slot=105};", "slot", "105"},
    // NEs that take part and NEs that do not.
    {"ne_not_in_map", 0, ":cfg-board:{neid=7,slot=105};", "slot", "105"},
    {"ne_zero_any", 0, ":cfg-board:{neid=0,slot=105};", "slot", "65541"},
    {"ne_absent_any", 0, ":cfg-board:{slot=105};", "slot", "65541"},
    // Pieces joined by hyphens.
    {"third_piece", 0, ":cfg-port:{neid=589825,port=9-1-105};", "port", "9-1-65541"},
    {"third_piece_missing", 0, ":cfg-port:{neid=589825,port=9-105};", "port", "9-105"},
    {"third_piece_ne_out", 0, ":cfg-port:{neid=8,port=9-1-105};", "port", "9-1-105"},
    {"every_piece", 0, ":cfg-slots:{ne=9-1,slots=85-105-7};", "slots", "125-65541-7"},
    {"ne_first_piece_only", 0, ":cfg-slots:{ne=9-1-3,slots=85};", "slots", "85"},
    {"ne_and_slot_in_one_value", 0, ":cfg-xc:{src=589825-105-1,dst=7-106-2};", "src", "589825-65541-1"},
    {"ne_and_slot_other_end", 0, ":cfg-xc:{src=589825-105-1,dst=7-106-2};", "dst", "7-106-2"},
    {"list_each_member", 0, ":cfg-grp:{neid=589825,member=105-1&85-2&7-3};", "member", "65541-1&125-2&7-3"},
    {"list_one_member", 0, ":cfg-grp:{neid=589825,member=105-1};", "member", "65541-1"},
    {"several_positions", 0, ":cfg-multi:{neid=589825,slots=105-106-85};", "slots", "65541-106-125"},
    {"position_beyond_int", 0, ":cfg-far:{neid=589825,slot=105};", "slot", "105"},
    {"onepara_kth_pair", 0, ":cfg-onepara:{neid=589825-7-589825,slot=105-106-107};", "slot", "65541-106-65543"},
    {"onepara_values", 0, ":cfg-onepara:{neid=589825&7,slot=105&106};", "slot", "65541&106"},
    {"not_configured", 0, ":cfg-other:{neid=589825,slot=105};", "slot", "105"},
};

// Every row runs as its own test with a full SetUp and TearDown, so no row sees the conversion
// type, descriptions or device map left by another.
class SlotConvertCases : public SlotConvertTest, public testing::WithParamInterface<CvtCase> {};

// Which pieces count depends on the command's description: cfg-port has its slot in the third
// piece, so 9-1-105 changes and 9-105 does not. A slot converts if its NE is in the device map, is
// 0 or is absent. In cfg-onepara the NE pieces pair with the slot pieces: 589825-7-589825 with
// 105-106-107 gives 65541-106-65543, as NE 7 is not in the map.
TEST_P(SlotConvertCases, RenumbersTheConfiguredPieces) {
    const CvtCase& c = GetParam();
    LoadDescriptions();
    SetCvtType(c.cvtType);
    TScriptCmd cmd = Parse(c.text);
    ConvertCmdSlot(cmd);
    EXPECT_EQ(Values(cmd, c.para), c.expected);
    EXPECT_EQ(cmd.GetLineNO(), 3u);
}

// The case name becomes the test name, so it must be unique in the table and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, SlotConvertCases, testing::ValuesIn(kCvtCases),
                         [](const testing::TestParamInfo<CvtCase>& param) { return std::string(param.param.name); });

// A readable slot is written back as a number even when its value stays the same, which is why 007
// turns into 7; quotes around it are kept. Type 3 does not rewrite at all, so there the zeros
// stay.
TEST_F(SlotConvertTest, QuotedAndWrittenValuesKeepTheirForm) {
    LoadDescriptions();
    const struct {
        const char* name;
        int cvtType;
        const char* cmdName;
        const char* para;
        const char* value;
        bool quote;
        const char* expected;
    } cases[] = {
        {"quoted_slot", 0, "cfg-board", "slot", "105", true, "\"65541\""},
        {"leading_zeros", 0, "cfg-board", "slot", "007", false, "7"},
        {"quoted_leading_zeros", 0, "cfg-board", "slot", "007", true, "\"7\""},
        {"type3_not_rewritten", 3, "cfg-board", "slot", "007", true, "\"007\""},
        {"quoted_pieces", 0, "cfg-port", "port", "9-1-105", true, "\"9-1-65541\""},
        {"quoted_type2", 2, "cfg-board", "slot", "131077", true, "\"205\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetCvtType(c.cvtType);
        unsigned long code = 0;
        ASSERT_TRUE(CmdNameConvert::GetCorrespondCmdID(c.cmdName, code));
        // Built by hand and not with Parse, because the third argument of AddPara decides whether
        // the value is stored with quotes.
        TScriptCmd cmd(code);
        ASSERT_TRUE(cmd.AddPara("neid", "589825"));
        ASSERT_TRUE(cmd.AddPara(c.para, c.value, c.quote));
        ConvertCmdSlot(cmd);
        EXPECT_EQ(Values(cmd, c.para), c.expected);
    }
}

// The description of cfg-names has no slot name, so the parameter names themselves are taken as
// slots: 105 becomes 65541 and 85 becomes 125. The name "name" is not a number; it stays and
// leaves a trace.
TEST_F(SlotConvertTest, WithoutASlotNameTheParameterNamesAreConverted) {
    LoadDescriptions();
    SetCvtType(0);
    TScriptCmd cmd = Parse(":cfg-names:{105=120,85=x,name=7};");
    ConvertCmdSlot(cmd);
    EXPECT_EQ(Names(cmd), "65541,125,name");
    EXPECT_EQ(Values(cmd, "65541"), "120");  // values are not touched
    EXPECT_TRUE(m_host.Traced("XQConvertDataStorage convert input para Err, input string: name "));
}

// The command has no NE, so all pieces take part. The first one, x1, cannot be read as a slot and
// keeps its text, and the loop over the pieces goes on to 105.
TEST_F(SlotConvertTest, UnreadableSlotIsTracedAndTheNextPieceStillConverts) {
    LoadDescriptions();
    SetCvtType(0);
    TScriptCmd cmd = Parse(":cfg-slots:{slots=x1-105};");
    ConvertCmdSlot(cmd);
    EXPECT_EQ(Values(cmd, "slots"), "x1-65541");
    EXPECT_TRUE(m_host.Traced("XQConvertDataStorage convert input para Err, input string: x1 "));
}

TEST_F(SlotConvertTest, NothingHappensWithTheSwitchOffOrWithoutANameOrDescription) {
    LoadDescriptions();
    SetCvtType(0);
    const struct {
        const char* name;
        int cvtSwitch;
        unsigned long code;  // 0: the code of cfg-board
    } cases[] = {{"switch_off", 0, 0}, {"code_without_name", 1, 0x7E0000FF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log switch is on in both cases; otherwise the missing log file at the end would
        // prove nothing.
        SetSwitches(c.cvtSwitch, 1);
        TScriptCmd cmd = Parse(":cfg-board:{neid=589825,slot=105};");
        // The code is changed after parsing, because Parse itself needs a name that has a code.
        if (c.code) cmd.SetCmdCode(c.code);
        ConvertCmdSlot(cmd);
        EXPECT_EQ(Values(cmd, "slot"), "105");
    }
    // Without a switch table the switch counts as off.
    m_enums.reset();
    // The loader is already gone and no new one is made, so the lookup of the switch finds no
    // table.
    XQScriptEnumMgr::Destroy();
    TScriptCmd cmd = Parse(":cfg-board:{neid=589825,slot=105};");
    ConvertCmdSlot(cmd);
    EXPECT_EQ(Values(cmd, "slot"), "105");
    // Nothing was logged although the log switch was on.
    EXPECT_EQ(TEMP_FAILURE_RETRY(access((m_dir.Path() + kSlotConvertLogFile).c_str(), F_OK)), -1);
}

TEST_F(SlotConvertTest, ShippedDescriptionsConvertTheirCommands) {
    // Uses the description file delivered with the program in place of a test fixture, so changes
    // to that file show up here.
    xqtest::CopyShipped(m_dir, kCfgPath);
    Store()->Init();
    std::list<XQScriptCfgCmdInfo> infos;
    Store()->GetSlotCmdInfo(infos);
    std::vector<std::string> names;
    for (const auto& info : infos) names.push_back(info.cfgCmdName);
    // The comparison includes the order, which is that of the entries in the file; adding or
    // moving a command there means changing this list.
    EXPECT_EQ(names, (std::vector<std::string>{"cfg-board", "cfg-port", "cfg-xc", "cfg-protgrp", "cfg-onepara"}));
    // Under type 1, 10105 loses 10000 and becomes 105, and 205 becomes 2 * 65536 + 5 = 131077. In
    // the cfg-onepara text the second 205 stays, since its paired NE is 7.
    SetCvtType(1);
    const struct {
        const char* text;
        const char* para;
        const char* expected;
    } cases[] = {
        {":cfg-board:{neid=589825,slot=10120};", "slot", "120"},
        {":cfg-port:{neid=589825,port=205-3};", "port", "131077-3"},
        {":cfg-xc:{src=589825-10105-1,dst=589825-205-2};", "dst", "589825-131077-2"},
        {":cfg-protgrp:{neid=589825,member=10105-1&205-1};", "member", "105-1&131077-1"},
        {":cfg-onepara:{neid=589825-7,slot=205-205};", "slot", "131077-205"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TScriptCmd cmd = Parse(c.text);
        ConvertCmdSlot(cmd);
        EXPECT_EQ(Values(cmd, c.para), c.expected);
    }
}

// The exported converter has limits of its own: under type 0 it leaves 999 alone, though 998
// becomes 9 * 65536 + 98 = 589922, and under type 2 it leaves 120 but turns 65656, which is 65536
// + 120, into 10120. For an NE outside the map the input is returned with success unread, so even
// "abc" succeeds with NE 7. With NE 0 unreadable text gives false. In the last row only the low 32
// bits of the NE count, and they equal kInMap.
TEST_F(SlotConvertTest, ExportedConverterTable) {
    const struct {
        int cvtType;
        unsigned long neId;
        const char* in;
        bool result;
        const char* out;
    } cases[] = {
        {0, 0, "85", true, "125"},
        {0, 0, "105", true, "65541"},
        {0, 0, "998", true, "589922"},
        {0, 0, "999", true, "999"},
        {0, 0, "007", true, "7"},
        {0, 0, "99", true, "99"},
        {0, kInMap, "105", true, "65541"},
        {0, 7, "105", true, "105"},
        {0, 7, "abc", true, "abc"},
        {0, 0, "abc", false, "abc"},
        {0, 0, "-5", false, "-5"},
        {0, 0, "", false, ""},
        {1, 0, "10120", true, "120"},
        {1, 0, "10999", true, "999"},
        {1, 0, "205", true, "131077"},
        {1, 0, "999", true, "999"},
        {1, 0, "85", true, "85"},
        {2, 0, "120", true, "120"},
        {2, 0, "65535", true, "65535"},
        {2, 0, "65656", true, "10120"},
        {2, 0, "65541", true, "105"},
        {2, 0, "131077", true, "205"},
        {3, 0, "105", true, "105"},
        {3, 0, "x", false, "x"},
        {0, 0x100000000ul + kInMap, "105", true, "65541"},
    };
    std::map<unsigned long, unsigned long> devMap = {{kInMap, 1}};
    Store()->SetDevMap(devMap);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cvtType << " " << c.neId << " " << c.in);
        SetCvtType(c.cvtType);
        // Starts with other text to show that the output is set in every row, also when the result
        // is false; then it holds the input unchanged.
        RWCString out("stale");
        EXPECT_EQ(XQScriptSlotConvert(c.neId, RWCString(c.in), out), c.result);
        EXPECT_EQ(out, c.out);
    }
    EXPECT_TRUE(m_host.Traced("XQConvertDataStorage convert input para Err, input string: abc "));
    EXPECT_FALSE(m_host.Traced("Slot have been changed"));  // the log switch is off
}

// Command conversion is switched off here and the value still becomes 125: this function looks at
// the log switch for its trace, not at the conversion switch.
TEST_F(SlotConvertTest, ExportedConverterTracesChangesWhenLogging) {
    SetSwitches(0, 1);  // the conversion switch does not matter here
    SetCvtType(0);
    RWCString out;
    EXPECT_TRUE(XQScriptSlotConvert(kInMap, "85", out));
    EXPECT_EQ(out, "125");
    EXPECT_TRUE(m_host.Traced("Slot have been changed from 85 to 125 of ne 589825"));
}

class SlotLogTest : public SlotConvertTest {
protected:
    // The log lies below the root the host had when the command was converted; this path is the
    // one for the fixture's own root.
    std::string LogPath() const { return m_dir.Path() + kSlotConvertLogFile; }
};

TEST_F(SlotLogTest, EachConvertedCommandIsAppendedBeforeAndAfter) {
    LoadDescriptions();
    SetCvtType(0);
    SetSwitches(1, 1);
    // Earlier content must still be at the start of the file afterwards, which shows that the log
    // is appended to and not rewritten.
    m_dir.Write(kSlotConvertLogFile, "old\n");
    // The lengths are chosen to force the breaks. The first line reaches 102 characters with the
    // closing quote of the first desc value, so it breaks before the second value. The next line
    // reaches 85 with the closing quote of note and breaks before admstate. The longer slot 65541
    // adds two characters and moves neither break.
    const std::string x60(60, 'x'), z70(70, 'z');
    TScriptCmd cmd = Parse(":cfg-board:{neid=589825,slot=105,desc=\"" + x60 + "\"&\"y\",note=\"" + z70 +
                           "\",admstate=lock,list=1&2};");
    // Quoted texts as the writers store them.
    MMLParaStruct para;
    // Parameters are counted from 0: neid is 0, slot 1, desc 2 and note 3.
    ASSERT_TRUE(cmd.GetPara(2u, para));
    para.paraValues = {XQValue("\"" + x60 + "\"", false), XQValue("\"y\"", false)};
    cmd.UpdatePara(2u, para);
    ASSERT_TRUE(cmd.GetPara(3u, para));
    para.paraValues = {XQValue("\"" + z70 + "\"", false)};
    cmd.UpdatePara(3u, para);
    ConvertCmdSlot(cmd);

    // Lines break once the running count passes 80, except before the last parameter or
    // after the last value of a parameter.
    auto logged = [&](const char* slot) {
        return ":cfg-board:{neid=589825, slot=" + std::string(slot) + ", desc=\"" + x60 + "\"\n  &\"y\", note=\"" +
               z70 + "\", \n  admstate=lock, list=1&2};\n\n";
    };
    // One command gives two entries, first with slot 105 and then with 65541, so the log shows the
    // state on both sides of the conversion.
    EXPECT_EQ(xqtest::TempDir::Read(LogPath()), "old\n" + logged("105") + logged("65541"));
}

// Calls the formatter directly, without a log file, because parameters without values or without a
// name are easier to put together by hand than to parse.
TEST_F(SlotLogTest, LastParameterAndUnnamedCodesAndEmptyParameters) {
    TScriptCmd unnamed(0x7E0000FF);
    MMLParaStruct a, group;
    a.paraName = XQValue("a", false);
    a.paraValues = {XQValue("1", false), XQValue("2", false)};
    group.paraName = XQValue("g", false);
    group.objectGroups.emplace_back();
    // Written straight into the list so that the parameter that has groups but no values reaches
    // the formatter as it is.
    unnamed.m_paraList = {a, group, a};
    // Without a command name the frame, the parameter names and the separators are all missing:
    // one "1" for each of the two a parameters, nothing for the group, then a line end.
    EXPECT_EQ(FormatSlotLogCmd(unnamed), "11\n");

    unsigned long code = 0;
    ASSERT_TRUE(CmdNameConvert::GetCorrespondCmdID("cfg-board", code));
    TScriptCmd empty(code);
    // A command that has a name but no parameters gives no text at all, not even an empty pair of
    // braces.
    EXPECT_EQ(FormatSlotLogCmd(empty), "");

    MMLParaStruct noName, wide;
    noName.paraValues = {XQValue("1", false)};
    wide.paraName = XQValue("w", false);
    wide.paraValues = {XQValue(std::string(90, 'w'), false)};
    TScriptCmd odd(code);
    // The group and the nameless parameter are left out with a trace each, and no stray separator
    // remains in their place.
    odd.m_paraList = {group, a, noName, wide, wide};
    // The second wide parameter passes 80 after its separator but is the last: no break.
    EXPECT_EQ(FormatSlotLogCmd(odd),
              ":cfg-board:{a=1&2, w=" + std::string(90, 'w') + ", w=" + std::string(90, 'w') + "};\n\n");
    EXPECT_TRUE(m_host.Traced("ParaValue List is empty.\n"));
    EXPECT_TRUE(m_host.Traced("ParaName is empty when write command.\n"));
    // One assertion report in total for the three formatter calls above.
    ASSERT_EQ(m_host.Debugs().size(), 1u);
    EXPECT_NE(m_host.Debugs()[0].find("assertion failed for 'false'"), std::string::npos);
}

// The log is an extra: when it cannot be opened or written, the slot still has to become 65541.
// Without the directory each attempt fails at opening and is also reported as a failed write; with
// the full device the file opens and only the write fails.
TEST_F(SlotLogTest, LogFailuresAreTracedAndTheConversionGoesOn) {
    LoadDescriptions();
    SetCvtType(0);
    SetSwitches(1, 1);
    const struct {
        const char* name;
        bool makeDir;       // the "script" directory exists
        bool toFullDevice;  // the log is a link to a device that takes no data
        bool openError;
    } cases[] = {{"no_directory", false, false, true}, {"device_full", true, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xqtest::TempDir root;
        // The descriptions and switches were loaded while the root was still m_dir, so moving the
        // root changes where the log goes and not how the command is converted.
        m_host.SetRoot(root.Path());
        LoadDescriptions();
        if (c.makeDir) root.Write("script/.keep", "");
        // Opening /dev/full succeeds on Linux, but writing to it fails for lack of space, which
        // separates a write error from an open error.
        if (c.toFullDevice) { ASSERT_EQ(symlink("/dev/full", (root.Path() + kSlotConvertLogFile).c_str()), 0); }
        // The host keeps the traces of the previous case, so only those added from here on are
        // counted.
        size_t before = m_host.Traces().size();
        TScriptCmd cmd = Parse(":cfg-board:{neid=589825,slot=105};");
        ConvertCmdSlot(cmd);
        EXPECT_EQ(Values(cmd, "slot"), "65541");
        std::vector<std::string> traces = m_host.Traces();
        int openErrors = 0, writeErrors = 0;
        for (size_t i = before; i < traces.size(); ++i) {
            if (traces[i].find("Open file Log Converted Cmd Error! 2") != std::string::npos) ++openErrors;
            if (traces[i].find("Write cmd failed. cmdList size 1") != std::string::npos) ++writeErrors;
        }
        EXPECT_EQ(openErrors, c.openError ? 2 : 0);  // before and after the conversion
        // Two in both cases, as the command is logged once before and once after the conversion.
        EXPECT_EQ(writeErrors, 2);
        // The temporary root goes out of scope at the end of this round, so the host must not keep
        // pointing to it.
        m_host.SetRoot(m_dir.Path());
    }
}

// The converter changes only the text of a piece; quotes and separators are kept beside it, so
// that joining restores everything else exactly. In "a-b"-c the first hyphen is inside quotes and
// does not cut, giving the texts a-b and c. A separator at the end belongs to the piece before it,
// so a- is one piece and no empty one follows. An empty sign leaves the value whole, and an empty
// value has no pieces.
TEST(SlotValuePieces, CutAndJoinGiveBackTheValue) {
    const struct {
        const char* text;
        const char* sign;
        const char* pieces;  // prefix|text|suffix|trailer per piece, pieces split by " / "
    } cases[] = {
        {"", "-", ""},
        {"9-1-105", "", "|9-1-105||"},
        {"9-1-105", "-", "|9||- / |1||- / |105||"},
        {"a-", "-", "|a||-"},
        {"a&&b&&", "&&", "|a||&& / |b||&&"},
        {"\"a-b\"-c", "-", "\"|a-b|\"|- / |c||"},
        {"\"a-b\"", "-", "\"|a-b|\"|"},
        {"x-\"y\"", "-", "|x||- / \"|y|\"|"},
        {"\"a-b", "-", "\"|a-b||"},
        {"a\"-b", "-", "|a|\"|- / |b||"},
        {"\"", "-", "\"|||"},
        // A quoted text not followed by the sign runs on to the next sign.
        {"\"a\"x-b", "-", "\"|a\"x||- / |b||"},
        {"\"a-\"x", "-", "\"|a-\"x||"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ValuePieces pieces = CutValue(c.text, c.sign);
        std::string shown;
        for (const auto& p : pieces)
            shown += (shown.empty() ? "" : " / ") + p.prefix + "|" + p.text.std() + "|" + p.suffix + "|" + p.trailer;
        EXPECT_EQ(shown, c.pieces);
        // Holds for unbalanced quotes as well, so a malformed value passes through without losing
        // characters.
        EXPECT_EQ(JoinPieces(pieces), c.text);
    }
}

// True only if a single pair of quotes encloses the whole text. "a"-"b" starts and ends with a
// quote but holds two quoted texts, and a lone quote cannot be both the opening and the closing
// one. Where the result is false, the inner text stays empty.
TEST(SlotValuePieces, OneQuotedText) {
    const struct {
        const char* text;
        bool quoted;
        const char* inner;
    } cases[] = {{"\"105\"", true, "105"},   {"\"\"", true, ""}, {"\"", false, ""},
                 {"\"a\"-\"b\"", false, ""}, {"105", false, ""}, {"1\"05\"", false, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string inner;
        EXPECT_EQ(StripQuotes(c.text, inner), c.quoted);
        EXPECT_EQ(inner, c.inner);
    }
}

}  // namespace
