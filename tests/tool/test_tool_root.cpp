// The installation root of the tool: found beside the library wherever the installation
// lies, named by --root or XQ_ROOT, and what happens when parts of it are missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tool_runner.h"

using xqtool::RunTool;
using xqtool::RunToolAt;
using xqtool::ScratchDir;
using xqtool::ToolRoot;

namespace {

// Relative to an installation root and closed by a slash, because the tests join root, directory
// and file name by plain concatenation.
const std::string kTables = "cbb/trans/core/conf/xml/script/";
const std::string kCatalogue = kTables + "command_catalogue.txt";

// XQ_ROOT for the runs in one scope.
class RootVariable {
public:
    explicit RootVariable(const std::string& value) { ::setenv("XQ_ROOT", value.c_str(), 1); }
    // Leaves the variable empty, neither unset nor put back to an earlier value. Later tests in
    // the same process expect the root beside the library, so the tool has to take an empty
    // XQ_ROOT as no root named.
    ~RootVariable() { ::setenv("XQ_ROOT", "", 1); }
    RootVariable(const RootVariable&) = delete;
    RootVariable& operator=(const RootVariable&) = delete;
};

// Counts the lines that hold an equals sign and do not start with "#": "cfg-board = 0x10002"
// counts, "# name = code" does not. A name listed twice counts twice here but once in the tool's
// set of names, so the catalogue must hold no duplicates for the two numbers to agree. A file that
// cannot be opened gives 0.
size_t CatalogueNames(const std::string& path) {
    std::ifstream in(path);
    size_t n = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find('=') != std::string::npos && line[0] != '#') ++n;
    return n;
}

// Builds the complete output of info from the files on disk and compares it exactly, so a line
// added to info or a changed order fails here.
TEST(ToolRoot, InfoListsTheInstallation) {
    const std::string root = ToolRoot() + "/";
    auto run = RunTool({"info"});
    ASSERT_EQ(run.rc, 0) << run.err;
    std::string expected = "root: " + root + " (beside the library)\n  tried: " + root + "\n";
    // The built-in root is listed as a second try only when the tool is installed elsewhere. As
    // `root` ends in a slash, the macro must end in one too for the two to compare equal.
    if (root != XQ_DEFAULT_ROOT) expected += "  tried: " XQ_DEFAULT_ROOT "\n";
    expected += "settings: conf/orb.cfg found\nsettings: conf/ems.cfg found\nsettings: conf/usercfg.ini found\n";
    std::vector<std::string> tables;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root + kTables))
        if (entry.is_regular_file()) tables.push_back(std::filesystem::relative(entry.path(), root).string());
    // Directory iteration has no fixed order, while the expected text needs one: by relative path.
    std::sort(tables.begin(), tables.end());
    // Keeps the comparison from passing on an almost empty table directory.
    ASSERT_GE(tables.size(), 5u);
    // The catalogue lies in the same directory, so it appears among these tables as well as in its
    // own line below.
    for (const auto& table : tables)
        expected += "table: " + table + ", " + std::to_string(std::filesystem::file_size(root + table)) + " bytes" +
                    (table == kTables + "script_enum.xml" ? ", loaded" : "") + "\n";
    expected += "catalogue: " + kCatalogue + ", " + std::to_string(CatalogueNames(root + kCatalogue)) + " commands\n";
    EXPECT_EQ(run.out, expected);
}

TEST(ToolRoot, MovedInstallationFindsItsOwnTables) {
    ScratchDir dir;
    const std::string prefix = xqtool::CopyInstallation(dir);
    const std::string tool = xqtool::CopiedTool(prefix);
    auto version = RunToolAt(tool, {"--version"});
    ASSERT_EQ(version.rc, 0) << version.err;
    EXPECT_NE(version.out.find("\nroot " + xqtool::CopiedRoot(prefix) + " (beside the library)\n"), std::string::npos)
        << version.out;
    // The copy's own settings decide: its encoding switch gives another suffix.
    const std::string settings = xqtool::CopiedRoot(prefix) + "conf/usercfg.ini";
    std::string text = xqtool::ReadFile(settings);
    // The line feeds on both sides make this match the whole line, not the tail of a longer key or
    // a value such as 10.
    const size_t at = text.find("\nencoding = 1\n");
    ASSERT_NE(at, std::string::npos);
    // Offset 12 is the digit: the line feed is 0, "encoding" takes 1 to 8, and " = " takes 9 to
    // 11. Replacing one character keeps the rest of the file as it was.
    text[at + 12] = '0';
    // The temporary stream is closed at the end of this statement, so the new text is on disk
    // before the tool starts.
    std::ofstream(settings, std::ios::binary | std::ios::trunc) << text;
    auto name = RunToolAt(tool, {"name", "make", "3", "--nm-name", "east"});
    EXPECT_EQ(name.rc, 0) << name.err;
    EXPECT_EQ(name.out, "NWCfg_east_(GBK).txt\n");
}

