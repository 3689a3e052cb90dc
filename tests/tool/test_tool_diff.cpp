// xqscript diff: pairs of small scripts, the differences named and the exit codes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "script_gen.h"
#include "tool_runner.h"

using nlohmann::json;
using xqtool::RunTool;
using xqtool::ScratchDir;

namespace {

std::string Header(const std::string& version = "2.1.3.2", const std::string& encoding = "UTF-8",
                   const std::string& ems = "V200R001C01B010") {
    return "// SlotFlagVer=1.1 \n// EMS version = " + ems + "\n//{{script_version=" + version +
           "}}\n// NE Configuration Data Script\n// 2026-12-01 09:30:00 Created by operator\n// encoding=\"" +
           encoding + "\"\n\n";
}

// The C++ escapes leave \"east\" in the script, so the restored name contains quotes of its own.
// Each of these three constants ends with an empty line and so takes two lines, which the expected
// line numbers rely on.
const std::string kNePara = ":cfg-nepara:{neid=1, name=\"\xe5\x8c\x97\xe4\xba\xac \\\"east\\\"\", state=online};\n\n";
const std::string kBoard2 = ":cfg-board:{neid=1, slot=2, bdtype=sl16};\n\n";
const std::string kBoard3 = ":cfg-board:{neid=1, slot=3, bdtype=pq1};\n\n";
// Constants in one source file are initialised from top to bottom, so this one has to stay below
// the pieces it joins.
const std::string kBase = Header() + kNePara + kBoard2 + kBoard3;  // commands on lines 8, 10, 12

struct Case {
    const char* name;
    std::string b;  // the second script (the first is kBase unless `a` is set)
    std::vector<std::string> options;
    int rc;
    std::string out;  // with the two files' paths as "A" and "B"
    // Last and with a default, so that a case can leave it out; the case other_escaping sets it,
    // because its first script needs a text that kBase lacks.
    std::string a = kBase;
};

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again: "a" to "aa" turns "aba" into "aabaa" and ends. The searched text must not be
// empty, as it would match everywhere.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"identical", kBase, {}, 0, ""},
        {"formatting_comments_wrapping_and_case",
         "// another header\n// encoding=\"UTF-8\"\n// a comment line\n:CFG-NEPARA:{NEID = 1,\n  "
         "name=\"\xe5\x8c\x97\xe4\xba\xac "
         "\\\"east\\\"\",state=ONLINE};/* aside */\n:cfg-board:{neid=1,slot=2,bdtype=sl16};:cfg-board:{neid=1,\n"
         "  slot=3, bdtype=pq1};\n",
         {},
         0,
         ""},
        {"other_encoding", xqgen::ToGBK(Header("2.1.3.2", "GBK") + kNePara + kBoard2 + kBoard3), {}, 0, ""},
        // The same restored text "a\b" under the old scheme (a lone backslash stays) and the
        // current one (a backslash takes the next character).
        {"other_escaping",
         Header("3.8.0.0") + kNePara + ":cfg-board:{neid=1, slot=2, bdtype=sl16, d=\"a\\\\b\"};\n" + kBoard3,
         {},
         0,
         "",
         Header() + kNePara + ":cfg-board:{neid=1, slot=2, bdtype=sl16, d=\"a\\b\"};\n" + kBoard3},
        {"parameters_in_another_order",
         Header() + kNePara + ":cfg-board:{bdtype=sl16, slot=2, neid=1};\n" + kBoard3,
         {},
         0,
         ""},
        {"header_ignored", Header("2.1.3.2", "UTF-8", "V300R002C00") + kNePara + kBoard2 + kBoard3, {}, 0, ""},
        {"header_compared",
         Header("2.1.3.2", "UTF-8", "V300R002C00") + kNePara + kBoard2 + kBoard3,
         {"--header"},
         1,
         "! header EMS version line: // EMS version = V200R001C01B010 -> // EMS version = V300R002C00\n"},
        {"encoding_with_header",
         xqgen::ToGBK(Header("2.1.3.2", "GBK") + kNePara + kBoard2 + kBoard3),
         {"--header"},
         1,
         "! header encoding: UTF-8 -> GBK\n"},
        {"changed_value",
         Header() + kNePara + kBoard2 + ":cfg-board:{neid=1, slot=3, bdtype=pq2, state=\"on\"};\n",
         {},
         1,
         "~ A:12 B:12: cfg-board neid=1 slot=3\n    bdtype=pq1 -> bdtype=pq2\n    (none) -> state=on\n"},
        {"changed_text",
         Header() + ":cfg-nepara:{neid=1, name=\"west\", state=online};\n" + kBoard2 + kBoard3,
         {},
         1,
         "~ A:8 B:8: cfg-nepara neid=1\n    name=\"\xe5\x8c\x97\xe4\xba\xac \\\"east\\\"\" -> name=west\n"},
        {"removed_and_added",
         Header() + kNePara + kBoard3 + ":cfg-board:{neid=1, slot=4, bdtype=sl16};\n",
         {},
         1,
         "- A:10: :cfg-board:{neid=1, slot=2, bdtype=sl16};\n+ B:12: :cfg-board:{neid=1, slot=4, bdtype=sl16};\n"},
        {"one_more_of_the_same", kBase + kBoard3, {}, 1, "+ B:14: :cfg-board:{neid=1, slot=3, bdtype=pq1};\n"},
        // Of the same command twice in A and once in B, the first pairs and the second is left.
        {"one_less_of_the_same", kBase, {}, 1, "- A:14: :cfg-board:{neid=1, slot=2, bdtype=sl16};\n", kBase + kBoard2},
        // The n-th of A pairs with the n-th of B: A:8 with B:10, A:10 with B:14.
        {"the_same_twice_in_file_order",
         Header() + kBoard3 + kBoard2 + kNePara + kBoard2,
         {},
         1,
         "> A:8 B:10: cfg-board neid=1 slot=2 (moved)\n> A:10 B:14: cfg-board neid=1 slot=2 (moved)\n",
         Header() + kBoard2 + kBoard2 + kBoard3 + kNePara},
        {"moved", Header() + kNePara + kBoard3 + kBoard2, {}, 1, "> A:10 B:12: cfg-board neid=1 slot=2 (moved)\n"},
        {"moved_ignoring_order", Header() + kNePara + kBoard3 + kBoard2, {"--ignore-order"}, 0, ""},
        // One changed identifying value moves that command to another key; its neighbours of
        // the old key are unchanged and stay paired.
        {"changed_key_of_the_first_of_three",
         Header() + ":cfg-port:{neid=1, slot=1, port=2, threshold=10};\n" +
             ":cfg-port:{neid=1, slot=1, port=1, threshold=20};\n:cfg-port:{neid=1, slot=1, port=1, threshold=30};\n",
         {},
         1,
         "- A:8: :cfg-port:{neid=1, slot=1, port=1, threshold=10};\n"
         "+ B:8: :cfg-port:{neid=1, slot=1, port=2, threshold=10};\n",
         Header() + ":cfg-port:{neid=1, slot=1, port=1, threshold=10};\n" +
             ":cfg-port:{neid=1, slot=1, port=1, threshold=20};\n:cfg-port:{neid=1, slot=1, port=1, threshold=30};\n"},
        // Identical commands pair first; the one left of each side is the change.
        {"changed_among_the_same_key",
         Header() + ":cfg-port:{neid=1, mode=a};\n:cfg-port:{neid=1, mode=z};\n:cfg-port:{neid=1, mode=c};\n",
         {},
         1,
         "~ A:9 B:9: cfg-port neid=1\n    mode=b -> mode=z\n",
         Header() + ":cfg-port:{neid=1, mode=a};\n:cfg-port:{neid=1, mode=b};\n:cfg-port:{neid=1, mode=c};\n"},
        // Of two leftovers of a key, the one closer to B's is its change.
        {"closest_leftover_is_the_change",
         Header() + ":cfg-port:{neid=1, mode=b, speed=3};\n",
         {},
         1,
         "- A:8: :cfg-port:{neid=1, mode=a, speed=1};\n~ A:9 B:8: cfg-port neid=1\n    speed=2 -> speed=3\n",
         Header() + ":cfg-port:{neid=1, mode=a, speed=1};\n:cfg-port:{neid=1, mode=b, speed=2};\n"},
        // Commands without identifying parameters, only in another order: the same as
        // multisets; in order, all but the longest run in order moved.
        {"reordered_without_keys_ignoring_order",
         Header() + ":cfg-service:{name=c};\n:cfg-service:{name=a};\n:cfg-service:{name=b};\n",
         {"--ignore-order"},
         0,
         "",
         Header() + ":cfg-service:{name=a};\n:cfg-service:{name=b};\n:cfg-service:{name=c};\n"},
        {"reordered_without_keys",
         Header() + ":cfg-service:{name=c};\n:cfg-service:{name=a};\n:cfg-service:{name=b};\n",
         {},
         1,
         "> A:10 B:8: cfg-service (moved)\n",
         Header() + ":cfg-service:{name=a};\n:cfg-service:{name=b};\n:cfg-service:{name=c};\n"},
        {"empty_against_commands",
         Header(),
         {},
         1,
         "- A:8: :cfg-nepara:{neid=1, name=\"\xe5\x8c\x97\xe4\xba\xac \\\"east\\\"\", state=online};\n"
         "- A:10: :cfg-board:{neid=1, slot=2, bdtype=sl16};\n- A:12: :cfg-board:{neid=1, slot=3, bdtype=pq1};\n"},
    };
    return cases;
}

