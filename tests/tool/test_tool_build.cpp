// xqscript build: dump's JSON back into scripts; what build refuses, and that it then leaves
// no file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dump_json.h"
#include "script_gen.h"
#include "tool_runner.h"

using nlohmann::json;
using xqtool::Example;
using xqtool::ReadFile;
using xqtool::RunTool;
using xqtool::ScratchDir;
using xqtool::WithoutKeys;

namespace {

// A failed stat of any kind counts as absent, not just a missing file, so a true result is the
// firm one: something is at that path.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The commands of a dump document without what is not part of a command (line and code).
json Commands(const std::string& dumpOutput) {
    // Text that is no JSON makes json::parse throw, which ends the calling test as a failure. The
    // line of a command shifts as soon as the script is written anew, so comparing it would fail
    // round trips that kept the command itself.
    return WithoutKeys(json::parse(dumpOutput)["commands"], {"line", "code"});
}

// One script to take through dump, build and dump. The root options go with the script because
// both dumps and the build must run against the same root.
struct Source {
    const char* name;
    std::string file;
    std::vector<std::string> root;  // {"--root", dir} or nothing
};

// The ways the dumped commands can reach build: as JSON Lines in a file, as one JSON document in a
// file, or as JSON Lines piped to "-".
enum class Form { kJsonLinesFile, kDocumentFile, kJsonLinesStdin };
const char* FormName(Form f) {
    // A value that is neither of the first two is named as the standard input form, so a new
    // enumerator needs its own branch here and in ExpectRoundTrip.
    return f == Form::kJsonLinesFile ? "jsonl_file" : f == Form::kDocumentFile ? "document_file" : "jsonl_stdin";
}

// Joins two argument lists, the first in front: With({"--root", d}, {"dump", f}) gives --root d
// dump f. Global options thereby stand before the subcommand. Both lists are taken by value, so
// the caller's Source is left as it was.
std::vector<std::string> With(std::vector<std::string> root, std::vector<std::string> args) {
    root.insert(root.end(), args.begin(), args.end());
    return root;
}

// dump, then build from each form, then dump again: the same commands.
void ExpectRoundTrip(const Source& s, Form form, const std::vector<std::string>& buildOptions) {
    // The ASSERT macros below leave this function alone, not the test that called it, so the
    // caller's loops go on to the next form. The trace tells which script and form a failure
    // belongs to.
    SCOPED_TRACE(std::string(s.name) + " " + FormName(form));
    ScratchDir dir;
    auto first = RunTool(With(s.root, {"dump", s.file}));
    // This document dump is the reference for each of the forms, also for those that build from
    // JSON Lines.
    ASSERT_LE(first.rc, 1) << first.err;  // 1: the damaged example's refused commands
    std::string out = dir.Path() + "/out.txt";
    xqtool::Run built;
    if (form == Form::kDocumentFile) {
        // The inner With puts the build options after the output path, the outer one puts the root
        // options before "build".
        built = RunTool(With(s.root, With({"build", dir.Write("in.json", first.out), "-o", out}, buildOptions)));
    } else {
        // JSON Lines are a different output of dump, so the script is dumped a second time rather
        // than converting the first result.
        auto lines = RunTool(With(s.root, {"dump", "--jsonl", s.file}));
        if (form == Form::kJsonLinesFile)
            built = RunTool(With(s.root, With({"build", dir.Write("in.jsonl", lines.out), "-o", out}, buildOptions)));
        else built = RunTool(With(s.root, With({"build", "-", "-o", out}, buildOptions)), lines.out);
    }
    // Build must succeed even where the first dump returned 1: the commands that dump did put out
    // are valid input by themselves.
    ASSERT_EQ(built.rc, 0) << built.err;
    // With -o the script goes to the file and standard output stays empty, so nothing can mix into
    // a pipeline.
    EXPECT_EQ(built.out, "");
    auto again = RunTool(With(s.root, {"dump", out}));
    // Stricter than the first dump: the rebuilt script must read without a refused command, even
    // when its source was the damaged example.
    ASSERT_EQ(again.rc, 0) << again.err;
    // The comparison is between JSON values, not text: the order of commands, parameters and
    // values counts, the layout and the order of keys in an object do not.
    EXPECT_EQ(Commands(again.out), Commands(first.out));
}

TEST(ToolBuild, DumpThenBuildGivesTheSameCommands) {
    // Holds the generated script and the root that goes with it. They are written once and read by
    // the three forms, while ExpectRoundTrip makes a directory of its own for what it builds.
    ScratchDir scratch;
    const std::string root = xqtool::RootWithGeneratedNames(scratch);
    // Six scripts in three forms give 18 round trips. The generated script alone needs --root, as
    // its names come with that root; the examples run without one.
    std::vector<Source> sources = {
        {"shanghai", Example("NEData_65537_ne-shanghai-01.txt"), {}},
        {"beijing_gbk", Example("NEData_65538_ne-beijing-02.txt"), {}},
        {"damaged", Example("NEData_65539_ne-damaged-03.txt"), {}},
        {"ports", Example("NEPort_65537_ne-shanghai-01.txt"), {}},
        {"network", Example("NWCfg_nms-east.txt"), {}},
        {"generated", scratch.Write("generated.txt", xqgen::MakeScript(19, 40000)), {"--root", root}},
    };
    // No build options here, so the encoding and the type are whatever build picks by itself.
    for (const auto& s : sources)
        for (Form form : {Form::kJsonLinesFile, Form::kDocumentFile, Form::kJsonLinesStdin})
            ExpectRoundTrip(s, form, {});
}

// The generated script's texts (quotes, backslashes, Chinese) in every encoding that holds them.
TEST(ToolBuild, RoundTripInOtherEncodings) {
    ScratchDir scratch;
    const std::string root = xqtool::RootWithGeneratedNames(scratch);
    // The same source serves both encodings, so a difference between the two runs can come only
    // from the --encoding option.
    const Source generated{"generated", scratch.Write("generated.txt", xqgen::MakeScript(7, 20000)), {"--root", root}};
    for (const char* encoding : {"GBK", "UTF-8"}) {
        SCOPED_TRACE(encoding);
        // The second dump in ExpectRoundTrip is not told the encoding. It has to learn it from the
        // built script, so this checks the written header along with the texts.
        ExpectRoundTrip(generated, Form::kJsonLinesFile, {"--encoding", encoding});
    }
    // ISO8859-1 cannot hold the Chinese texts of the generated script, so this encoding is tried
    // on an example whose texts it can hold.
    ScratchDir dir;
    auto lines = RunTool({"dump", "--jsonl", Example("NEData_65537_ne-shanghai-01.txt")});
    std::string out = dir.Path() + "/NEData_65537_x.txt";
    ASSERT_EQ(RunTool({"build", dir.Write("in.jsonl", lines.out), "-o", out, "--encoding", "ISO8859-1"}).rc, 0);
    // The encoding is checked twice: as dump reports it after reading the script, and as the
    // literal header line in the file.
    EXPECT_EQ(json::parse(RunTool({"dump", out}).out)["encoding"], "ISO8859-1");
    EXPECT_NE(ReadFile(out).find("// encoding=\"ISO8859-1\"\n"), std::string::npos);
}

TEST(ToolBuild, HeaderTypeAndSeal) {
    ScratchDir dir;
    // One input for the rows below: the commands stay the same, so the title can change only
    // through the options and the output's file name.
    std::string in = dir.Write("in.jsonl", RunTool({"dump", "--jsonl", Example("NWCfg_nms-east.txt")}).out);
    // The options are both passed to build and used to pick the verify result expected; the title
    // is looked for anywhere in the written file.
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string out;
        const char* title;
    } cases[] = {
        {"type_from_the_name", {}, "NWCfg_west.txt", "// Network Config Script\n"},
        {"type_given", {"--type", "2"}, "NWCfg_west.txt", "// NE Port Name Script\n"},
        {"not_a_script_name", {}, "plain.txt", "// NE Configuration Data Script\n"},
        {"sealed", {"--seal"}, "sealed.txt", "// NE Configuration Data Script\n"},
    };
    // The first two rows write the same file name. Without --type the name NWCfg_west.txt decides
    // the title, with --type 2 the option wins over the name. The second build also replaces the
    // file the first one left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = dir.Path() + "/" + c.out;
        std::vector<std::string> args = {"build", in, "-o", out};
        // The options follow the output path here, while other tests put some before it: build
        // takes them in either place.
        args.insert(args.end(), c.options.begin(), c.options.end());
        auto run = RunTool(args);
        ASSERT_EQ(run.rc, 0) << run.err;
        EXPECT_NE(ReadFile(out).find(c.title), std::string::npos) << ReadFile(out);
        auto verify = RunTool({"verify", out});
        // Verify returns 0 for a sealed script and 1 for one without a seal. The sealed row is
        // found by its options being exactly --seal, so a new row that seals with further options
        // needs this condition widened.
        EXPECT_EQ(verify.rc, c.options == std::vector<std::string>{"--seal"} ? 0 : 1) << verify.out;
    }
}