TEST(ToolRoot, MissingRootNamedByTheUserIsAnError) {
    RootVariable missing("/no/such/root");
    // Exit 2 marks the commands that stop at the missing root; verify's exit 1 shows that it got
    // past it. The last case gives a usable --root while XQ_ROOT still names the missing one.
    xqtool::ExpectRuns({
        {"check",
         {"check", xqtool::Example("NWCfg_nms-east.txt")},
         2,
         "",
         "xqscript: the root /no/such/root/ is not a directory (XQ_ROOT)\n"},
        {"strict_check", {"--strict", "check", xqtool::Example("NWCfg_nms-east.txt")}, 2, "", "is not a directory"},
        {"dump", {"dump", xqtool::Example("NWCfg_nms-east.txt")}, 2, "", "is not a directory"},
        {"enum", {"enum", "s2c", "cfg-board", "admstate", "lock"}, 2, "", "is not a directory (XQ_ROOT)"},
        {"name_make", {"name", "make", "3", "--nm-name", "east"}, 2, "", "is not a directory"},
        {"verify_needs_no_root", {"verify", xqtool::Example("NWCfg_nms-east.txt")}, 1, "*", nullptr},
        {"name_parse_needs_no_root",
         {"name", "parse", "NWCfg_x.txt"},
         0,
         "NWCfg_x.txt: type 3 (Network Config Script), NM name x\n"},
        {"info_says_what_is_missing", {"info"}, 0, "*", nullptr},
        {"root_option_wins", {"--root", ToolRoot(), "enum", "s2c", "cfg-board", "admstate", "lock"}, 0, "1\n"},
    });
    // The table above compares output whole or not at all, so the single lines of info are looked
    // for in a second run.
    auto info = RunTool({"info"});
    EXPECT_NE(info.out.find("root: /no/such/root/ (XQ_ROOT)\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("settings: conf/orb.cfg missing\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("table: " + kTables + "script_enum.xml (missing)\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("catalogue: " + kCatalogue + " (missing"), std::string::npos) << info.out;
}

TEST(ToolRoot, MissingTablesBlameTheInstallationNotTheCommand) {
    ScratchDir dir;
    const std::string prefix = xqtool::CopyInstallation(dir);
    // This root already ends in a slash, unlike ToolRoot(), to which the tests add one.
    const std::string root = xqtool::CopiedRoot(prefix);
    std::filesystem::remove(root + kTables + "script_enum.xml");
    const std::string tool = xqtool::CopiedTool(prefix);
    auto byName = RunToolAt(tool, {"enum", "s2c", "cfg-board", "admstate", "lock"});
    EXPECT_EQ(byName.rc, 2);
    EXPECT_EQ(byName.err,
              "xqscript: warning: no enumeration table " + root + kTables +
                  "script_enum.xml: No such file or directory\nxqscript: cannot load the enumeration table " + root +
                  kTables + "script_enum.xml\n");
    // With a root named by --root the missing table is refused in one message, where the run above
    // gave a warning and then an error.
    auto asked = RunToolAt(tool, {"--root", root, "enum", "s2c", "0x10002", "admstate", "lock"});
    EXPECT_EQ(asked.rc, 2);
    EXPECT_EQ(asked.err, "xqscript: no enumeration table " + root + kTables +
                             "script_enum.xml: No such file or directory (--root names " + root + ")\n");
    // Names are still made, without the suffix the table would decide.
    auto name = RunToolAt(tool, {"name", "make", "3", "--nm-name", "east"});
    EXPECT_EQ(name.rc, 0) << name.err;
    EXPECT_EQ(name.out, "NWCfg_east.txt\n");

    std::filesystem::remove(root + kCatalogue);
    // Puts the table back from the real installation, so that from here on the catalogue alone is
    // missing. The copy would throw if the table had not been removed above.
    std::filesystem::copy(ToolRoot() + "/" + kTables + "script_enum.xml", root + kTables + "script_enum.xml");
    auto noCatalogue = RunToolAt(tool, {"enum", "s2c", "cfg-board", "admstate", "lock"});
    EXPECT_EQ(noCatalogue.rc, 2);
    EXPECT_NE(noCatalogue.err.find("cannot look up the command name \"cfg-board\": no command catalogue " + root +
                                   kCatalogue + " (give the command code)"),
              std::string::npos)
        << noCatalogue.err;
    // A numeric code needs no name lookup, so the same question is answered without the catalogue.
    auto byCode = RunToolAt(tool, {"enum", "s2c", "0x10002", "admstate", "lock"});
    EXPECT_EQ(byCode.rc, 0) << byCode.err;
    EXPECT_EQ(byCode.out, "1\n");
    // A root the user named is refused without its catalogue: the message promises nothing more.
    auto askedDump = RunToolAt(tool, {"--root", root, "dump", xqtool::Example("NWCfg_nms-east.txt")});
    EXPECT_EQ(askedDump.rc, 2);
    EXPECT_EQ(askedDump.err, "xqscript: no command catalogue " + root + kCatalogue +
                                 ": No such file or directory (--root names " + root + ")\n");
}

}  // namespace