TEST(ToolDiff, PairsOfScripts) {
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string a = dir.Write("a.txt", c.a), b = dir.Write("b.txt", c.b);
        std::vector<std::string> args = {"diff", a, b};
        args.insert(args.end(), c.options.begin(), c.options.end());
        auto run = RunTool(args);
        EXPECT_EQ(run.rc, c.rc) << run.err;
        // The scratch directory's path is not known in advance, so both paths are replaced by the
        // letters that the expected texts use.
        EXPECT_EQ(Replace(Replace(run.out, a, "A"), b, "B"), c.out);
        // Differences belong on standard output; even a run with exit code 1 leaves standard error
        // empty.
        EXPECT_EQ(run.err, "");
        // The options go in right after "diff", ahead of the paths. The same pair must give the
        // same exit code in both formats, and "same" has to agree with it, also where the header
        // is the one difference.
        args.insert(args.begin() + 1, {"--format", "json"});
        auto both = RunTool(args);
        EXPECT_EQ(both.rc, c.rc);
        EXPECT_EQ(json::parse(both.out)["same"], c.rc == 0);
    }
}

// The commands of A that are shown are read again from where each starts: past a comment and
// a string holding ";", over two lines, after a refused text (said once, when A is first read).
TEST(ToolDiff, ShownCommandsOfAReadAgainAsTheyStand) {
    ScratchDir dir;
    const std::string a =
        dir.Write("a.txt", Header() + kNePara +
                               "/* ; */ :cfg-board:{neid=1, d=\"x;y\",\n  slot=2, bdtype=sl16}; // ;\n"
                               ":cfg-board:{neid=1, slot=;\n" +
                               kBoard3 + ":cfg-port:{neid=1, slot=2, port=1};\n");
    const std::string b = dir.Write("b.txt", Header() + kNePara + kBoard3);
    auto run = RunTool({"diff", a, b});
    EXPECT_EQ(run.rc, 2);
    EXPECT_EQ(Replace(run.out, a, "A"),
              "- A:11: :cfg-board:{neid=1, d=\"x;y\", slot=2, bdtype=sl16};\n"
              "- A:15: :cfg-port:{neid=1, slot=2, port=1};\n");
    EXPECT_EQ(Replace(run.err, a, "A"), "A:12:26: error: unexpected \";\", expected value or \"{\"\n");
}