// The line and pointer of each fault; exit 1 and no output file, an existing one unchanged.
TEST(ToolBuild, RefusedInputLeavesNoFile) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> args;  // before "- -o OUT"; "build" when empty
        std::string error;
    } cases[] = {
        {"malformed_line",
         "{\"name\":\"cfg-board\",\"parameters\":[{\"name\":\"neid\",\"values\":[1]}]}\n\n{\"name\":\"cfg-board\",\n",
         {},
         "<stdin>:3:21: error: malformed JSON: syntax error while parsing object key - unexpected end of input; "
         "expected string literal\n"},
        {"malformed_document",
         "{\"commands\": [\n  {\"name\": \"cfg-board\",\n   \"parameters\": [}]}]}",
         {},
         "<stdin>:3:19: error: malformed JSON: syntax error while parsing value - unexpected '}'; expected '[', "
         "'{', or a literal\n"},
        {"not_a_value",
         "{\"name\":\"cfg-board\",\"parameters\":[{\"name\":\"neid\",\"values\":[1,true]}]}\n",
         {},
         "<stdin>:1: error: /parameters/0/values/1: expected a number or a text, got boolean\n"},
        {"in_a_document",
         "{\"commands\":[{\"name\":\"cfg-board\",\"parameters\":[{\"name\":\"g\",\"groups\":[[{\"name\":\"x\","
         "\"values\":[null]}]]}]}]}",
         {},
         "<stdin>:1: error: /commands/0/parameters/0/groups/0/0/values/0: expected a number or a text, got null\n"},
        {"number_out_of_range",
         "{\"name\":\"cfg-board\",\"parameters\":[{\"name\":\"neid\",\"values\":[2147483648]}]}",
         {},
         "<stdin>:1: error: /parameters/0/values/0: whole number beyond signed 32 bits (scripts hold -2147483648 to "
         "2147483647)\n"},
        {"non_ascii_in_a_type_without_title",
         "{\"name\":\"cfg-board\",\"parameters\":[{\"name\":\"t\",\"values\":[\"\\u5317\\u4eac\"]}]}",
         {"build", "--type", "8"},
         "<stdin>:1: error: /parameters/0/values/0: a non-ASCII text in a script type whose header names no encoding "
         "(it has no header title) reads back in the reader's default encoding\n"},
        {"no_parameters",
         "{\"name\":\"cfg-board\",\"parameters\":[]}",
         {},
         "<stdin>:1: error: /parameters: a command needs parameters (one without is never written)\n"},
        {"unknown_strict",
         "{\"name\":\"cfg-widget\",\"code\":7,\"parameters\":[{\"name\":\"x\",\"values\":[2]}]}",
         {"--strict", "build"},
         "<stdin>:1: error: /name: command \"cfg-widget\" is not in the catalogue\n"},
        {"encoding_cannot_hold_it",
         "{\"name\":\"cfg-board\",\"parameters\":[{\"name\":\"neid\",\"values\":[1]}]}\n"
         "{\"name\":\"cfg-board\",\"parameters\":[{\"name\":\"neid\",\"values\":[1]},{\"name\":\"t\",\"values\":["
         "\"caf\\u00e9 "
         "\\u4f60\\u597d\"]}]}\n",
         {"build", "--encoding", "ISO8859-1"},
         "<stdin>:2: error: /parameters/1/values/0: the text has characters that ISO8859-1 cannot hold\n"},
        {"does_not_read_back",
         "{\"name\":\"cfg-board\",\"parameters\":[{\"name\":\"neid\",\"values\":[1]}]}\n"
         "{\"name\":\"CFG-board\",\"parameters\":[{\"name\":\"neid\",\"values\":[1]}]}\n",
         {},
         "<stdin>:2: warning: /name: command \"CFG-board\" is not in the catalogue\n<stdin>:2: error: /name: the "
         "written command does not read back as given (its encoding or the script form cannot carry this value)\n"},
        {"not_commands",
         "{\"file\": \"x\"}",
         {},
         "<stdin>:1: error: /commands: expected a document with an array \"commands\" or JSON Lines of commands\n"},
    };
    // Shared by the rows. It holds just existing.txt throughout, which is what makes the count of
    // entries at the end of each round meaningful.
    ScratchDir dir;
    const std::string existing = dir.Write("existing.txt", "old content\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both kinds of target are tried: a path that must not come into being and a file that
        // must keep its content. In rows such as encoding_cannot_hold_it the first command is good
        // and the second is refused, so a writer that put commands straight into the target would
        // fail here.
        for (const std::string& out : {dir.Path() + "/new.txt", existing}) {
            // A row's own arguments include the word "build", because a global option such as
            // --strict has to stand before it and --type or --encoding after it.
            std::vector<std::string> args = c.args.empty() ? std::vector<std::string>{"build"} : c.args;
            args.insert(args.end(), {"-", "-o", out});
            auto run = RunTool(args, c.input);
            EXPECT_EQ(run.rc, 1);
            EXPECT_EQ(run.err, c.error);
            EXPECT_EQ(run.out, "");
        }
        EXPECT_FALSE(Exists(dir.Path() + "/new.txt"));
        EXPECT_EQ(ReadFile(existing), "old content\n");
        // The one entry allowed is existing.txt. A temporary file left by any of the two runs
        // would raise the count.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);  // no temporary file left
    }
}

