/*
 * Checks how TFileName builds script file names from a type number and name parts, and how it
 * takes such names apart again. The naming style, old or current, is static state shared by the
 * instances: analysing a name sets it and later builds follow it, so the tests set or reset it
 * before they depend on it. FileNameTest runs without an enumeration table, so name parts go in
 * without a suffix, while FileNameSwitchTest writes a table and a user configuration to exercise
 * the "scriptname" and "encoding" switches. The rest covers the name checks in safename.h, the
 * registry of export name functions and the type titles.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_fixture.h"
#include "recording_host.h"
#include "safename.h"
#include "scriptutil/tfilename.h"
#include "scriptutil/xqscriptenummgr.h"
#include "temp_dir.h"
#include "type_titles.h"
#include "xqplatform/hostapi.h"
#include "xqplatform/xqhost.h"

using namespace NSXQ_script;

namespace {

const char* StyleName(ScriptFileNameSytle s) { return s == SCRIPT_FILENAME_STYLE_OLD ? "old" : "current"; }

class FileNameTest : public testing::Test {
protected:
    void SetUp() override {
        XQScriptEnumMgr::Destroy();  // no switches: names are used as given
        // The style is static and would otherwise carry over from whichever test ran before.
        TFileName::ResetScriptFileNameStyle();
    }
    void TearDown() override {
        // Drops the shared instance together with its registered functions, so the next test
        // starts with an empty registry.
        TFileName::destroy();
        TFileName::ResetScriptFileNameStyle();
    }
    // The only way to the old style is analysing an old-style name, as the callers do.
    static void UseStyle(ScriptFileNameSytle style) {
        TFileName::ResetScriptFileNameStyle();
        if (style == SCRIPT_FILENAME_STYLE_OLD) {
            TFileName scratch;
            // "NetCfg_" is a prefix of the old style only, so reading it switches the static
            // style. The object itself is not needed afterwards.
            scratch.SetFileName("NetCfg_x.txt");
        }
        // A fatal assertion leaves only the function it stands in, so on a mismatch the calling
        // test still goes on, with the failure recorded.
        ASSERT_EQ(TFileName::GetScriptFileNameStyle(), style);
    }
    // Failed assertions of the tested code show up among the host's debug messages, which is where
    // the tests look for them.
    bool DebugHas(const std::string& text) const {
        for (const auto& d : m_host.Debugs())
            if (d.find(text) != std::string::npos) return true;
        return false;
    }
    // Declared ahead of m_scope, which keeps to its address; reverse destruction then ends the
    // scope before the host.
    xqtest::RecordingHost m_host;
    NSXQ_util::XQScopedHost m_scope{&m_host};
};

// Without a "scriptname" or "encoding" switch the name parts are used as given.
struct RoundTrip {
    // In force while the name is built; analysedStyle is what reading that name back must leave.
    // They differ where both styles write the same text.
    ScriptFileNameSytle style;
    unsigned int type;
    bool neSpecific;
    const char* fileName;
    unsigned int analysedType;
    unsigned long neId;  // expected after analysis
    const char* part;    // NE name (NE-specific) or NM name
    ScriptFileNameSytle analysedStyle;
};

// The same NE ID appears in two spellings: the current style writes it in decimal as 589825, the
// old style in hexadecimal as 0x90001.
const RoundTrip kRoundTrips[] = {
    {SCRIPT_FILENAME_STYLE_CURRENT, 1, true, "NEData_589825_ne1.txt", 1, 589825, "ne1", SCRIPT_FILENAME_STYLE_CURRENT},
    {SCRIPT_FILENAME_STYLE_CURRENT, 2, true, "NEPort_589825_ne1.txt", 2, 589825, "ne1", SCRIPT_FILENAME_STYLE_CURRENT},
    {SCRIPT_FILENAME_STYLE_CURRENT, 3, false, "NWCfg_nm.txt", 3, 0, "nm", SCRIPT_FILENAME_STYLE_CURRENT},
    {SCRIPT_FILENAME_STYLE_CURRENT, 4, false, "NWNeList_nm.txt", 4, 0, "nm", SCRIPT_FILENAME_STYLE_CURRENT},
    {SCRIPT_FILENAME_STYLE_CURRENT, 5, false, "NMInfo_nm.txt", 5, 0, "nm", SCRIPT_FILENAME_STYLE_CURRENT},
    {SCRIPT_FILENAME_STYLE_CURRENT, 6, false, "NWSvcData_nm.txt", 6, 0, "nm", SCRIPT_FILENAME_STYLE_CURRENT},
    {SCRIPT_FILENAME_STYLE_CURRENT, 7, true, "Err_589825.txt", 7, 589825, "", SCRIPT_FILENAME_STYLE_CURRENT},
    {SCRIPT_FILENAME_STYLE_CURRENT, 10, false, "NWMDCfg.txt", 10, 0, "", SCRIPT_FILENAME_STYLE_CURRENT},
    {SCRIPT_FILENAME_STYLE_CURRENT, 15, false, "NWTemplate_nm.txt", 15, 0, "nm", SCRIPT_FILENAME_STYLE_CURRENT},
    {SCRIPT_FILENAME_STYLE_OLD, 1, true, "NEData_0x90001_ne1.txt", 1, 0x90001, "ne1", SCRIPT_FILENAME_STYLE_OLD},
    {SCRIPT_FILENAME_STYLE_OLD, 2, true, "NEPort_0x90001_ne1.txt", 2, 0x90001, "ne1", SCRIPT_FILENAME_STYLE_OLD},
    {SCRIPT_FILENAME_STYLE_OLD, 3, false, "NetCfg_nm.txt", 3, 0, "nm", SCRIPT_FILENAME_STYLE_OLD},
    {SCRIPT_FILENAME_STYLE_OLD, 4, false, "NeList_nm.txt", 4, 0, "nm", SCRIPT_FILENAME_STYLE_OLD},
    // These names are the same in both styles, so they read back as the current style.
    {SCRIPT_FILENAME_STYLE_OLD, 5, false, "NMInfo_nm.txt", 5, 0, "nm", SCRIPT_FILENAME_STYLE_CURRENT},
    {SCRIPT_FILENAME_STYLE_OLD, 6, false, "NWSvcData_nm.txt", 6, 0, "nm", SCRIPT_FILENAME_STYLE_CURRENT},
    {SCRIPT_FILENAME_STYLE_OLD, 7, true, "Err_0x90001.txt", 7, 0x90001, "", SCRIPT_FILENAME_STYLE_OLD},
    {SCRIPT_FILENAME_STYLE_OLD, 10, false, "NWMDCfg.txt", 10, 0, "", SCRIPT_FILENAME_STYLE_CURRENT},
    {SCRIPT_FILENAME_STYLE_OLD, 15, false, "NWTemplate_nm.txt", 15, 0, "nm", SCRIPT_FILENAME_STYLE_CURRENT},
};

TEST_F(FileNameTest, GeneratedNamesAnalyseBackForEveryTypeAndStyle) {
    for (const RoundTrip& c : kRoundTrips) {
        SCOPED_TRACE(std::string(StyleName(c.style)) + " " + c.fileName);
        // Has to be repeated for each row, because the analysis at the end of the previous row may
        // have changed the shared style.
        UseStyle(c.style);
        TFileName built;
        // The overload with an NE ID fills the NE name, the one without fills the NM name. The ID
        // 0x90001 is 589825 in decimal.
        bool ok = c.neSpecific ? built.SetFileName(c.type, 0x90001ul, "ne1") : built.SetFileName(c.type, "nm");
        ASSERT_TRUE(ok);
        EXPECT_EQ(built.GetFileName(), c.fileName);
        EXPECT_EQ(built.GetScriptType(), c.type);

        // A new object, so that no part can be left over from building and each value must come
        // from the text.
        TFileName analysed;
        ASSERT_TRUE(analysed.SetFileName(built.GetFileName().c_str()));
        EXPECT_EQ(analysed.GetScriptType(), c.analysedType);
        EXPECT_EQ(analysed.GetNEId(), c.neId);
        // Type 7 names carry the ID but no NE name, so the "ne1" passed to the build cannot be
        // recovered.
        EXPECT_EQ(c.neSpecific ? analysed.GetNEName() : analysed.GetNMName(),
                  c.type == 7 ? std::string() : std::string(c.part));
        EXPECT_EQ(TFileName::GetScriptFileNameStyle(), c.analysedStyle);
    }
}

struct Analysis {
    const char* fileName;
    // 8 is the general type, given to names with no known prefix and also to "NEData_x.txt", which
    // lacks the second "_" that closes an NE ID.
    unsigned int type;
    // Read as decimal, or as hexadecimal after "0x" or "0X". Text that is no number, or more than
    // 32 bits such as 0x1FFFFFFFF, gives 0.
    unsigned long neId;
    const char* neName;  // expected NE name (starts as "old")
    const char* nmName;  // expected NM name (starts as "old")
    // Follows from a prefix that only the old style has, or from an NE ID written with "0x". Names
    // showing neither sign set the current style, even if the old one was in force.
    ScriptFileNameSytle style;
};

// Prefixes match without regard to case. The name part runs from its "_" to the extension, so
// "nedata_12_x_(UTF-8).txt" yields "x_(UTF-8)" with the suffix included, and "NWCfg_ab", having no
// extension, yields an empty name.
const Analysis kAnalyses[] = {
    {"NetCfg_abc.txt", 3, 0, "old", "abc", SCRIPT_FILENAME_STYLE_OLD},
    {"NWCfg_abc.txt", 3, 0, "old", "abc", SCRIPT_FILENAME_STYLE_CURRENT},
    {"nwnelist_abc.txt", 4, 0, "old", "abc", SCRIPT_FILENAME_STYLE_CURRENT},
    {"NELIST_abc.txt", 4, 0, "old", "abc", SCRIPT_FILENAME_STYLE_OLD},
    {"NEData_0x90001_ne1.txt", 1, 0x90001, "ne1", "old", SCRIPT_FILENAME_STYLE_OLD},
    {"nedata_12_x_(UTF-8).txt", 1, 12, "x_(UTF-8)", "old", SCRIPT_FILENAME_STYLE_CURRENT},
    {"NEPort_0XABCDEF01_p.txt", 2, 0xABCDEF01, "p", "old", SCRIPT_FILENAME_STYLE_OLD},
    // "0x" in the NE name does not make a decimal NE ID an old-style one.
    {"NEData_123_box0x.txt", 1, 123, "box0x", "old", SCRIPT_FILENAME_STYLE_CURRENT},
    // An NE ID neither style can read: the type only.
    {"NEData_abc_ne1.txt", 1, 0, "old", "old", SCRIPT_FILENAME_STYLE_CURRENT},
    {"NEData_0x1FFFFFFFF_ne1.txt", 1, 0, "old", "old", SCRIPT_FILENAME_STYLE_CURRENT},
    {"NEData_x.txt", 8, 0, "old", "old", SCRIPT_FILENAME_STYLE_CURRENT},
    {"errlist.txt", 7, 0, "old", "old", SCRIPT_FILENAME_STYLE_CURRENT},
    {"ERRORS", 7, 0, "old", "old", SCRIPT_FILENAME_STYLE_CURRENT},
    {"err", 8, 0, "old", "old", SCRIPT_FILENAME_STYLE_CURRENT},
    {"Err_x.txt", 7, 0, "old", "old", SCRIPT_FILENAME_STYLE_CURRENT},
    {"nwmdcfg.txt", 10, 0, "old", "old", SCRIPT_FILENAME_STYLE_CURRENT},
    {"NWSvcCmd_a.txt", 6, 0, "old", "a", SCRIPT_FILENAME_STYLE_CURRENT},
    {"UserCfgParam_u.txt", 40, 0, "old", "u", SCRIPT_FILENAME_STYLE_CURRENT},
    {"NMInfo_.txt", 5, 0, "old", "", SCRIPT_FILENAME_STYLE_CURRENT},
    {"NWCfg_ab", 3, 0, "old", "", SCRIPT_FILENAME_STYLE_CURRENT},
    {"plain.txt", 8, 0, "old", "old", SCRIPT_FILENAME_STYLE_CURRENT},
    // An unknown prefix is a general script, but its NE part is still read.
    {"foo_12_bar.txt", 8, 12, "bar", "old", SCRIPT_FILENAME_STYLE_CURRENT},
};

TEST_F(FileNameTest, AnalysesNamesFromOutside) {
    for (const Analysis& c : kAnalyses) {
        SCOPED_TRACE(c.fileName);
        TFileName name;
        // Parts a name does not carry keep what an earlier analysis left.
        ASSERT_TRUE(name.SetFileName("NEData_77_old.txt"));
        // Leaves "old" in the NM name while the NE name keeps the "old" of the call before. The ID
        // 77 does not last in the same way: rows without a readable ID expect 0.
        ASSERT_TRUE(name.SetFileName("NWCfg_old.txt"));
        // Begins with the opposite of the expected style, so the check at the end can pass only if
        // the analysis itself set it.
        UseStyle(c.style == SCRIPT_FILENAME_STYLE_OLD ? SCRIPT_FILENAME_STYLE_CURRENT : SCRIPT_FILENAME_STYLE_OLD);
        ASSERT_TRUE(name.SetFileName(c.fileName));
        EXPECT_EQ(name.GetFileName(), c.fileName);
        EXPECT_EQ(name.GetScriptType(), c.type);
        EXPECT_EQ(name.GetNEId(), c.neId);
        EXPECT_EQ(name.GetNEName(), c.neName);
        EXPECT_EQ(name.GetNMName(), c.nmName);
        EXPECT_EQ(TFileName::GetScriptFileNameStyle(), c.style);
    }
}

TEST_F(FileNameTest, RefusesUnsafeNames) {
    // 6 + 250 + 4 = 260 bytes, over the limit of 255.
    const std::string tooLong = "NWCfg_" + std::string(250, 'a') + ".txt";
    // The length is given because construction from a plain C string would stop at the zero byte;
    // the 13 counts that byte too.
    const std::string withZero("NWCfg_a\0b.txt", 13);
    struct Case {
        const char* label;
        const char* name;
    } cases[] = {
        {"parent", "../NWCfg_a.txt"},
        {"directory", "dir/NWCfg_a.txt"},
        {"dots", "NWCfg_a..txt"},
        {"backslash", "NWCfg_a\\b.txt"},
        {"empty", ""},
        {"null", nullptr},
        {"over-long", tooLong.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        UseStyle(SCRIPT_FILENAME_STYLE_OLD);
        TFileName name;
        ASSERT_TRUE(name.SetFileName("NEData_5_ne.txt"));
        // Analysing "NEData_5_ne.txt" has just set the current style. Going back to the old one
        // makes it visible that a refused name leaves the style alone.
        UseStyle(SCRIPT_FILENAME_STYLE_OLD);
        EXPECT_FALSE(name.SetFileName(c.name));
        // A refusal resets the object to the general type with no ID and no file name, so nothing
        // of the valid name before it can be taken for the refused one.
        EXPECT_EQ(name.GetScriptType(), 8u);
        EXPECT_EQ(name.GetNEId(), 0u);
        EXPECT_EQ(name.GetFileName(), "");
        EXPECT_EQ(TFileName::GetScriptFileNameStyle(), SCRIPT_FILENAME_STYLE_OLD);
    }
    EXPECT_TRUE(m_host.Traced("Refuse script file name"));
    // The text up to a zero byte is all a C string carries; the checks see the whole text.
    EXPECT_FALSE(IsSafeFileName(withZero));
    // 255 bytes is the longest accepted name, 256 the shortest refused for its length.
    EXPECT_TRUE(IsSafeFileName(std::string(255, 'a')));
    EXPECT_FALSE(IsSafeFileName(std::string(256, 'a')));
}

TEST_F(FileNameTest, BuiltNamesStayOneDirectoryEntry) {
    const std::string han = "\xE4\xB8\xAD";  // one three-byte character
    std::string longHan;
    for (int i = 0; i < 100; ++i) longHan += han;  // 300 bytes
    std::string cutHan;
    // 200 / 3 leaves 66 whole characters, or 198 bytes; a 67th would end at byte 201.
    for (int i = 0; i < 66; ++i) cutHan += han;  // the most whole characters in 200 bytes
    struct Case {
        const char* label;
        std::string neName;
        // Each ".." turns into two underscores and each slash or backslash into one, so "../../"
        // becomes six. A single dot stays, which is why "a...b" ends up as "a__.b".
        std::string expectedPart;
    } cases[] = {
        {"parent directories", "../../etc/passwd", "______etc_passwd"},
        {"backslashes", "a\\b", "a_b"},
        {"dots", "a...b", "a__.b"},
        {"over-long", std::string(300, 'n'), std::string(200, 'n')},
        {"cut between characters", longHan, cutHan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TFileName name;
        ASSERT_TRUE(name.SetFileName(1, 7, c.neName.c_str()));
        // The getter returns the cleaned and shortened name, the same text that stands in the file
        // name, so building and reading back agree.
        EXPECT_EQ(name.GetNEName(), c.expectedPart);
        EXPECT_EQ(name.GetFileName(), "NEData_7_" + c.expectedPart + ".txt");
        EXPECT_TRUE(IsSafeFileName(name.GetFileName()));
        TFileName back;
        ASSERT_TRUE(back.SetFileName(name.GetFileName().c_str()));
        EXPECT_EQ(back.GetScriptType(), 1u);
        EXPECT_EQ(back.GetNEId(), 7u);
        EXPECT_EQ(back.GetNEName(), c.expectedPart);
    }
    std::string path;
    EXPECT_TRUE(JoinInsideDir("/srv/script", "NWCfg_a.txt", path));
    EXPECT_EQ(path, "/srv/script/NWCfg_a.txt");
    // A directory that already ends in a slash does not get a second one.
    EXPECT_TRUE(JoinInsideDir("/srv/script/", "NWCfg_a.txt", path));
    EXPECT_EQ(path, "/srv/script/NWCfg_a.txt");
    EXPECT_FALSE(JoinInsideDir("/srv/script", "..", path));
    EXPECT_FALSE(JoinInsideDir("/srv/script", "../x", path));
    // The two refused joins left the output argument untouched, so it still holds the last good
    // path; a caller has to look at the return value.
    EXPECT_EQ(path, "/srv/script/NWCfg_a.txt");
}

TEST_F(FileNameTest, NamesNoCodeSetCarriesAreDropped) {
    struct Case {
        unsigned int type;
        bool neSpecific;
        // The bytes FF FE are not valid UTF-8. Such a name is treated like a null one and the part
        // stays empty, except that type 5 falls back to "Local NM". The accented and Chinese names
        // keep their UTF-8 bytes unchanged.
        const char* name;
        const char* fileName;
    } cases[] = {
        {5, false, "\xFF\xFE", "NMInfo_Local NM.txt"},
        {3, false, "\xFF\xFE", "NWCfg_.txt"},
        {1, true, "\xFF\xFE", "NEData_3_.txt"},
        {1, true, nullptr, "NEData_3_.txt"},
        {3, false, nullptr, "NWCfg_.txt"},
        {3, false, "\xE7\xBD\x91\xE7\xAE\xA1", "NWCfg_\xE7\xBD\x91\xE7\xAE\xA1.txt"},  // GBK carries it
        {3, false, "caf\xC3\xA9", "NWCfg_caf\xC3\xA9.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        TFileName name;
        ASSERT_TRUE(c.neSpecific ? name.SetFileName(c.type, 3, c.name) : name.SetFileName(c.type, c.name));
        EXPECT_EQ(name.GetFileName(), c.fileName);
    }
    // Without the switches in the enumeration table both readers say so.
    EXPECT_TRUE(m_host.Traced("Get scriptname cfg failed"));
    EXPECT_TRUE(m_host.Traced("Get encoding cfg  failed!"));
}

TEST_F(FileNameTest, TypesWithoutANameBuildNothing) {
    struct Case {
        unsigned int type;
        // Type 8 is turned down silently, while 40 and 99 also report a failed assertion through
        // the host.
        bool asserted;
    } cases[] = {{8, false}, {40, true}, {99, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        TFileName name;
        ASSERT_TRUE(name.SetFileName(3, "keep"));
        // Taken just before the call, so that only messages from this call count towards the
        // asserted flag.
        size_t debugsBefore = m_host.Debugs().size();
        EXPECT_FALSE(name.SetFileName(c.type, "nm"));
        // After a failed build the object is mixed: the file name is still the one from the last
        // success, but the script type is already the new one. Callers cannot rely on the two
        // belonging together.
        EXPECT_EQ(name.GetFileName(), "NWCfg_keep.txt");
        EXPECT_EQ(name.GetScriptType(), c.type);
        EXPECT_EQ(m_host.Debugs().size() > debugsBefore, c.asserted);
    }
    EXPECT_TRUE(DebugHas("tfilename.cpp"));
    EXPECT_TRUE(DebugHas("assertion failed for 'false'."));

    TFileName ne;
    EXPECT_TRUE(ne.SetFileName(3, 1, "ne"));  // built as its pattern allows, but reported
    EXPECT_TRUE(DebugHas("assertion failed for '1 == scType || 2 == scType'."));
}

TEST_F(FileNameTest, TypeNamesFollowTheStyle) {
    struct Case {
        unsigned int type;
        // The styles need different arguments for the NE ID: the current pattern takes it as text
        // through %s, the old one as a number through 0x%X. Type 7 has %s in both, yet its ID
        // still follows the style, as Err_589825.txt and Err_0x90001.txt show in kRoundTrips.
        const char* current;
        const char* old;
    } cases[] = {
        {1, "NEData_%s_%s.txt", "NEData_0x%X_%s.txt"},
        {2, "NEPort_%s_%s.txt", "NEPort_0x%X_%s.txt"},
        {3, "NWCfg_%s.txt", "NetCfg_%s.txt"},
        {4, "NWNeList_%s.txt", "NeList_%s.txt"},
        {5, "NMInfo_%s.txt", "NMInfo_%s.txt"},
        {6, "NWSvcData_%s.txt", "NWSvcData_%s.txt"},
        {7, "Err_%s.txt", "Err_%s.txt"},
        {8, "", ""},
        {10, "NWMDCfg.txt", "NWMDCfg.txt"},
        {15, "NWTemplate_%s.txt", "NWTemplate_%s.txt"},
        {40, "", ""},
        {0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        UseStyle(SCRIPT_FILENAME_STYLE_CURRENT);
        EXPECT_EQ(TFileName::GetTypeName(c.type), c.current);
        UseStyle(SCRIPT_FILENAME_STYLE_OLD);
        EXPECT_EQ(TFileName::GetTypeName(c.type), c.old);
    }
    // An analysed name sets the style for the names built after it; a reset restores it.
    TFileName name;
    // Matches the old prefix "NeList_" despite the capitals, which switches the style for the next
    // build of any object.
    name.SetFileName("NEList_x.txt");
    ASSERT_TRUE(name.SetFileName(3, "nm"));
    EXPECT_EQ(name.GetFileName(), "NetCfg_nm.txt");
    TFileName::ResetScriptFileNameStyle();
    ASSERT_TRUE(name.SetFileName(3, "nm"));
    EXPECT_EQ(name.GetFileName(), "NWCfg_nm.txt");
}

// The two functions give different results for the same type, so the call further down proves
// which one is registered.
std::string ExportNameA(unsigned int type) { return "a" + std::to_string(type); }
std::string ExportNameB(unsigned int type) { return "b" + std::to_string(type); }

TEST_F(FileNameTest, ExportFileNameFunctionsAndTheSharedInstance) {
    TFileName* shared = TFileName::Instance();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(TFileName::Instance(), shared);

    // A null function is reported and not stored, so the lookup that follows reports a missing
    // entry and returns null.
    shared->registerGetExportFileNameFunc(3, nullptr);
    EXPECT_TRUE(m_host.Traced(">> Error:Regeister a NULL transact function!!\nScriptType=3"));
    EXPECT_EQ(shared->getGetExportFileNameFunc(3), nullptr);
    EXPECT_TRUE(m_host.Traced(">> Error:get transact function fail!! ScriptType = 3"));

    shared->registerGetExportFileNameFunc(3, &ExportNameA);
    ASSERT_EQ(shared->getGetExportFileNameFunc(3), &ExportNameA);
    shared->registerGetExportFileNameFunc(3, &ExportNameB);  // replaces
    ASSERT_EQ(shared->getGetExportFileNameFunc(3), &ExportNameB);
    EXPECT_EQ(shared->getGetExportFileNameFunc(3)(3), "b3");

    TFileName copy(*shared);  // copies the registry too
    EXPECT_EQ(copy.getGetExportFileNameFunc(3), &ExportNameB);

    // The pointer in shared is dangling from here on; only the instance fetched next may be used.
    TFileName::destroy();
    TFileName* fresh = TFileName::Instance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getGetExportFileNameFunc(3), nullptr);  // a new, empty registry
    // An object that was neither built nor analysed has type 0, not the general type 8 that a
    // refused name leaves.
    EXPECT_EQ(fresh->GetScriptType(), 0u);
    EXPECT_EQ(fresh->GetNEId(), 0u);
}

}  // namespace

namespace {

// The switches come from the enumeration table: "scriptname" from the file, "encoding" from
// the user configuration (an absent value counts as 0).
class FileNameSwitchTest : public xqtest::HostFixture {
protected:
    void SetUp() override {
        // The enumeration table is shared state as well, and one left loaded would decide the
        // switches for this test.
        XQScriptEnumMgr::Destroy();
        TFileName::ResetScriptFileNameStyle();
    }
    void TearDown() override {
        // Removes the loaded table again, since tests of the other fixture rely on there being
        // none.
        XQScriptEnumMgr::Destroy();
        TFileName::destroy();
        TFileName::ResetScriptFileNameStyle();
    }
    // A null scriptName leaves that entry out altogether, which is how the rows reach the "Get
    // scriptname cfg failed" trace. The "encoding" entry is written regardless, because its value
    // comes from the user configuration.
    void WriteTable(const char* scriptName) {
        std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ScriptEnum>\n  <Cmd name=\"scriptcfg\" cmdid=\"0\">\n"
            "    <Para name=\"encoding\" type=\"enum\" extendid=\"0\"><Value num=\"1\" "
            "str=\"curscriptencoding\"/></Para>\n";
        if (scriptName)
            xml += std::string("    <Para name=\"scriptname\" type=\"enum\" extendid=\"0\"><Value num=\"") +
                   scriptName + "\" str=\"forcewithoutnename\"/></Para>\n";
        xml += "  </Cmd>\n</ScriptEnum>\n";
        m_dir.Write("cbb/trans/core/conf/xml/script/script_enum.xml", xml);
    }
};

TEST_F(FileNameSwitchTest, NamePartsFollowTheSwitches) {
    struct Case {
        const char* label;
        // "0" keeps the name part and "1" leaves it out. Left out, the part is empty and gives
        // "NWCfg__(UTF-8).txt", except for type 5, which puts "Local NM" there.
        const char* scriptName;  // null: no such entry
        // Picks the suffix: 0 for GBK, 1 for UTF-8, 2 for ISO8859-1. Another number such as 7 adds
        // none.
        const char* encoding;    // user configuration; null: absent
        bool oldStyle;
        unsigned int type;
        const char* fileName;
        const char* trace;
    } cases[] = {
        {"utf-8 suffix", nullptr, "1", false, 1, "NEData_589825_ne1_(UTF-8).txt",
         "Get cfg from cfgfile succed encoding = 1"},
        {"utf-8 suffix, old style", nullptr, "1", true, 1, "NEData_0x90001_ne1_(UTF-8).txt",
         "Get scriptname cfg failed"},
        {"gbk suffix", "0", "0", false, 2, "NEPort_589825_ne1_(GBK).txt", "Get cfg from cfgfile succed scriptname = 0"},
        {"absent encoding reads as gbk", "0", nullptr, false, 3, "NWCfg_nm_(GBK).txt", "succed encoding = 0"},
        {"latin-1 suffix", "0", "2", false, 4, "NWNeList_nm_(ISO8859-1).txt", "succed encoding = 2"},
        {"other number: no suffix", "0", "7", false, 15, "NWTemplate_nm.txt", "succed encoding = 7"},
        {"names left out, local nm", "1", "1", false, 5, "NMInfo_Local NM_(UTF-8).txt", "succed scriptname = 1"},
        {"names left out, network", "1", "1", false, 3, "NWCfg__(UTF-8).txt", "succed scriptname = 1"},
        {"names left out, ne", "1", "1", false, 1, "NEData_589825__(UTF-8).txt", "succed scriptname = 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The previous row's table has to go before this row's is loaded, or its switches could
        // still apply.
        XQScriptEnumMgr::Destroy();
        // A host of its own for each row keeps the trace check from matching a message of an
        // earlier one. It needs the root set to the fixture's directory, where the table is
        // written.
        xqtest::RecordingHost host;
        host.SetRoot(m_dir.Path());
        NSXQ_util::XQScopedHost scope(&host);
        WriteTable(c.scriptName);
        if (c.encoding) host.SetUserConfig("TRANS", "encoding", c.encoding);
        // Comes after the table is written and the row's host is in place, because it loads from
        // that file.
        XQScriptEnumMgr::Loader enums;
        ASSERT_EQ(enums.Result(), 0);
        TFileName::ResetScriptFileNameStyle();
        // Has to follow the reset, which would undo it. The temporary object is enough, as the
        // style is static.
        if (c.oldStyle) TFileName().SetFileName("NetCfg_x.txt");

        TFileName name;
        bool ne = c.type == 1 || c.type == 2;
        ASSERT_TRUE(ne ? name.SetFileName(c.type, 0x90001ul, "ne1") : name.SetFileName(c.type, "nm"));
        EXPECT_EQ(name.GetFileName(), c.fileName);
        EXPECT_TRUE(host.Traced(c.trace));

        TFileName back;  // the suffix is part of the name read back
        ASSERT_TRUE(back.SetFileName(name.GetFileName().c_str()));
        EXPECT_EQ(back.GetScriptType(), c.type);
        // Both sides include the suffix: in the first row the built object and the one read back
        // must each give "ne1_(UTF-8)".
        EXPECT_EQ(ne ? back.GetNEName() : back.GetNMName(), ne ? name.GetNEName() : name.GetNMName());
    }
}

TEST(ScriptTypeTitle, NamesEachTypeAsItsHeaderDoes) {
    for (const xqtest::TypeTitle& entry : xqtest::ExpectedTypeTitles()) {
        SCOPED_TRACE(entry.type);
        // Needed besides the comparison below, because EXPECT_STREQ takes two null pointers as
        // equal.
        ASSERT_NE(NSXQ_script::ScriptTypeTitle(entry.type), nullptr);
        EXPECT_STREQ(NSXQ_script::ScriptTypeTitle(entry.type), entry.title);
    }
    // Numbers without a title give null, so callers have to check before using the text. The
    // general type 8 is among them.
    for (unsigned int none : {0u, 8u, 9u, 11u, 41u, 0xFFFFFFFFu})
        EXPECT_EQ(NSXQ_script::ScriptTypeTitle(none), nullptr) << none;
}

}  // namespace
