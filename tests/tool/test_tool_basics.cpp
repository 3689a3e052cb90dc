// The installed tool's argument handling and the subcommands that need no script.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tool_runner.h"

using xqtool::RunTool;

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
        {"enum_bad_direction", {"enum", "up", "cfg-board", "admstate", "lock"}, 2, "*"},
        {"enum_c2s_not_a_number", {"enum", "c2s", "cfg-board", "admstate", "x1"}, 2, ""},
        {"name_make_ne", {"name", "make", "1", "--ne-id", "65537", "--ne-name", "ne-a"}, 0, "NEData_65537_ne-a.txt\n"},
        {"name_make_network", {"name", "make", "3", "--nm-name", "east"}, 0, "NWCfg_east.txt\n"},
        {"name_make_general", {"name", "make", "8"}, 2, ""},
        {"name_parse_refused", {"name", "parse", "../NEData_1_x.txt"}, 1, "../NEData_1_x.txt: not a script name\n"},
    });
}

TEST(ToolBasics, NameParseAsJson) {
    auto run = RunTool({"name", "parse", "--json", "NEData_65537_ne-shanghai-01.txt", "NWCfg_east.txt"});
    ASSERT_EQ(run.rc, 0) << run.err;
    std::vector<nlohmann::json> lines;
    size_t start = 0;
    while (start < run.out.size()) {
        size_t end = run.out.find('\n', start);
        lines.push_back(nlohmann::json::parse(run.out.substr(start, end - start)));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["type"], 1);
    EXPECT_EQ(lines[0]["neid"], 65537);
    EXPECT_EQ(lines[0]["nename"], "ne-shanghai-01");
    EXPECT_EQ(lines[1]["type"], 3);
    EXPECT_EQ(lines[1]["nmname"], "east");
}

TEST(ToolBasics, PasswordsComeFromStandardInput) {
    // The shipped configuration has block settings and no AES key file: block texts.
    auto enc = RunTool({"password", "encrypt"}, "secret\n");
    ASSERT_EQ(enc.rc, 0) << enc.err;
    ASSERT_EQ(enc.out.size(), 17u);  // 16 hexadecimal digits and a line feed
    EXPECT_EQ(enc.out.find("secret"), std::string::npos);
    auto dec = RunTool({"password", "decrypt"}, enc.out);
    ASSERT_EQ(dec.rc, 0) << dec.err;
    EXPECT_EQ(dec.out, "secret\n");
    EXPECT_EQ(enc.err.find("secret"), std::string::npos);
}

TEST(ToolBasics, TracesOnlyWhenAsked) {
    auto quiet = RunTool({"name", "parse", "x/y"});
    EXPECT_EQ(quiet.err, "");
    auto traced = RunTool({"--trace", "name", "parse", "x/y"});
    EXPECT_NE(traced.err.find("Refuse script file name"), std::string::npos);
}

}  // namespace