// A command whose parameter nests `levels` object groups deep.
std::string NestedGroups(int levels) {
    // Each level adds one object and two arrays, as groups is an array of groups and a group is an
    // array of parameters. The closing text is the same for each level, so it can simply be
    // appended in step with the opening one.
    std::string open, close;
    for (int i = 0; i < levels; ++i) {
        open += "{\"name\":\"g\",\"groups\":[[";
        close += "]]}";
    }
    // The innermost parameter x carries a plain value, so zero levels still give a valid command.
    // With the command's own object and array and those of x, 1000 levels are 3 * 1000 + 4 = 3004
    // JSON nestings, below the 3008 that the depth message names.
    return "{\"name\":\"cfg-board\",\"parameters\":[" + open + "{\"name\":\"x\",\"values\":[1]}" + close + "]}\n";
}

// Takes the parameters as JSON text without the enclosing brackets, and does not check it, so that
// malformed parameters can be passed too. The result ends in a line feed; tests that extend the
// line have to cut it off first.
std::string Board(const std::string& parameters) {
    return "{\"name\":\"cfg-board\",\"parameters\":[" + parameters + "]}\n";
}

// Hostile inputs: each is refused at once, with its place, before more is built of it (exit 1,
// no file, no temporary file), and none takes more than a moment.
TEST(ToolBuild, HostileInputIsRefusedWithItsPlace) {
    // The leading 0 and 70000 times ",1" make 70001 values in a single parameter.
    std::string manyValues = "{\"name\":\"v\",\"values\":[0";
    for (int i = 0; i < 70000; ++i) manyValues += ",1";
    manyValues += "]}";
    // The error text is a part to be found, not the whole message, since some messages carry long
    // pointers. In two_values_on_a_line the command is 61 characters without its line feed; after
    // one blank the second value starts at column 63, the place the message must give. The two
    // rows of deep groups look at different parts of the message: one at the pointer, the other at
    // the stated limit.
    const std::vector<xqtool::ToolCase> cases = {
        {"number_beyond_a_double",
         {"build", "-", "-o", "OUT"},
         1,
         "",
         "<stdin>:1: error: /parameters/0/values/0: number beyond what a double holds: 1e400\n",
         Board("{\"name\":\"v\",\"values\":[1e400]}")},
        {"whole_number_beyond_64_bits",
         {"build", "-", "-o", "OUT"},
         1,
         "",
         "<stdin>:1: error: /parameters/0/values/0: whole number beyond signed 32 bits",
         Board("{\"name\":\"v\",\"values\":[123456789012345678901234567890]}")},
        {"deep_array_as_a_value",
         {"build", "-", "-o", "OUT"},
         1,
         "",
         "<stdin>:1: error: /parameters/0/values/0: expected a number or a text, got array\n",
         Board("{\"name\":\"v\",\"values\":[" + std::string(90000, '[') + std::string(90000, ']') + "]}")},
        {"deep_array_in_an_unused_member",
         {"build", "-", "-o", "OUT"},
         1,
         "",
         "nesting deeper than 3008 levels",
         "{\"name\":\"cfg-board\",\"line\":" + std::string(90000, '[') + std::string(90000, ']') +
             ",\"parameters\":[{\"name\":\"v\",\"values\":[1]}]}"},
        {"groups_5000_deep",
         {"build", "-", "-o", "OUT"},
         1,
         "",
         "error: /parameters/0/groups/0/0/groups/0/0/",
         NestedGroups(5000)},
        {"groups_20000_deep",
         {"build", "-", "-o", "OUT"},
         1,
         "",
         "object groups nest deeper than 1000 levels (the most a script holds)\n",
         NestedGroups(20000)},
        {"duplicate_command_key",
         {"build", "-", "-o", "OUT"},
         1,
         "",
         "<stdin>:1: error: /name: duplicate key \"name\"\n",
         "{\"name\":\"cfg-board\",\"name\":\"cfg-port\",\"parameters\":[{\"name\":\"v\",\"values\":[1]}]}"},
        {"duplicate_parameter_key",
         {"build", "-", "-o", "OUT"},
         1,
         "",
         "<stdin>:1: error: /parameters/0/values: duplicate key \"values\"\n",
         Board("{\"name\":\"v\",\"values\":[1],\"values\":[2]}")},
        {"duplicate_document_key",
         {"build", "-", "-o", "OUT"},
         1,
         "",
         "<stdin>:1: error: /commands: duplicate key \"commands\"\n",
         "{\"commands\":[],\"commands\":[]}"},
        {"board_info_marker",
         {"build", "-", "-o", "OUT"},
         1,
         "",
         "<stdin>:2: error: /parameters/1/values/0: the writer refuses this text",
         Board("{\"name\":\"v\",\"values\":[1]}") +
             Board("{\"name\":\"v\",\"values\":[1]},{\"name\":\"t\",\"values\":[\"a /*NeBoardInf b\"]}")},
        {"too_many_values",
         {"build", "-", "-o", "OUT"},
         1,
         "",
         "names and values in one command (the readers' bound, ScriptMaxCommandValues)",
         Board(manyValues)},
        {"two_values_on_a_line",
         {"build", "-", "-o", "OUT"},
         1,
         "",
         "<stdin>:1:63: error: malformed JSON: more than one value on the line\n",
         Board("{\"name\":\"v\",\"values\":[1]}").substr(0, 61) + " {}\n"},
    };
    ScratchDir dir;
    // Copied, not referenced, because the output path is filled into the arguments below.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.Path() + "/out.txt";
        // Index 3 is the OUT placeholder of {"build", "-", "-o", "OUT"}. A new row has to keep
        // that position, or a different argument gets overwritten.
        c.args[3] = out;
        // The steady clock does not jump when the system time is set. The span covers the whole
        // run, so the bound is kept wide at five seconds.
        const auto started = std::chrono::steady_clock::now();
        auto run = RunTool(c.args, c.input);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        EXPECT_EQ(run.rc, c.rc);
        EXPECT_NE(run.err.find(c.errHas), std::string::npos) << run.err;
        EXPECT_FALSE(Exists(out));
        // The input comes by standard input and the test writes nothing here itself, so the
        // directory must be wholly empty, temporary files included.
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    }
}