TEST(ToolDiff, JsonNamesEachDifference) {
    ScratchDir dir;
    const std::string a = dir.Write("a.txt", kBase);
    const std::string b = dir.Write("b.txt", Header() + kBoard3 + ":cfg-board:{neid=1, slot=2, bdtype=sl64, x=7};\n" +
                                                 ":cfg-port:{neid=1, slot=2, port=1};\n");
    auto run = RunTool({"diff", "--format", "json", a, b});
    ASSERT_EQ(run.rc, 1) << run.err;
    json d = json::parse(run.out);
    EXPECT_EQ(d["removed"], json::parse(R"([{"file":")" + a + R"(","line":8,"name":"cfg-nepara","parameters":[
        {"name":"neid","values":[1]},{"name":"name","values":["\u5317\u4eac \"east\""]},{"name":"state","values":["online"]}]}])"));
    EXPECT_EQ(d["added"], json::parse(R"([{"file":")" + b + R"(","line":11,"name":"cfg-port","parameters":[
        {"name":"neid","values":[1]},{"name":"slot","values":[2]},{"name":"port","values":[1]}]}])"));
    // Unchanged parameters are left out. One that the first script does not have, x here, gets
    // null on that side.
    EXPECT_EQ(d["changed"], json::parse(R"([{"name":"cfg-board","key":"cfg-board neid=1 slot=2","a_line":10,"b_line":10,
        "parameters":[{"name":"bdtype","a":{"values":["sl16"]},"b":{"values":["sl64"]}},
                      {"name":"x","a":null,"b":{"values":[7]}}]}])"));
    EXPECT_EQ(d["moved"],
              json::parse(R"([{"name":"cfg-board","key":"cfg-board neid=1 slot=2","a_line":10,"b_line":10}])"));
    EXPECT_EQ(d["header"], json::array());
}

