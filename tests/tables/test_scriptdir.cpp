/*
 * Checks where the script directory is found and which files in it are listed.
 * GetScriptRootDirectory reads script_path from conf/ems.cfg under the host's root and falls back
 * to the script directory there; GetAllFileNameInSpecialDir fills a vector with the names of one
 * file type. Listing also changes the file name style kept by TFileName, which outlives a test, so
 * the fixture resets it before and after each one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dir_listing.h"
#include "recording_host.h"
#include "scriptutil/scriptdir.h"
#include "scriptutil/tfilename.h"
#include "temp_dir.h"
#include "xqplatform/hostapi.h"
#include "xqplatform/xqhost.h"

using namespace NSXQ_script;

namespace {

bool IsDir(const std::string& path) { return std::filesystem::is_directory(path); }

class ScriptDirTest : public testing::Test {
protected:
    void SetUp() override {
        m_host.SetRoot(m_root.Path());
        TFileName::ResetScriptFileNameStyle();
    }
    void TearDown() override {
        TFileName::destroy();
        TFileName::ResetScriptFileNameStyle();
    }
    xqtest::TempDir m_root;
    // Lies outside the root, for absolute script_path values.
    xqtest::TempDir m_other;
    xqtest::RecordingHost m_host;
    // Declared after m_host and so destroyed before it; the host it points to is still alive when
    // the scope ends.
    NSXQ_util::XQScopedHost m_scope{&m_host};
};

TEST_F(ScriptDirTest, RootDirectoryComesFromTheConfiguration) {
    struct Case {
        const char* label;
        bool writeCfg;
        std::string cfg;       // content of conf/ems.cfg
        std::string expected;  // absolute result
        const char* trace;     // a trace line must contain this ("" for none expected)
    } cases[] = {
        {"relative value", true, "script_path = data/script\n", m_root.Path() + "data/script", ""},
        {"backslashes", true, "script_path = data\\win\\script\n", m_root.Path() + "data/win/script", ""},
        {"dot-relative value", true, "script_path = ./scripts\n", m_root.Path() + "scripts", ""},
        {"absolute value", true, "script_path = " + m_other.Path() + "abs/script\n", m_other.Path() + "abs/script", ""},
        // A drive colon marks a path the root is not put in front of.
        {"value with a colon", true, "script_path = " + m_other.Path() + "c:/script\n", m_other.Path() + "c:/script",
         ""},
        {"value missing", true, "VER = 1\n", m_root.Path() + "script",
         "OrbGetRegString script_path failed! Set to ./script."},
        {"empty value", true, "script_path =\n", m_root.Path() + "script",
         "OrbGetRegString script_path failed! Set to ./script."},
        // The process goes on: the cause is traced and the default taken.
        {"no configuration file", false, "", m_root.Path() + "script", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Without this the last case would still find the file of the case before. Removing an
        // absent file is no error, so the first pass is fine too.
        std::filesystem::remove(m_root.Path() + "conf/ems.cfg");
        if (c.writeCfg) m_root.Write("conf/ems.cfg", c.cfg);
        RWCString root = GetScriptRootDirectory();
        EXPECT_EQ(root.std(), c.expected);
        // The test creates none of these directories, so the call itself has to.
        EXPECT_TRUE(IsDir(c.expected));
        if (*c.trace) { EXPECT_TRUE(m_host.Traced(c.trace)); }
    }
    EXPECT_TRUE(m_host.Traced("Can not find the ems.cfg " + m_root.Path() + "conf/ems.cfg"));
}

TEST_F(ScriptDirTest, ListsTheRegularFilesOfOneType) {
    const std::string dir = m_root.Path() + "scripts";
    // The name with two dots and the one with a backslash appear in no expected list below.
    for (const char* name : {"NWCfg_a.txt", "NetCfg_b.txt", "NEData_0x90001_c.txt", "NEData_5_d.txt", "errlist.txt",
                             "readme.txt", "NWCfg_x..txt", "NWCfg_back\\slash.txt"})
        m_root.Write(std::string("scripts/") + name, "//\n");
    // Neither directory may be listed in spite of its name, and the listing does not descend:
    // NEData_8_e.txt is not expected under type 1.
    m_root.Write("scripts/NWCfg_d.txt/inner.txt", "//\n");  // a sub-directory with a script's name
    m_root.Write("scripts/NEData_7_sub/NEData_8_e.txt", "//\n");
    // Taken once all files exist. The listing is expected in the directory's own order, not
    // sorted, so the expected names are arranged by this one.
    const std::vector<std::string> order = xqtest::DirectoryOrder(dir);

    // Type 3 covers two name prefixes, and type 8 gets readme.txt. Type 4 has no file here, which
    // is a success with an empty list.
    struct Case {
        unsigned int type;
        std::set<std::string> expected;
    } cases[] = {
        {3, {"NWCfg_a.txt", "NetCfg_b.txt"}},
        {1, {"NEData_0x90001_c.txt", "NEData_5_d.txt"}},
        {7, {"errlist.txt"}},
        {8, {"readme.txt"}},
        {4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The old name must be gone afterwards: the listing replaces the content of the vector
        // instead of appending.
        std::vector<RWCString> names = {RWCString("stale")};
        ASSERT_EQ(GetAllFileNameInSpecialDir(c.type, names, dir.c_str()), 0u);
        std::vector<std::string> expected;
        for (const std::string& n : order)
            if (c.expected.count(n)) expected.push_back(n);
        std::vector<std::string> got;
        for (const RWCString& n : names) got.push_back(n.std());
        EXPECT_EQ(got, expected);
    }
}

TEST_F(ScriptDirTest, ListingLeavesTheStyleOfTheLastName) {
    struct Case {
        const char* file;
        ScriptFileNameSytle style;
    } cases[] = {{"NetCfg_b.txt", SCRIPT_FILENAME_STYLE_OLD}, {"NWCfg_a.txt", SCRIPT_FILENAME_STYLE_CURRENT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A new directory with a single script file makes that file the last name analysed, in
        // whatever order the entries are read.
        xqtest::TempDir dir;
        dir.Write(c.file, "//\n");
        dir.Write("NeList_sub.txt/x", "");  // directories are not analysed
        std::vector<RWCString> names;
        ASSERT_EQ(GetAllFileNameInSpecialDir(3, names, dir.Path().c_str()), 0u);
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(TFileName::GetScriptFileNameStyle(), c.style);
    }
}

TEST_F(ScriptDirTest, DirectoryThatCannotBeOpened) {
    const std::string missing = m_root.Path() + "absent";
    struct Case {
        const char* label;
        const char* dir;
    } cases[] = {{"missing", missing.c_str()}, {"null", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The vector is emptied on failure too, so a caller that ignores the result does not go on
        // with old names.
        std::vector<RWCString> names = {RWCString("stale")};
        EXPECT_EQ(GetAllFileNameInSpecialDir(3, names, c.dir), 0x41017302u);
        EXPECT_TRUE(names.empty());
    }
    EXPECT_TRUE(m_host.Traced("Open Dir " + missing + " failed"));
}

}  // namespace