// Each JSON Lines line gives the same outcome whichever reader takes it: the line parser that
// reads the common command, or the full reader that reads every line the other leaves (and a
// line of more than a MiB). The same exit code, the same message, and the same commands
// written: a hostile line the line parser took would show here.
TEST(ToolBuild, JsonLinesReadersAgree) {
    const std::string good = Board("{\"name\":\"v\",\"values\":[1]}");
    // More values than one command may have, so the bound must be met with the same message by
    // both readers.
    std::string manyValues = "{\"name\":\"v\",\"values\":[0";
    for (int i = 0; i < 70000; ++i) manyValues += ",1";
    manyValues += "]}";
    // A row states no expected outcome, as the two runs are held against each other; it is enough
    // to add a line to cover a new input. The line must not be empty, since its last character is
    // looked at. Rows come in neighbouring pairs at limits: 400 and 1001 group levels, or
    // 9223372036854775808, which is 2^63, and -9223372036854775809, one below the least signed
    // 64-bit number.
    struct Case {
        const char* name;
        std::string line;  // a line feed at its end is not part of it
    } cases[] = {
        {"plain", Board("{\"name\":\"v\",\"values\":[1,-2,\"t\",2.5]},{\"name\":\"g\",\"groups\":[[{\"name\":\"x\","
                        "\"values\":[3]}],[]]}")},
        {"numbers", Board("{\"name\":\"v\",\"values\":[-0,-0.0,1e-400,2.2250738585072011e-308,0.1e1,1E2,-2147483648,"
                          "1.00000000000000011102230246251565404236316680908203125]}")},
        {"escapes", Board("{\"name\":\"t\",\"values\":[\"\\u00e9\\n\\t\\\"\\\\\\/\\uD83D\\uDE00 \xe5\x8c\x97\"]}")},
        {"escaped_keys", "{\"n\\u0061me\":\"cfg-board\",\"parameters\":[{\"name\":\"v\",\"valu\\u0065s\":[1]}]}"},
        {"unused_members",
         "{\"code\":7,\"line\":3.5,\"x\":null,\"y\":true,\"z\":\"s\",\"name\":\"cfg-board\","
         "\"parameters\":[{\"extra\":false,\"name\":\"v\",\"values\":[1],\"w\":-1e300}]}"},
        {"unused_containers",
         "{\"name\":\"cfg-board\",\"x\":{\"a\":[1,{}]},\"parameters\":[{\"name\":\"v\","
         "\"values\":[1],\"w\":[]}]}"},
        {"check_code_failed",
         "{\"check_code_failed\":true,\"name\":\"cfg-board\",\"parameters\":[{\"name\":\"v\","
         "\"values\":[1]}]}"},
        {"check_code_failed_not_boolean",
         "{\"check_code_failed\":\"yes\",\"name\":\"cfg-board\",\"parameters\":[{"
         "\"name\":\"v\",\"values\":[1]}]}"},
        {"blanks", " \t{ \"name\" : \"cfg-board\" ,\r\"parameters\":[ {\"name\":\"v\",\"values\":[ 1 ] } ] }\t \r"},
        {"groups_400_deep", NestedGroups(400)},
        {"groups_1001_deep", NestedGroups(1001)},
        {"too_many_values", Board(manyValues)},
        {"duplicate_command_key",
         "{\"name\":\"cfg-board\",\"parameters\":[],\"parameters\":[{\"name\":\"v\","
         "\"values\":[1]}]}"},
        {"duplicate_escaped_key",
         "{\"name\":\"cfg-board\",\"n\\u0061me\":\"x\",\"parameters\":[{\"name\":\"v\","
         "\"values\":[1]}]}"},
        {"duplicate_parameter_key", Board("{\"name\":\"v\",\"values\":[1],\"values\":[2]}")},
        {"duplicate_unused_key",
         "{\"name\":\"cfg-board\",\"x\":{\"a\":1,\"a\":2},\"parameters\":[{\"name\":\"v\","
         "\"values\":[1]}]}"},
        {"name_not_text", "{\"name\":7,\"parameters\":[{\"name\":\"v\",\"values\":[1]}]}"},
        {"name_empty", "{\"name\":\"\",\"parameters\":[{\"name\":\"v\",\"values\":[1]}]}"},
        {"no_name", "{\"parameters\":[{\"name\":\"v\",\"values\":[1]}]}"},
        {"parameters_not_array", "{\"name\":\"cfg-board\",\"parameters\":{}}"},
        {"parameter_not_object", Board("[1]")},
        {"parameter_name_empty", Board("{\"name\":\"\",\"values\":[1]}")},
        {"parameter_without_name", Board("{\"values\":[1]}")},
        {"parameter_without_values", Board("{\"name\":\"v\",\"values\":[]}")},
        {"values_not_array", Board("{\"name\":\"v\",\"values\":1}")},
        {"values_object",
         Board("{\"name\":\"v\",\"values\":{\"a\":1},\"groups\":[[{\"name\":\"x\",\"values\":[1]}]]}")},
        {"group_not_array", Board("{\"name\":\"g\",\"groups\":[{\"name\":\"x\",\"values\":[1]}]}")},
        {"value_boolean", Board("{\"name\":\"v\",\"values\":[true]}")},
        {"value_null", Board("{\"name\":\"v\",\"values\":[null]}")},
        {"value_array", Board("{\"name\":\"v\",\"values\":[[1]]}")},
        {"lone_high_surrogate", Board("{\"name\":\"v\",\"values\":[\"\\ud800\"]}")},
        {"lone_low_surrogate", Board("{\"name\":\"v\",\"values\":[\"\\udc00\"]}")},
        {"surrogate_then_letter", Board("{\"name\":\"v\",\"values\":[\"\\ud800\\u0041\"]}")},
        {"bad_escape", Board("{\"name\":\"v\",\"values\":[\"\\x\"]}")},
        {"raw_tab_in_text", Board("{\"name\":\"v\",\"values\":[\"a\tb\"]}")},
        {"zero_byte_escaped", Board("{\"name\":\"v\",\"values\":[\"a\\u0000b\"]}")},
        {"invalid_utf8", Board("{\"name\":\"v\",\"values\":[\"a\xff\"]}")},
        {"overlong_utf8", Board("{\"name\":\"v\",\"values\":[\"\xc0\xaf\"]}")},
        {"surrogate_in_utf8", Board("{\"name\":\"v\",\"values\":[\"\xed\xa0\x80\"]}")},
        {"leading_zero", Board("{\"name\":\"v\",\"values\":[01]}")},
        {"point_without_digits", Board("{\"name\":\"v\",\"values\":[1.]}")},
        {"plus_sign", Board("{\"name\":\"v\",\"values\":[+1]}")},
        {"beyond_a_double", Board("{\"name\":\"v\",\"values\":[1e400]}")},
        {"beyond_64_bits", Board("{\"name\":\"v\",\"values\":[123456789012345678901234567890]}")},
        {"beyond_63_bits", Board("{\"name\":\"v\",\"values\":[9223372036854775808]}")},
        {"below_64_bits", Board("{\"name\":\"v\",\"values\":[-9223372036854775809]}")},
        {"whole_double_beyond_64_bits", Board("{\"name\":\"v\",\"values\":[1e19]}")},
        {"unused_beyond_a_double",
         "{\"name\":\"cfg-board\",\"line\":1e400,\"parameters\":[{\"name\":\"v\","
         "\"values\":[1]}]}"},
        {"trailing_comma", Board("{\"name\":\"v\",\"values\":[1,]}")},
        {"missing_comma", Board("{\"name\":\"v\" \"values\":[1]}")},
        {"two_values", good.substr(0, good.size() - 1) + " {}"},
        {"trailing_text", good.substr(0, good.size() - 1) + "x"},
        {"byte_order_mark", "\xef\xbb\xbf" + good},
        {"not_an_object", "[1]"},
        {"bare_word", "nulx"},
    };
    ScratchDir dir;
    // Both runs write this one path, so their order matters: the padded run's script must be
    // dumped before the other run replaces it.
    const std::string out = dir.Path() + "/out.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes off one line feed, if there is one, so that the blanks added below belong to the
        // tested line and do not form a line of their own.
        const std::string line = c.line.back() == '\n' ? c.line.substr(0, c.line.size() - 1) : c.line;
        // Blanks after the line make it too long for the line parser.
        auto full = RunTool({"build", "-", "-o", out}, good + line + std::string(1 << 21, ' ') + "\n");
        // Left empty when the build was refused: the path may then still hold the script of an
        // earlier row, which says nothing about this one.
        const std::string fullCommands = full.rc == 0 ? RunTool({"dump", "--jsonl", out}).out : "";
        // The same bytes without the padding, short enough for the line parser.
        auto fast = RunTool({"build", "-", "-o", out}, good + line + "\n");
        EXPECT_EQ(fast.rc, full.rc) << fast.err;
        // The padding stands after the tested text, so it must not shift a line, a column or a
        // pointer in the message.
        EXPECT_EQ(fast.err, full.err);
        // Equal exit codes are not enough: a reader could accept the line and take a wrong value
        // from it, which shows only in the commands read back.
        if (full.rc == 0) { EXPECT_EQ(RunTool({"dump", "--jsonl", out}).out, fullCommands); }
    }
}