// The generated script against itself rewritten in GBK, rewrapped and re-escaped by convert.
TEST(ToolDiff, GeneratedScriptAgainstItsConversions) {
    ScratchDir dir;
    const std::string root = xqtool::RootWithGeneratedNames(dir);
    const std::string a = dir.Write("a.txt", xqgen::MakeScript(23, 30000));
    // Both calls pass the same first two arguments, so the scripts should hold the same commands.
    // The header names GBK and the bytes are then turned into GBK, as the two have to agree for
    // the reader.
    const std::string gbk = dir.Write("gbk.txt", xqgen::ToGBK(xqgen::MakeScript(23, 30000, nullptr, "GBK")));
    const std::string b = dir.Path() + "/b.txt";
    ASSERT_EQ(RunTool({"--root", root, "convert", a, "-o", b, "--encoding", "GBK", "--script-version", "3.8.0.0"}).rc,
              0);
    // The first partner was generated in GBK, the second was written by convert, which also
    // changes the script version and with it the escaping. Neither may show a difference.
    for (const std::string& other : {gbk, b}) {
        auto run = RunTool({"--root", root, "diff", a, other});
        EXPECT_EQ(run.rc, 0) << run.out << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST(ToolDiff, Errors) {
    ScratchDir dir;
    const std::string a = dir.Write("a.txt", kBase);
    const std::string damaged = dir.Write("damaged.txt", kBase + ":cfg-board:{neid=1, slot};\n");
    xqtool::ExpectRuns({
        {"missing_file", {"diff", a, dir.Path() + "/none.txt"}, 2, ""},
        {"one_file", {"diff", a}, 2, ""},
        {"bad_format", {"diff", "--format", "xml", a, a}, 2, ""},
    });
    auto run = RunTool({"diff", a, damaged});
    EXPECT_EQ(run.rc, 2);
    // No differences are printed when one of the scripts has an error, so a partial result cannot
    // be taken for a full one.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(damaged + ":14:", 0), 0u) << run.err;  // the reader's finding, with its place
    EXPECT_NE(run.err.find(": error: "), std::string::npos) << run.err;
}

}  // namespace
