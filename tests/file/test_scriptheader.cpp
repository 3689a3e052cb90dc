/*
 * Checks how script headers are written and read back: version texts, encoding line, slot flags,
 * management-system line, title, creation line and closing check code. Reading tests write a small
 * file, attach or open it, run the header probes and compare the object's state; writing tests
 * compare the produced text byte for byte. The fixture pins clock, UTC offset and user name in the
 * host, which makes the creation line predictable. The conversion store and the enumeration tables
 * are shared instances, so the fixtures destroy them to keep one test's settings from reaching the
 * next.
 */
#include <gtest/gtest.h>

#include "host_fixture.h"
#include "number_texts.h"

#include <string>
#include <vector>

#include "fileimpl_header.h"
#include "fixture_files.h"
#include "recording_host.h"
#include "type_titles.h"
#include "scriptutil/convertdatastore.h"
#include "scriptutil/scriptescape.h"
#include "scriptutil/scriptenumcfg.h"
#include "scriptutil/xqscriptenummgr.h"
#include "fileimpl_access.h"
#include "scriptutil/tscriptfileimpl.h"
#include "temp_dir.h"
#include "xqplatform/hostapi.h"
#include "xqplatform/xqhost.h"

using namespace NSXQ_script;

namespace {

// 2023-11-14 22:13:20 UTC, shown one hour ahead of UTC.
constexpr int64_t kNow = 1700000000;
const char kLocalTime[] = "2023-11-14 23:13:20";

class ScriptHeader : public xqtest::HostFixture {
protected:
    void SetUp() override {
        m_host.FixClock(kNow);
        m_host.FixUtcOffset(3600);
        m_host.FixUserName("alice");
    }
    // The store outlives a single test. Some tests set its NE language or conversion type, and
    // without this those values would decide the encoding expected by later tests.
    void TearDown() override { XQConvertDataStorage::Destroy(); }

    // The header writers take the management-system version from the VER entry of this file under
    // the host's root.
    void SetNMVersion(const std::string& value) { m_dir.Write("conf/orb.cfg", "VER = " + value + "\n"); }