// The line parser fills the records of the line before again: commands of more and fewer
// parameters, values and groups, one after the other, give what the full reader gives.
TEST(ToolBuild, CommandsOfChangingShapesFromLineToLine) {
    // The lines have 4, 1, 2, 2 and 1 parameters. The names a and b come back with other contents:
    // b holds a value on the third line and three groups on the fourth, while a goes from groups
    // to a value. A value or group left over from the line before would therefore turn up in the
    // dump.
    const std::string lines[] = {
        Board(
            "{\"name\":\"v\",\"values\":[1,\"two\",3.5]},{\"name\":\"a\",\"groups\":[[{\"name\":\"x\",\"values\":[1]},"
            "{\"name\":\"y\",\"groups\":[[{\"name\":\"z\",\"values\":[\"deep\"]}]]}],[{\"name\":\"w\","
            "\"values\":[2]}]]},{\"name\":\"b\",\"values\":[4]},{\"name\":\"c\",\"values\":[5,6]}"),
        Board("{\"name\":\"only\",\"values\":[\"one\"]}"),
        Board("{\"name\":\"a\",\"groups\":[[{\"name\":\"x\",\"values\":[7]}]]},{\"name\":\"b\",\"values\":[8]}"),
        Board("{\"name\":\"a\",\"values\":[9]},{\"name\":\"b\",\"groups\":[[{\"name\":\"q\",\"values\":[1]}],"
              "[{\"name\":\"r\",\"values\":[2]}],[{\"name\":\"s\",\"values\":[3]}]]}"),
        Board("{\"name\":\"a\",\"values\":[10]}"),
    };
    std::string fast, full;
    for (const auto& line : lines) {
        // The plain text keeps each line short; the padded one adds 1 << 21 = 2097152 blanks, 2
        // MiB, to each, so that no line of it goes to the line parser.
        fast += line;
        full += line.substr(0, line.size() - 1) + std::string(1 << 21, ' ') + "\n";
    }
    ScratchDir dir;
    const std::string out = dir.Path() + "/out.txt";
    auto byFull = RunTool({"build", "-", "-o", out}, full);
    ASSERT_EQ(byFull.rc, 0) << byFull.err;
    // Dumped now, because the next build writes to the same path.
    const std::string fullCommands = RunTool({"dump", "--jsonl", out}).out;
    auto byLines = RunTool({"build", "-", "-o", out}, fast);
    ASSERT_EQ(byLines.rc, 0) << byLines.err;
    EXPECT_EQ(RunTool({"dump", "--jsonl", out}).out, fullCommands);
    // Guards the comparison above against two equally empty or shortened results: "deep" sits two
    // group levels down on the first line.
    EXPECT_NE(fullCommands.find("\"deep\""), std::string::npos) << fullCommands;
}

