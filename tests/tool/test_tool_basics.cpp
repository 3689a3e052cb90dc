// The installed tool's argument handling and the subcommands that need no script.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tool_runner.h"

using xqtool::Example;
using xqtool::RunTool;
using xqtool::ToolRoot;

namespace {

TEST(ToolBasics, SubcommandsWithoutScripts) {
    xqtool::ExpectRuns({
        {"version", {"--version"}, 0, "*"},
        {"no_subcommand", {}, 2, "*"},
        {"unknown_option", {"--bogus", "enum"}, 2, "*"},
        {"missing_root", {"--root", "/no/such/dir", "name", "parse", "x"}, 2, "*"},
        {"enum_s2c_by_name", {"enum", "s2c", "cfg-board", "admstate", "lock"}, 0, "1\n"},
        {"enum_c2s_by_code", {"enum", "c2s", "0x10002", "admstate", "0"}, 0, "unlock\n"},
        {"enum_unknown_text", {"enum", "s2c", "cfg-board", "admstate", "sideways"}, 1, ""},
        {"enum_unknown_command", {"enum", "s2c", "no-such-cmd", "a", "b"}, 2, ""},
        {"enum_code_with_a_sign", {"enum", "c2s", "+0x10002", "admstate", "0"}, 2, ""},
        {"enum_bad_direction", {"enum", "up", "cfg-board", "admstate", "lock"}, 2, "*"},
        {"enum_c2s_not_a_number", {"enum", "c2s", "cfg-board", "admstate", "x1"}, 2, ""},
        {"name_make_ne",
         {"name", "make", "1", "--ne-id", "65537", "--ne-name", "ne-a"},
         0,
         "NEData_65537_ne-a_(UTF-8).txt\n"},
        {"name_make_network", {"name", "make", "3", "--nm-name", "east"}, 0, "NWCfg_east_(UTF-8).txt\n"},
        {"name_make_general", {"name", "make", "8"}, 2, ""},
        {"name_parse_refused", {"name", "parse", "../NEData_1_x.txt"}, 1, "../NEData_1_x.txt: not a script name\n"},
    });
}

TEST(ToolBasics, SubcommandNamesAndGlobalOptions) {
    // A fifth entry is text expected on standard error. dum is one letter short of dump and two
    // edits from enum, so both are offered; ver lacks three letters of verify and is still
    // matched, as its beginning; frobnicate is near nothing and gets the hint to --help. The value
    // after --root must not be taken for the subcommand, and global options count after the
    // subcommand too.
    xqtool::ExpectRuns({
        {"misspelt", {"chek", "x.txt"}, 2, "", "xqscript: unknown subcommand \"chek\"; did you mean \"check\"?\n"},
        {"prefix", {"ver", "x.txt"}, 2, "", "did you mean \"verify\"?"},
        {"several_close", {"dum", "x.txt"}, 2, "", "did you mean \"dump\" or \"enum\"?"},
        {"nothing_close", {"frobnicate"}, 2, "", "unknown subcommand \"frobnicate\" (see xqscript --help)"},
        {"after_a_global_value", {"--root", ToolRoot(), "dum", "x.txt"}, 2, "", "did you mean \"dump\""},
        {"nested", {"name", "mkae", "1"}, 2, "", "unknown subcommand \"mkae\" of \"name\"; did you mean \"make\"?"},
        {"none", {"--quiet"}, 2, "", "xqscript: a subcommand is required"},
        {"quiet_after_the_subcommand",
         {"name", "parse", "x/y", "--trace", "--quiet"},
         1,
         "x/y: not a script name\n",
         "Refuse script file name"},
        {"root_after_the_subcommand",
         {"name", "make", "3", "--nm-name", "e", "--root", ToolRoot()},
         0,
         "NWCfg_e_(UTF-8).txt\n"},
        {"root_checked_after_the_subcommand",
         {"name", "parse", "x", "--root", "/no/such/dir"},
         2,
         "",
         "Directory does not exist: /no/such/dir"},
        {"output_and_in_place",
         {"convert", Example("NWCfg_nms-east.txt"), "-o", "/tmp/never-written.txt", "--in-place"},
         2,
         "",
         "give either -o OUT or --in-place, not both"},
    });
}

TEST(ToolBasics, VersionNamesToolLibraryAndRoot) {
    auto run = RunTool({"--version"});
    ASSERT_EQ(run.rc, 0) << run.err;
    // XQ_TOOL_VERSION has to be a string literal, as it is joined to its neighbours at compile
    // time. ToolRoot() gives the path without the closing slash, which the tool prints.
    EXPECT_EQ(run.out, "xqscript " XQ_TOOL_VERSION "\nlibrary xq_scriptutil " XQ_TOOL_VERSION "\nroot " + ToolRoot() +
                           "/ (beside the library)\n");
    // With --root the same line names the option as the source of the root instead of the place
    // beside the library.
    auto asked = RunTool({"--version", "--root", ToolRoot()});
    EXPECT_EQ(asked.rc, 0) << asked.err;
    EXPECT_NE(asked.out.find("\nroot " + ToolRoot() + "/ (--root)\n"), std::string::npos) << asked.out;
}

TEST(ToolBasics, NameMakeValidatesItsArguments) {
    // The type decides which options are needed: 1 takes --ne-id and --ne-name, 3 takes --nm-name,
    // 7 gets by with --ne-id, 10 needs none, and 8 has no name to make. An option that does not
    // belong to the type is refused, not ignored. NE IDs are unsigned 32-bit numbers, decimal or
    // with 0x: 0x10 gives NEPort_16, 4294967295 is accepted and 4294967296 is not.
    xqtool::ExpectRuns({
        {"ne_id_hexadecimal",
         {"name", "make", "2", "--ne-id", "0x10", "--ne-name", "b"},
         0,
         "NEPort_16_b_(UTF-8).txt\n"},
        {"ne_id_largest", {"name", "make", "7", "--ne-id", "4294967295"}, 0, "Err_4294967295.txt\n"},
        {"fixed_name", {"name", "make", "10"}, 0, "NWMDCfg.txt\n"},
        {"no_arguments", {"name", "make", "1"}, 2, "", "script type 1 (NE Configuration Data Script) needs --ne-id"},
        {"no_ne_name", {"name", "make", "1", "--ne-id", "5"}, 2, "", "needs --ne-name"},
        {"negative_ne_id",
         {"name", "make", "1", "--ne-id", "-5", "--ne-name", "a"},
         2,
         "",
         "NE ID \"-5\" is not a number from 0 to 4294967295"},
        {"ne_id_too_large",
         {"name", "make", "1", "--ne-id", "99999999999", "--ne-name", "a"},
         2,
         "",
         "NE ID \"99999999999\" is not a number"},
        {"ne_id_one_past", {"name", "make", "7", "--ne-id", "4294967296"}, 2, "", "is not a number"},
        {"ne_id_not_a_number", {"name", "make", "7", "--ne-id", "12ab"}, 2, "", "is not a number"},
        {"nm_name_for_an_ne_type",
         {"name", "make", "1", "--ne-id", "1", "--ne-name", "a", "--nm-name", "b"},
         2,
         "",
         "takes no --nm-name"},
        {"ne_id_for_a_network_type",
         {"name", "make", "3", "--nm-name", "e", "--ne-id", "1"},
         2,
         "",
         "takes no --ne-id"},
        {"no_nm_name", {"name", "make", "3"}, 2, "", "script type 3 (Network Config Script) needs --nm-name"},
        {"general_type", {"name", "make", "8"}, 2, "", "script type 8 (general script) has no file name"},
        {"parse_states_the_meaning",
         {"name", "parse", "NEData_65537_ne-a.txt", "NWCfg_x.txt", "foo.txt", "errlist.txt"},
         0,
         "NEData_65537_ne-a.txt: type 1 (NE Configuration Data Script), NE 65537, NE name ne-a\n"
         "NWCfg_x.txt: type 3 (Network Config Script), NM name x\n"
         "foo.txt: type 8 (general script)\n"
         "errlist.txt: type 7 (Error List file)\n"},
    });
}

TEST(ToolBasics, NameParseAsJson) {
    auto run = RunTool({"name", "parse", "--json", "NEData_65537_ne-shanghai-01.txt", "NWCfg_east.txt"});
    ASSERT_EQ(run.rc, 0) << run.err;
    std::vector<nlohmann::json> lines;
    size_t start = 0;
    while (start < run.out.size()) {
        // end is the place of the line feed, so end - start leaves it out of the parsed text and
        // the next line starts one past it.
        size_t end = run.out.find('\n', start);
        lines.push_back(nlohmann::json::parse(run.out.substr(start, end - start)));
        start = end + 1;
    }
    // Stops the test here, since the lines below index both entries.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["type"], 1);
    EXPECT_EQ(lines[0]["neid"], 65537);
    EXPECT_EQ(lines[0]["nename"], "ne-shanghai-01");
    EXPECT_EQ(lines[0]["meaning"], "NE Configuration Data Script");
    EXPECT_EQ(lines[1]["type"], 3);
    EXPECT_EQ(lines[1]["nmname"], "east");
}

TEST(ToolBasics, PasswordsComeFromStandardInput) {
    // The shipped configuration has block settings and no AES key file: block texts.
    auto enc = RunTool({"password", "encrypt"}, "secret\n");
    ASSERT_EQ(enc.rc, 0) << enc.err;
    ASSERT_EQ(enc.out.size(), 17u);  // 16 hexadecimal digits and a line feed
    // The plain text may show up neither in the result nor, as checked last, on standard error.
    EXPECT_EQ(enc.out.find("secret"), std::string::npos);
    // enc.out goes in with its line feed, which decrypt must not count as part of the encrypted
    // text.
    auto dec = RunTool({"password", "decrypt"}, enc.out);
    ASSERT_EQ(dec.rc, 0) << dec.err;
    EXPECT_EQ(dec.out, "secret\n");
    EXPECT_EQ(enc.err.find("secret"), std::string::npos);
}

TEST(ToolBasics, TracesOnlyWhenAsked) {
    // The refusal itself goes to standard output, so without --trace standard error stays empty.
    auto quiet = RunTool({"name", "parse", "x/y"});
    EXPECT_EQ(quiet.err, "");
    auto traced = RunTool({"--trace", "name", "parse", "x/y"});
    EXPECT_NE(traced.err.find("Refuse script file name"), std::string::npos);
}

// The parser's own lines go with the trace, never into the tool's output; the environment's
// XQ_TRACE does not switch the tool's trace on.
TEST(ToolBasics, ParserLinesGoWithTheTraceOnly) {
    const std::string damaged = Example("NEData_65539_ne-damaged-03.txt");
    ::setenv("XQ_TRACE", "1", 1);
    auto plain = RunTool({"dump", "--jsonl", damaged});
    ::unsetenv("XQ_TRACE");
    EXPECT_EQ(plain.rc, 1);
    EXPECT_EQ(plain.out.find("Script parse error"), std::string::npos);
    EXPECT_EQ(plain.err.find("Script parse error"), std::string::npos);
    auto traced = RunTool({"--trace", "dump", "--jsonl", damaged});
    EXPECT_EQ(traced.out, plain.out);
    size_t lines = 0;
    for (size_t at = 0; (at = traced.err.find("Script parse error : syntax error", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, 3u) << traced.err;
}

}  // namespace