    bool Asserted(const std::string& text) const { return m_host.Asserted(text); }
};

TEST(ScriptVersionText, FullAndShortForms) {
    struct Case {
        const char* text;
        bool full;
        bool ok;
        unsigned long version;
    };
    // The full form has fifteen characters, and its hexadecimal parts are added, not placed in
    // separate bytes. V200R003C01B010 gives 0x02000000 + 0x030000 + 0x0100 + 0x10 = 0x02030110. In
    // VF00RFFFCFFBFFF the sum 0x0F000000 + 0x0FFF0000 + 0xFF00 + 0xFFF carries over into the
    // higher parts and ends as 0x1F000EFF; combining the parts with a bitwise OR would give
    // another number.
    const Case cases[] = {
        {"V200R003C01B010", true, true, 0x02030110},  // 2.3.1.16
        {"VF00RFFFCFFBFFF", true, true, 0x1F000EFF},  // wide parts overlap, kept to 32 bits
        {"V200R003C01B01", true, false, 0},           // 14 characters
        {"V200R003C01B0100", true, false, 0},         // 16 characters
        {"X200R003C01B010", true, false, 0},
        {"AV00R003C01B010", true, false, 0},  // first V not at the start
        {"V200X003C01B010", true, false, 0},
        {"V200R003X01B010", true, false, 0},
        {"V200R003C01X010", true, false, 0},
        {"VG00R003C01B010", true, false, 0},  // not a hexadecimal digit
        {"V200R0 3C01B010", true, false, 0},
        {"V100R002C01\n", false, true, 0x03020100},  // 3.2.1.0
        {"V100R002C01;", false, true, 0x03020100},
        {"VD00R0FFC10\n", false, true, 0x0FFF1000},
        {"V100R002C01", false, false, 0},      // 11 characters
        {"V100R002C01\n\n", false, false, 0},  // 13 characters
        {" V100R002C0", false, false, 0},
        {"V1R0R002C01\n", false, false, 0},  // first R not at index 4
        {"V100R002X01\n", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        unsigned long version = 0;
        bool ok = c.full ? ParseFullVersionText(c.text, version) : ParseShortVersionText(c.text, version);
        EXPECT_EQ(ok, c.ok);
        if (c.ok) { EXPECT_EQ(version, c.version); }
    }
}

TEST(ScriptVersionText, ScanOfTheProbe) {
    struct Case {
        const char* name;
        std::string probe;
        unsigned long version;
    };
    // Differs from the values the cases set, so an untouched version can be told from a default
    // one.
    const unsigned long kKeep = 0x01020304;
    // A LUMEN marker whose text does not parse yields 0x02010302, a NOVAX marker 0x03010101, and a
    // probe with no marker leaves the caller's value alone. On an EMS line five characters after
    // LUMEN are skipped: that removes " NM  " in the second case, but "V200R" in the third, and
    // the remaining 003C01B010 is no version. A LUMEN NM line wins even when it stands after an
    // EMS line.
    const Case cases[] = {
        {"LUMEN NM", "// LUMEN NM version = LUMENV200R003C01B010\n", 0x02030110},
        {"EMS LUMEN, five more characters", "// EMS version = LUMEN NM  V200R003C01B010\n", 0x02030110},
        {"EMS LUMEN, text right after the marker", "// EMS version = LUMENV200R003C01B010\n", 0x02010302},
        {"NOVAX", "// EMS version = NOVAXV100R002C01\n", 0x03020100},
        {"NOVAX with a blank", "// EMS version = NOVAX V100R002C01\n", 0x03010101},
        {"14 characters", "// LUMEN NM version = LUMENV200R003C01B01", 0x02010302},
        {"16 characters", "// LUMEN NM version = LUMENV2000R03C01B010\n", 0x02010302},
        {"marker at the end", "// EMS version = LUMEN", 0x02010302},
        {"NOVAX at the end", "// EMS version = NOVAX", 0x03010101},
        {"no marker", "// EMS version = V200R003C01B010\n", kKeep},
        {"LUMEN NM before EMS", "// EMS version = NOVAXV100R002C01\n// LUMEN NM version = LUMENV200R003C01B010\n",
         0x02030110},
        {"inside a line", "x// EMS version = NOVAXV100R002C01\n", 0x03020100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned long version = kKeep;
        ScanVersionInProbe(c.probe, version);
        EXPECT_EQ(version, c.version);
    }
}

TEST(ScriptVersionText, TitlesAndVersionForm) {
    EXPECT_STREQ(ScriptTypeTitle(1), "NE Configuration Data Script");
    EXPECT_STREQ(ScriptTypeTitle(40), "Usercfgparam Information");
    // Null marks a type without a title, which the exporter lines and the member header further
    // down turn into a refusal.
    EXPECT_EQ(ScriptTypeTitle(8), nullptr);
    EXPECT_EQ(ScriptTypeTitle(0), nullptr);
    // One decimal number per byte, highest byte first.
    EXPECT_EQ(FormatScriptVersion(0x02010302), "2.1.3.2");
    EXPECT_EQ(FormatScriptVersion(0xFF00800A), "255.0.128.10");
}

TEST(ScriptVersionText, PublicTextAndParse) {
    EXPECT_EQ(ScriptVersionText(0x03080000), "3.8.0.0");
    EXPECT_EQ(ScriptVersionText(0x1FF00800Aul), "255.0.128.10");  // kept to 32 bits
    // A part may have leading zeros up to three digits in all, so 003 passes and 0003 does not.
    // Parts above 255, a missing, empty or additional part, and a leading blank are refused.
    xqtest::ExpectNumberTexts(ParseScriptVersionText,
                              {
                                  {"3.8.0.0", true, 0x03080000},
                                  {"255.255.255.255", true, 0xFFFFFFFF},
                                  {"003.8.0.0", true, 0x03080000},
                                  {"3.8.256.0", false, 7},
                                  {"3.8.0", false, 7},
                                  {"3.8.0.0.1", false, 7},
                                  {"3..0.0", false, 7},
                                  {"0003.8.0.0", false, 7},
                                  {" 3.8.0.0", false, 7},
                                  {"", false, 7},
                              },
                              7);
}

// A rewrite's header from what the input's header said: its slot flag, management-system line,
// version and title kept, this run's user, time and encoding.
TEST_F(ScriptHeader, HeaderFromTheFactsOfAnother) {
    // Differs from the line kept in the older facts, so it may show up just where there is no
    // earlier line to keep.
    SetNMVersion("V900R009C09B009");
    TScriptHeaderFacts older;
    older.hasSlotFlag = true;
    older.slotFlag11 = false;
    older.managementLine = "// LUMEN NM version = LUMENV300R008C00B000";
    older.declaredVersion = "3.8.0.0";
    older.version = 0x03080000;
    older.title = "NE Configuration Data Script";
    TScriptHeaderFacts bare;  // no header at all
    bare.version = kDefaultScriptVersion;
    const struct {
        const char* name;
        const TScriptHeaderFacts& facts;
        const char* encoding;
        bool chooseVersion;
        std::string header;
    } cases[] = {
        {"kept", older, "GBK", false,
         std::string("// SlotFlagVer=1.0 \n// LUMEN NM version = LUMENV300R008C00B000\n//{{script_version=3.8.0.0}}\n"
                     "// NE Configuration Data Script\n// ") +
             kLocalTime + " Created by alice\n// encoding=\"GBK\"\n\n"},
        {"version chosen", older, "UTF-8", true,
         std::string("// SlotFlagVer=1.0 \n// LUMEN NM version = LUMENV300R008C00B000\n//{{script_version=4.0.0.1}}\n"
                     "// NE Configuration Data Script\n// ") +
             kLocalTime + " Created by alice\n// encoding=\"UTF-8\"\n\n"},
        {"nothing to keep", bare, "UTF-8", false,
         std::string("// SlotFlagVer=1.1 \n// EMS version = V900R009C09B009\n//{{script_version=2.1.3.2}}\n// \n// ") +
             kLocalTime + " Created by alice\n// encoding=\"UTF-8\"\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.Path() + "rewritten.txt";
        {
            TScriptFileImpl out(8);
            ASSERT_TRUE(out.SetWriteEncoding(c.encoding));
            if (c.chooseVersion) out.SetWriteVersion(0x04000001);
            // Opening this way adds no header, so the file holds exactly what WriteHeader puts
            // there.
            ASSERT_TRUE(out.OpenForWriteNoHead(nullptr, path.c_str(), true));
            ASSERT_TRUE(out.WriteHeader(c.facts, 0));
            ASSERT_TRUE(out.FinishWrite());
        }
        EXPECT_EQ(xqtest::TempDir::Read(path), c.header);
    }
    TScriptHeaderFacts marked = older;
    marked.title = "x/*NeBoardInf";
    TScriptFileImpl out(8);
    ASSERT_TRUE(out.OpenForWriteNoHead(nullptr, (m_dir.Path() + "marked.txt").c_str(), true));
    EXPECT_FALSE(out.WriteHeader(marked, 0));
    // No file was opened for this object, so there is nothing to write the header into.
    TScriptFileImpl closed(8);
    EXPECT_FALSE(closed.WriteHeader(older, 0));
}

TEST_F(ScriptHeader, FileScanReadsOnlyTheFirst512Bytes) {
    struct Case {
        const char* name;
        std::string content;
        unsigned long version;
    };
    const std::string filler(500, ' ');
    // The marker with NOVAX is 22 characters long. After 500 blanks it would end at byte 522, so
    // it is not found and the default stays. After 480 blanks it ends at byte 502 and is found,
    // but just 10 of the 12 characters of the version text fit before byte 512, which gives the
    // fallback 0x03010101.
    const Case cases[] = {
        {"marker straddles byte 512", filler + "// EMS version = NOVAXV100R002C01\n", 0x02010302},
        {"version text cut at byte 512", std::string(480, ' ') + "// EMS version = NOVAXV100R002C01\n", 0x03010101},
        {"zero byte ends the probe", std::string("\0", 1) + "// EMS version = NOVAXV100R002C01\n", 0x02010302},
        {"short file", "// EMS version = NOVAXV100R002C01\n", 0x03020100},
        {"empty file", "", 0x02010302},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.Write("scan.txt", c.content);
        TScriptFileImpl file;
        TScriptFileImplAccess peer(file);
        ASSERT_TRUE(peer.Attach(path, NSXQ_util::COrbAppFile::ModeRead, false));
        // Moves the position by one byte. The scan has to go back to the start by itself, or it
        // would lose the first slash of the marker in the short file.
        std::fgetc(file.GetFileHandle());
        peer.ScanScriptVersion();
        EXPECT_EQ(file.GetVersion(), c.version);
        EXPECT_EQ(std::ftell(file.GetFileHandle()), 0L);  // back at the start
    }
}

TEST_F(ScriptHeader, ProbeFindsEncodingAndSlotFlag) {
    struct Case {
        const char* name;
        std::string content;
        const char* encoding;
        bool slot11;
        bool hasSlot;
    };
    // Precedence goes by name and not by position: UTF-8 first, then ISO8859-1, then GBK. For the
    // slot flag the marker // SlotFlagVer= is enough to count as present, whatever its number, but
    // slot 1.1 needs the number as well. Markers cut at byte 512 or placed after a zero byte do
    // not count.
    const Case cases[] = {
        {"UTF-8", "// encoding=\"UTF-8\"\n", "UTF-8", false, false},
        {"ISO8859-1", "// encoding=\"ISO8859-1\"\n", "ISO8859-1", false, false},
        {"GBK", "// encoding=\"GBK\"\n", "GBK", false, false},
        {"none: the NE language decides", "// no encoding line\n:a:{b=1};\n", "GBK", false, false},
        {"UTF-8 wins over an earlier GBK", "// encoding=\"GBK\"\n// encoding=\"UTF-8\"\n", "UTF-8", false, false},
        {"ISO8859-1 wins over GBK", "// encoding=\"GBK\"\n// encoding=\"ISO8859-1\"\n", "ISO8859-1", false, false},
        {"unknown name", "// encoding=\"BIG5\"\n", "GBK", false, false},
        {"inside a line", "x // encoding=\"UTF-8\"", "UTF-8", false, false},
        {"slot flag 1.0", "// SlotFlagVer=1.0 \n", "GBK", false, true},
        {"slot flag 1.1", "// SlotFlagVer=1.1 \n// encoding=\"UTF-8\"\n", "UTF-8", true, true},
        {"slot flag of another version", "// SlotFlagVer=2.0\n", "GBK", false, true},
        {"slot 1.1 text without the marker", "SlotFlagVer=1.1\n", "GBK", false, false},
        {"marker beyond byte 512", std::string(500, ' ') + "// encoding=\"UTF-8\"\n", "GBK", false, false},
        {"slot marker beyond byte 512", std::string(505, ' ') + "// SlotFlagVer=1.1\n", "GBK", false, false},
        {"after a zero byte", std::string("\0", 1) + "// encoding=\"UTF-8\"\n", "GBK", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.Write("probe.txt", c.content);
        TScriptFileImpl file;
        TScriptFileImplAccess peer(file);
        ASSERT_TRUE(peer.Attach(path, NSXQ_util::COrbAppFile::ModeRead, false));
        peer.GetScriptPara();
        // A new object starts as UTF-8 here, so GBK in a case without an encoding line shows that
        // the probe replaced the default.
        EXPECT_EQ(file.GetEncoding(), c.encoding);
        EXPECT_EQ(peer.SlotFlag11(), c.slot11);
        EXPECT_EQ(peer.HasSlotFlag(), c.hasSlot);
    }
}

TEST_F(ScriptHeader, ProbeWithoutEncodingLineFollowsTheNELanguage) {
    struct Case {
        const char* content;
        bool english;
        const char* encoding;
    };
    const Case cases[] = {
        {":a:{b=1};\n", true, "ISO8859-1"},
        {":a:{b=1};\n", false, "GBK"},
        {"// encoding=\"GBK\"\n", true, "GBK"},  // a named encoding wins
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        // Set before the probe, which asks the store for the language when the file names no known
        // encoding.
        XQConvertDataStorage::Instance()->SetScriptONELanEn(c.english);
        const std::string path = m_dir.Write("lang.txt", c.content);
        TScriptFileImpl file;
        TScriptFileImplAccess peer(file);
        ASSERT_TRUE(peer.Attach(path, NSXQ_util::COrbAppFile::ModeRead, false));
        peer.GetScriptPara();
        EXPECT_EQ(file.GetEncoding(), c.encoding);
    }
}

TEST_F(ScriptHeader, SlotFlagsGoToTheConversionStore) {
    struct Case {
        const char* content;
        int cvtType;
    };
    // The expected types go down from 3 over 1 to 0 on the same store, which shows that publishing
    // replaces the earlier type, even with 0.
    const Case cases[] = {
        {"// SlotFlagVer=1.1 \n", 3},
        {"// SlotFlagVer=1.0 \n", 1},
        {"// no slot flag\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        const std::string path = m_dir.Write("slot.txt", c.content);
        TScriptFileImpl file;
        TScriptFileImplAccess peer(file);
        ASSERT_TRUE(peer.Attach(path, NSXQ_util::COrbAppFile::ModeRead, false));
        peer.GetScriptPara();
        // Publishing passes on the flags found by the probe, so it has to come second.
        peer.PublishScriptVersion();
        EXPECT_EQ(XQConvertDataStorage::Instance()->GetCvtType(), c.cvtType);
    }
}

TEST_F(ScriptHeader, ProbeNeverClearsTheSlotFlags) {
    const std::string path = m_dir.Write("plain.txt", ":a:{b=1};\n");
    TScriptFileImpl file;
    TScriptFileImplAccess peer(file);
    ASSERT_TRUE(peer.Attach(path, NSXQ_util::COrbAppFile::ModeRead, false));
    // The probe can turn these flags on but does not turn them off, so an object used again keeps
    // flags from before unless they are reset explicitly.
    peer.SetSlotFlags(true, true);
    peer.GetScriptPara();
    EXPECT_TRUE(peer.SlotFlag11());
    EXPECT_TRUE(peer.HasSlotFlag());
}

TEST_F(ScriptHeader, VersionBecomesTheTaskFlag) {
    struct Case {
        unsigned long version;
        const char* flag;
    };
    // The flag is the version as an unsigned decimal number: 0x02010302 is 33620738, and
    // 0xFFFFFFFF must become 4294967295 and not -1.
    const Case cases[] = {{0x02010302, "33620738"}, {0x03020100, "50462976"}, {0xFFFFFFFF, "4294967295"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        // Lives for one case, so no task context is left when the check after the loop runs.
        NSXQ_util::XQTaskScope task;
        TScriptFileImpl file;
        TScriptFileImplAccess peer(file);
        peer.SetVersion(c.version);
        peer.PublishScriptVersion();
        std::string flag;
        ASSERT_TRUE(task.Context().GetTaskFlag("Script_Version", flag));
        EXPECT_EQ(flag, c.flag);
    }
    // Outside a task there is no flag to set, and nothing fails.
    ASSERT_EQ(NSXQ_util::GetTaskContext(), nullptr);
    TScriptFileImpl file;
    TScriptFileImplAccess(file).PublishScriptVersion();
}

TEST_F(ScriptHeader, FreshFileWithoutMarkersIsReadAsGBKOfTheDefaultVersion) {
    const std::string path = m_dir.Write("bare.txt", ":cfg-a:{p=1};\n");
    NSXQ_util::XQTaskScope task;
    TScriptFileImpl file;
    TScriptFileImplAccess peer(file);
    ASSERT_TRUE(peer.Attach(path, NSXQ_util::COrbAppFile::ModeRead, false));
    // The probe supplies encoding and slot flags, the scan supplies the version, and publishing
    // hands the results on, so it goes last.
    peer.GetScriptPara();
    peer.ScanScriptVersion();
    peer.PublishScriptVersion();
    EXPECT_EQ(file.GetEncoding(), "GBK");
    EXPECT_EQ(file.GetVersion(), 0x02010302ul);
    std::string flag;
    ASSERT_TRUE(task.Context().GetTaskFlag("Script_Version", flag));
    EXPECT_EQ(flag, "33620738");
}

TEST_F(ScriptHeader, NMVersionLine) {
    struct Case {
        const char* name;
        const char* cfg;  // null: no main configuration file
        std::string line;
    };
    const std::string longValue(100, 'v');
    // Of the 100 characters in the long value, 79 reach the line.
    const Case cases[] = {
        {"configured", "VER = V200R001C01\n", "// EMS version = V200R001C01\n"},
        {"no value", "OTHER = 1\n", "// EMS version = unknown\n"},
        {"no file", nullptr, "// EMS version = unknown\n"},
        {"over-long value is cut", nullptr, "// EMS version = " + std::string(79, 'v') + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory per case, so a configuration file from an earlier case cannot answer
        // for a case that has none.
        xqtest::TempDir dir;
        m_host.SetRoot(dir.Path());
        if (c.cfg) dir.Write("conf/orb.cfg", c.cfg);
        // This case is recognized by its name, because its text is built from longValue and its
        // cfg entry is null. If it were renamed in the table alone, no file would be written and
        // the line would say unknown.
        if (std::string(c.name) == "over-long value is cut") dir.Write("conf/orb.cfg", "VER = " + longValue + "\n");
        const std::string path = dir.Path() + "nm.txt";
        FILE* fp = std::fopen(path.c_str(), "w");
        ASSERT_NE(fp, nullptr);
        WriteNMVersion(fp);
        std::fclose(fp);
        EXPECT_EQ(xqtest::TempDir::Read(path), c.line);
    }
    // A null stream is reported as an assertion and otherwise ignored.
    WriteNMVersion(nullptr);
    EXPECT_TRUE(Asserted("fp != 0"));
}

TEST_F(ScriptHeader, ExporterInfoLinesPerType) {
    for (const xqtest::TypeTitle& c : xqtest::ExpectedTypeTitles()) {
        SCOPED_TRACE(c.type);
        const std::string path = m_dir.Path() + "info.txt";
        {
            TScriptFileImpl file(c.type);
            ASSERT_TRUE(TScriptFileImplAccess(file).Attach(path, NSXQ_util::COrbAppFile::ModeWriteWithHeader, true));
            // The name is passed in and not asked from the host, whose fixed user is alice.
            EXPECT_TRUE(file.WriteScriptExporterInfo(c.type, "bob"));
        }
        EXPECT_EQ(xqtest::TempDir::Read(path),
                  std::string("// ") + c.title + "\n// " + kLocalTime + " Created by bob\n// encoding=\"UTF-8\"\n\n");
    }
}

TEST_F(ScriptHeader, ExporterInfoRefusesTypesWithoutTitle) {
    for (unsigned int type : {0u, 8u, 9u, 11u, 41u}) {
        SCOPED_TRACE(type);
        // A host per type, so a report from an earlier type cannot satisfy the checks below.
        xqtest::RecordingHost host;
        NSXQ_util::XQScopedHost scope(&host);
        const std::string path = m_dir.Path() + "none.txt";
        {
            TScriptFileImpl file;
            ASSERT_TRUE(TScriptFileImplAccess(file).Attach(path, NSXQ_util::COrbAppFile::ModeWriteWithHeader, true));
            EXPECT_FALSE(file.WriteScriptExporterInfo(type, "bob"));
            EXPECT_NE(file.GetFileHandle(), nullptr);  // the file stays open
        }
        // The refusal comes before the first byte, unlike the member header, which leaves its
        // version lines behind.
        EXPECT_EQ(xqtest::TempDir::Read(path), "");
        EXPECT_TRUE(
            host.Traced("Input Unknown ScriptType in TScriptFileImpl::WriteScriptExporterInfo, eScriptType is " +
                        std::to_string(type)));
        bool asserted = false;
        // Looks for a fragment, so the check does not depend on the rest of the assertion's text.
        for (const auto& line : host.Debugs()) asserted = asserted || line.find("for 'false'") != std::string::npos;
        EXPECT_TRUE(asserted);
    }
}

TEST_F(ScriptHeader, MemberHeaderIsByteExact) {
    struct Case {
        const char* name;
        const char* nmVersion;  // null: no value configured
        const char* encoding;
        const char* user;
        unsigned long version;
        std::string expected;
    };
    // The user's name arrives as UTF-8 and is converted to the file's encoding, so the six bytes
    // of the GBK case become four. A name is cut at its first line end: of "eve\n// forged" just
    // eve is written, and no further comment line can enter the header.
    const Case cases[] = {
        {"type 1 in UTF-8", "V200R001C01", "UTF-8", "alice", 0x02010302,
         std::string("// SlotFlagVer=1.1 \n// EMS version = V200R001C01\n//{{script_version=2.1.3.2}}\n"
                     "// NE Configuration Data Script\n// ") +
             kLocalTime + " Created by alice\n// encoding=\"UTF-8\"\n\n"},
        {"no NM version, own version", nullptr, "UTF-8", "alice", 0x03080001,
         std::string("// SlotFlagVer=1.1 \n// EMS version = unknown\n//{{script_version=3.8.0.1}}\n"
                     "// NE Configuration Data Script\n// ") +
             kLocalTime + " Created by alice\n// encoding=\"UTF-8\"\n\n"},
        {"GBK: the user's name converted", "V1", "GBK", "\xe5\xbc\xa0\xe4\xb8\x89", 0x02010302,
         std::string("// SlotFlagVer=1.1 \n// EMS version = V1\n//{{script_version=2.1.3.2}}\n"
                     "// NE Configuration Data Script\n// ") +
             kLocalTime + " Created by \xd5\xc5\xc8\xfd\n// encoding=\"GBK\"\n\n"},
        {"a line end in the name adds no line", "V1", "UTF-8", "eve\n// forged", 0x02010302,
         std::string("// SlotFlagVer=1.1 \n// EMS version = V1\n//{{script_version=2.1.3.2}}\n"
                     "// NE Configuration Data Script\n// ") +
             kLocalTime + " Created by eve\n// encoding=\"UTF-8\"\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xqtest::TempDir dir;
        m_host.SetRoot(dir.Path());
        if (c.nmVersion) dir.Write("conf/orb.cfg", std::string("VER = ") + c.nmVersion + "\n");
        m_host.FixUserName(c.user);
        const std::string path = dir.Path() + "head.txt";
        {
            TScriptFileImpl file(1);
            TScriptFileImplAccess peer(file);
            ASSERT_TRUE(peer.Attach(path, NSXQ_util::COrbAppFile::ModeWriteWithHeader, true));
            peer.SetEncoding(c.encoding);
            peer.SetVersion(c.version);
            // No enumeration table is loaded here, so the lookup fails, leaves a trace and falls
            // back to slot flag 1.1.
            peer.SetSlotFlagsFromCfg();
            EXPECT_TRUE(peer.SlotFlag11());
            EXPECT_TRUE(peer.HasSlotFlag());
            EXPECT_TRUE(peer.WriteMemberHeader(1, 42));
        }
        EXPECT_EQ(m_host.LastUserId(), 42);
        EXPECT_EQ(xqtest::TempDir::Read(path), c.expected);
    }
    EXPECT_TRUE(m_host.Traced("Get slotversion cfg  failed!"));
}

TEST_F(ScriptHeader, MemberHeaderOfATypeWithoutTitleStopsAfterTheVersionLines) {
    SetNMVersion("V1");
    const std::string path = m_dir.Path() + "head8.txt";
    {
        TScriptFileImpl file(8);
        TScriptFileImplAccess peer(file);
        ASSERT_TRUE(peer.Attach(path, NSXQ_util::COrbAppFile::ModeWriteWithHeader, true));
        peer.SetSlotFlagsFromCfg();
        // The missing title is noticed after the three version lines have gone out. The call
        // returns false, but those lines stay in the file.
        EXPECT_FALSE(peer.WriteMemberHeader(8, 1));
    }
    EXPECT_EQ(xqtest::TempDir::Read(path), "// SlotFlagVer=1.1 \n// EMS version = V1\n//{{script_version=2.1.3.2}}\n");
}

TEST_F(ScriptHeader, FactoryHeaderIsByteExact) {
    struct Case {
        const char* name;
        const char* nmVersion;
        const char* title;
        const char* encoding;
        std::string expected;
    };
    // Differs from the member header in its end, which has one more empty line, and in its title,
    // which comes from the caller. A null title leaves the title line without text, and a null
    // encoding is written as UTF-8.
    const Case cases[] = {
        {"title and GBK", "V200R001C01", "My Title", "GBK",
         std::string("// SlotFlagVer=1.1 \n// EMS version = V200R001C01\n//{{script_version=2.1.3.2}}\n"
                     "// My Title\n// ") +
             kLocalTime + " Created by alice\n// encoding=\"GBK\"\n\n\n"},
        {"no title, no encoding, no NM version", nullptr, nullptr, nullptr,
         std::string("// SlotFlagVer=1.1 \n// EMS version = unknown\n//{{script_version=2.1.3.2}}\n"
                     "// \n// ") +
             kLocalTime + " Created by alice\n// encoding=\"UTF-8\"\n\n\n"},
        // Nothing is converted: the title's bytes go out as they are.
        {"title bytes unconverted", "V1", "\xe5\xbc\xa0", "GBK",
         std::string("// SlotFlagVer=1.1 \n// EMS version = V1\n//{{script_version=2.1.3.2}}\n"
                     "// \xe5\xbc\xa0\n// ") +
             kLocalTime + " Created by alice\n// encoding=\"GBK\"\n\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xqtest::TempDir dir;
        m_host.SetRoot(dir.Path());
        if (c.nmVersion) dir.Write("conf/orb.cfg", std::string("VER = ") + c.nmVersion + "\n");
        const std::string path = dir.Path() + "factory.txt";
        FILE* fp = std::fopen(path.c_str(), "w");
        ASSERT_NE(fp, nullptr);
        // The writer borrows the stream and does not close it. The test closes it after Write and
        // before reading, so that buffered bytes are on disk.
        ScriptHeadWriter writer(fp, 7, c.title, c.encoding);
        EXPECT_TRUE(writer.Write());
        std::fclose(fp);
        EXPECT_EQ(m_host.LastUserId(), 7);
        EXPECT_EQ(xqtest::TempDir::Read(path), c.expected);
    }
    ScriptHeadWriter none(nullptr, 7, "T", "GBK");
    EXPECT_FALSE(none.Write());

    // A stream that takes no bytes reports the header as not written.
    const std::string path = m_dir.Write("ro.txt", "x");
    // Opened for reading, so writes to it fail although the pointer is valid.
    FILE* readOnly = std::fopen(path.c_str(), "r");
    ASSERT_NE(readOnly, nullptr);
    ScriptHeadWriter failing(readOnly, 7, "T", "GBK");
    EXPECT_FALSE(failing.Write());
    std::fclose(readOnly);
}

// With the enumeration table loaded the configured slot version, script version and encoding
// take the place of the defaults.
class ConfiguredHeader : public ScriptHeader {
protected:
    // The base part runs first because it pins the host's values; the tables are then dropped, so
    // that the test begins with nothing loaded.
    void SetUp() override {
        ScriptHeader::SetUp();
        XQScriptEnumMgr::Destroy();
        ScriptEnumCfg::Destroy();
        SetNMVersion("V1");
    }
    void TearDown() override {
        XQScriptEnumMgr::Destroy();
        ScriptEnumCfg::Destroy();
        ScriptHeader::TearDown();
    }
    // The table with the script version `version` (null: none) and the user settings given.
    void Configure(const char* version, const char* slotVersion, const char* encoding) {
        std::string xml = "<r>";
        // Without a version the table is still valid XML and loads with result 0, but it holds no
        // script version.
        if (version)
            xml += std::string("<Para name=\"scriptversion\" type=\"enum\" extendid=\"0\"><Value num=\"") + version +
                   "\" str=\"currentscriptversion\"/></Para>";
        xml += "</r>";
        m_dir.Write(std::string(xqtest::kScriptConfDir) + "script_enum.xml", xml);
        if (slotVersion) m_host.SetUserConfig("TRANS", "slotversion", slotVersion);
        if (encoding) m_host.SetUserConfig("TRANS", "encoding", encoding);
    }
};

TEST_F(ConfiguredHeader, MemberHeaderTakesTheConfiguredSlotAndScriptVersion) {
    struct Case {
        const char* slotVersion;
        const char* scriptVersion;
        bool slot11;
        std::string start;
    };
    // The number 50855936 is 0x03080000 and is written as 3.8.0.0. Slot version 0 selects flag 1.0
    // and 1 selects 1.1, while 7 is not a known choice and ends as 1.1. The last case has no
    // script version in its table, so the object's own 0x01020304 is used and appears as 1.2.3.4.
    const Case cases[] = {
        {"0", "50855936", false, "// SlotFlagVer=1.0 \n// EMS version = V1\n//{{script_version=3.8.0.0}}\n"},
        {"1", "50855936", true, "// SlotFlagVer=1.1 \n// EMS version = V1\n//{{script_version=3.8.0.0}}\n"},
        {"7", nullptr, true, "// SlotFlagVer=1.1 \n// EMS version = V1\n//{{script_version=1.2.3.4}}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slotVersion);
        Configure(c.scriptVersion, c.slotVersion, "1");
        // Built after Configure, because it loads the XML that Configure has just written.
        XQScriptEnumMgr::Loader enums;
        ASSERT_EQ(enums.Result(), 0);
        const std::string path = m_dir.Path() + "cfg.txt";
        {
            TScriptFileImpl file(3);
            TScriptFileImplAccess peer(file);
            ASSERT_TRUE(peer.Attach(path, NSXQ_util::COrbAppFile::ModeWriteWithHeader, true));
            peer.SetVersion(0x01020304);  // used only when no script version is configured
            peer.SetSlotFlagsFromCfg();
            EXPECT_EQ(peer.SlotFlag11(), c.slot11);
            EXPECT_TRUE(peer.HasSlotFlag());
            EXPECT_TRUE(peer.WriteMemberHeader(3, 1));
        }
        EXPECT_EQ(xqtest::TempDir::Read(path), c.start + "// Network Config Script\n// " + kLocalTime +
                                                   " Created by alice\n// encoding=\"UTF-8\"\n\n");
        EXPECT_TRUE(m_host.Traced(std::string("Get cfg from cfgfile succed slotversion = ") + c.slotVersion));
    }
}

TEST_F(ConfiguredHeader, FactoryHeaderTakesTheConfiguredScriptVersionButAlwaysSlot11) {
    // The member header would turn slot version 0 into flag 1.0; the factory header ignores the
    // setting and keeps 1.1, while it does take the script version.
    Configure("50855936", "0", nullptr);
    XQScriptEnumMgr::Loader enums;
    ASSERT_EQ(enums.Result(), 0);
    const std::string path = m_dir.Path() + "factory.txt";
    FILE* fp = std::fopen(path.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    EXPECT_TRUE(ScriptHeadWriter(fp, 7, "T", "UTF-8").Write());
    std::fclose(fp);
    EXPECT_EQ(xqtest::TempDir::Read(path), std::string("// SlotFlagVer=1.1 \n// EMS version = V1\n"
                                                       "//{{script_version=3.8.0.0}}\n// T\n// ") +
                                               kLocalTime + " Created by alice\n// encoding=\"UTF-8\"\n\n\n");
}

TEST_F(ConfiguredHeader, NewObjectsTakeTheConfiguredEncoding) {
    struct Case {
        const char* configured;
        const char* encoding;
    };
    // An unknown choice such as 7 gives UTF-8, the same as having nothing configured.
    const Case cases[] = {{"0", "GBK"}, {"1", "UTF-8"}, {"2", "ISO8859-1"}, {"7", "UTF-8"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configured);
        Configure(nullptr, nullptr, c.configured);
        XQScriptEnumMgr::Loader enums;
        ASSERT_EQ(enums.Result(), 0);
        // The encoding is settled at construction, so the table and the user setting must be in
        // place before the object is created.
        TScriptFileImpl file;
        EXPECT_EQ(file.GetEncoding(), c.encoding);
    }
}

// What the reader derived from a header, as one result.
TEST_F(ScriptHeader, FactsOfTheOpenedFile) {
    // The lines end in CR LF, yet the expected texts have no carriage return, so the reader must
    // strip it.
    const std::string full =
        "// SlotFlagVer=1.0 \r\n// EMS version = V200R001C01B010\r\n//{{script_version=3.8.0.0}}\r\n"
        "// NE Configuration Data Script\r\n// 2026-12-01 09:30:00 Created by operator\r\n// encoding=\"UTF-8\"\r\n\r\n"
        ":cfg-a:{p=1};\r\n";
    // The cases vary where this line stands: it closes the file when nothing but one line feed
    // follows, and no longer does once a command comes after it.
    const std::string code = std::string("\n// FileCheckCode = ") + std::string(64, '0');
    struct Case {
        const char* name;
        std::string content;
        TScriptHeaderFacts facts;
    };
    auto facts = [](const char* encoding, bool declared, bool slot, bool slot11, unsigned long version,
                    const char* declaredVersion, const char* line, const char* title, bool sealed,
                    const char* managementVersion = "") {
        TScriptHeaderFacts f;
        f.encoding = encoding;
        f.encodingDeclared = declared;
        f.hasSlotFlag = slot;
        f.slotFlag11 = slot11;
        f.version = version;
        f.declaredVersion = declaredVersion;
        f.managementLine = line;
        f.managementVersion = managementVersion;
        f.title = title;
        f.closedByCheckCode = sealed;
        return f;
    };
    const Case cases[] = {
        {"full header", full,
         facts("UTF-8", true, true, false, kDefaultScriptVersion, "3.8.0.0", "// EMS version = V200R001C01B010",
               "NE Configuration Data Script", false, "V200R001C01B010")},
        {"sealed", full + code,
         facts("UTF-8", true, true, false, kDefaultScriptVersion, "3.8.0.0", "// EMS version = V200R001C01B010",
               "NE Configuration Data Script", true, "V200R001C01B010")},
        {"line feed after the code still closes", full + code + "\n",
         facts("UTF-8", true, true, false, kDefaultScriptVersion, "3.8.0.0", "// EMS version = V200R001C01B010",
               "NE Configuration Data Script", true, "V200R001C01B010")},
        {"command after the code", full + code + "\n:cfg-a:{p=2};\n",
         facts("UTF-8", true, true, false, kDefaultScriptVersion, "3.8.0.0", "// EMS version = V200R001C01B010",
               "NE Configuration Data Script", false, "V200R001C01B010")},
        {"older line and no title", "// LUMEN NM version = LUMENV300R008C00B000\n// encoding=\"GBK\"\n:a:{b=1};\n",
         facts("GBK", true, false, false, 0x03080000, "", "// LUMEN NM version = LUMENV300R008C00B000", "", false,
               "LUMENV300R008C00B000")},
        {"no header", ":a:{b=1};\n", facts("GBK", false, false, false, kDefaultScriptVersion, "", "", "", false)},
        {"unclosed version line", "//{{script_version=3.8.0.0\n// title\n",
         facts("GBK", false, false, false, kDefaultScriptVersion, "", "", "title", false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.Write("facts.txt", c.content);
        TScriptFileImpl file;
        // Opening runs the header probes itself, so no separate probe, scan or publish call is
        // needed here, unlike in the tests that attach a file.
        ASSERT_TRUE(file.OpenForRead(8, nullptr, path.c_str()));
        const TScriptHeaderFacts& got = file.GetHeaderFacts();
        EXPECT_EQ(got.encoding, c.facts.encoding);
        EXPECT_EQ(got.encodingDeclared, c.facts.encodingDeclared);
        EXPECT_EQ(got.hasSlotFlag, c.facts.hasSlotFlag);
        EXPECT_EQ(got.slotFlag11, c.facts.slotFlag11);
        EXPECT_EQ(got.version, c.facts.version);
        // The facts and the object must agree on the version, since callers can ask either one.
        EXPECT_EQ(got.version, file.GetVersion());
        EXPECT_EQ(got.declaredVersion, c.facts.declaredVersion);
        EXPECT_EQ(got.managementLine, c.facts.managementLine);
        EXPECT_EQ(got.managementVersion, c.facts.managementVersion);
        EXPECT_EQ(got.title, c.facts.title);
        EXPECT_EQ(got.closedByCheckCode, c.facts.closedByCheckCode);
        EXPECT_EQ(std::ftell(file.GetFileHandle()), 0L);  // reading starts at the start
    }
}

}  // namespace