// Blanks between commands are no command's bytes: a run longer than one command may take
// neither ends the input nor drops the commands after it.
TEST(ToolBuild, LongBlanksBetweenCommands) {
    ScratchDir dir;
    const std::string out = dir.Path() + "/out.txt";
    // 65 << 20 is 68157440 blanks, 65 MiB. The first command ends in its own line feed, so the
    // blanks make up a separate line and do not lengthen a command.
    const std::string input = Board("{\"name\":\"v\",\"values\":[1]}") + std::string(65 << 20, ' ') + "\n\n" +
                              Board("{\"name\":\"v\",\"values\":[2]}");
    auto run = RunTool({"build", "-", "-o", out}, input);
    ASSERT_EQ(run.rc, 0) << run.err;
    // Finding both commands in one string shows that the second was kept and that none of the
    // blanks reached the script: just one empty line parts the commands.
    EXPECT_NE(ReadFile(out).find(":cfg-board:{v=1};\n\n:cfg-board:{v=2};\n"), std::string::npos) << ReadFile(out);
}

// The deepest nesting a script holds is built and reads back.
TEST(ToolBuild, GroupsAsDeepAsAScriptHolds) {
    ScratchDir dir;
    const std::string out = dir.Path() + "/out.txt";
    // Exactly at the limit. The dump that follows matters as much as the build, since a script
    // that is written but cannot be read again would be of no use.
    auto run = RunTool({"build", "-", "-o", out}, NestedGroups(1000));
    ASSERT_EQ(run.rc, 0) << run.err;
    auto again = RunTool({"dump", "--jsonl", out});
    EXPECT_EQ(again.rc, 0) << again.err;
    // One level more is refused, which fixes the limit at 1000 from both sides.
    EXPECT_EQ(RunTool({"build", "-", "-o", out}, NestedGroups(1001)).rc, 1);
}

// Commands dumped from a script whose check code failed are sealed only when forced.
TEST(ToolBuild, SealingCommandsOfAFailedSeal) {
    ScratchDir dir;
    const std::string out = dir.Path() + "/NEData_65537_x.txt";
    // The mark stands in the command itself, as JSON Lines have no enclosing document to carry it.
    const std::string marked =
        "{\"name\":\"cfg-board\",\"check_code_failed\":true,\"parameters\":[{\"name\":\"v\",\"values\":[1]}]}\n";
    // This has to be the first build: the check that no file exists means something only while
    // nothing has been written to the path.
    auto refused = RunTool({"build", "-", "-o", out, "--seal"}, marked);
    EXPECT_EQ(refused.rc, 1);
    EXPECT_NE(refused.err.find("<stdin>:1: error: /check_code_failed: the commands come from a script whose check code "
                               "failed"),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(Exists(out));
    // The mark bars sealing, not building. Without --seal the commands are written, and verify
    // then returns 1 because the script has no seal.
    EXPECT_EQ(RunTool({"build", "-", "-o", out}, marked).rc, 0);
    EXPECT_EQ(RunTool({"verify", out}).rc, 1);
    // With --force-seal the same input gets a valid seal over what was just written, so verify
    // returns 0 although the mark is still in the input.
    EXPECT_EQ(RunTool({"build", "-", "-o", out, "--force-seal"}, marked).rc, 0);
    EXPECT_EQ(RunTool({"verify", out}).rc, 0);
    // In a document the mark stands beside the commands and not in one of them; it must stop
    // --seal all the same. The earlier builds have left a file at the path, so only the exit code
    // is looked at.
    const std::string document =
        "{\"check_code_failed\":true,\"commands\":[{\"name\":\"cfg-board\",\"parameters\":[{\"name\":\"v\",\"values\":["
        "1]}]}]}";
    EXPECT_EQ(RunTool({"build", "-", "-o", out, "--seal"}, document).rc, 1);
}

// No commands make a script of its header alone.
TEST(ToolBuild, EmptyInputGivesAnEmptyScript) {
    ScratchDir dir;
    const std::string out = dir.Path() + "/out.txt";
    // Blank lines are skipped and not reported as malformed, and no command at all is still a
    // success.
    ASSERT_EQ(RunTool({"build", "-", "-o", out}, "\n\n").rc, 0);
    EXPECT_EQ(RunTool({"dump", "--jsonl", out}).out, "");
}

TEST(ToolBuild, ArgumentErrors) {
    ScratchDir dir;
    // A valid input, so that the rows fail through their arguments and not through the commands.
    std::string in = dir.Write("in.jsonl", RunTool({"dump", "--jsonl", Example("NWCfg_nms-east.txt")}).out);
    std::string out = dir.Path() + "/out.txt";
    // Exit code 2 sets a wrong call apart from refused input, which gives 1. An input file that
    // cannot be found belongs to the wrong calls.
    xqtool::ExpectRuns({
        {"no_output", {"build", in}, 2, ""},
        {"missing_input", {"build", dir.Path() + "/none.json", "-o", out}, 2, ""},
        {"unknown_encoding", {"build", in, "-o", out, "--encoding", "EBCDIC"}, 2, ""},
        {"seal_needs_type_1", {"build", in, "-o", out, "--type", "3", "--seal"}, 2, ""},
    });
    // Checked once after the four runs, as they share the output path: none of them may have
    // created it.
    EXPECT_FALSE(Exists(out));
}

// Fractions are written in the shortest text that reads back as the same double; a type
// without header title takes plain ASCII.
TEST(ToolBuild, ValuesReadBackExactly) {
    ScratchDir dir;
    const std::string out = dir.Path() + "/out.txt";
    // The values show one rule each: 1e-10 must be written without an exponent,
    // 123456789.123456789 is cut to the 17 digits that still give the same double, 3.0 keeps its
    // point so that it stays a fraction, and -2147483648 is the least whole number a script holds.
    auto run = RunTool({"build", "-", "-o", out, "--type", "8"},
                       "{\"name\":\"cfg-board\",\"parameters\":[{\"name\":\"f\",\"values\":[1e-10,"
                       "123456789.123456789,3.0,-2147483648]},{\"name\":\"t\",\"values\":[\"a\\nb\"]}]}");
    ASSERT_EQ(run.rc, 0) << run.err;
    // Values of one parameter are joined by & and parameters by a comma. The line feed in the text
    // is written as it is between the quotes, not as an escape.
    EXPECT_NE(ReadFile(out).find("f=0.0000000001&123456789.12345679&3.0&-2147483648, t=\"a\nb\"};"), std::string::npos)
        << ReadFile(out);
}

// A command missing from the catalogue is written with a warning, as it reads back under a
// code of the reserved range; with --strict it is refused.
TEST(ToolBuild, CommandMissingFromTheCatalogue) {
    ScratchDir dir;
    const std::string out = dir.Path() + "/widget.txt";
    // The message is compared whole further down, so exactly one warning may appear, and it must
    // not change the exit code.
    auto run = RunTool({"build", "-", "-o", out},
                       "{\"name\":\"cfg-widget\",\"parameters\":[{\"name\":\"x\",\"values\":[2]}]}\n");
    EXPECT_EQ(run.rc, 0);
    EXPECT_EQ(run.err, "<stdin>:1: warning: /name: command \"cfg-widget\" is not in the catalogue\n");
    EXPECT_NE(ReadFile(out).find("\n:cfg-widget:{x=2};\n"), std::string::npos);
    // With --quiet, a global option that goes before the subcommand, the warning is left out and
    // standard error is empty.
    EXPECT_EQ(RunTool({"--quiet", "build", "-", "-o", out},
                      "{\"name\":\"cfg-widget\",\"parameters\":[{\"name\":\"x\",\"values\":[3]}]}")
                  .err,
              "");
}

// The README's pipeline: a command filtered out between dump and build.
TEST(ToolBuild, FilteredJsonLinesFromStandardInput) {
    ScratchDir dir;
    auto lines = RunTool({"dump", "--jsonl", Example("NEData_65537_ne-shanghai-01.txt")});
    std::string kept;
    size_t start = 0;
    // Walks the output line by line without splitting off the line feeds: end is one past the line
    // feed, and so the start of the next line. This relies on dump ending its last line with a
    // line feed as well.
    while (start < lines.out.size()) {
        size_t end = lines.out.find('\n', start) + 1;
        std::string line = lines.out.substr(start, end - start);
        // The kept lines are passed on byte for byte, as a line filter in a pipeline would do;
        // parsing serves only to read the name.
        if (json::parse(line)["name"] != "cfg-board") kept += line;
        start = end;
    }
    std::string out = dir.Path() + "/b.txt";
    ASSERT_EQ(RunTool({"build", "-", "-o", out}, kept).rc, 0);
    auto names = json::parse(RunTool({"dump", out}).out)["commands"];
    // What is left must be the other three commands in their old order, so build neither sorts
    // them nor misses the one taken out.
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0]["name"], "cfg-nepara");
    EXPECT_EQ(names[1]["name"], "cfg-port");
    EXPECT_EQ(names[2]["name"], "cfg-service");
}

}  // namespace
