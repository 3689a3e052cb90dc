// xqscript dump: the commands as JSON, JSON Lines and normalised MML; the progress bar.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "dump_json.h"
#include "script_gen.h"
#include "tool_runner.h"

using nlohmann::json;
using xqtool::Example;
using xqtool::RunTool;
using xqtool::ScratchDir;

namespace {

// The count is what dump must still deliver next to the exit code: for the damaged script that is
// one command together with exit code 1, so a finding in a file does not cost the commands that
// could be read.
struct ExampleFile {
    const char* file;
    size_t commands;
    int rc;
};
const ExampleFile kExamples[] = {
    {"NEData_65537_ne-shanghai-01.txt", 5, 0},
    {"NEData_65538_ne-beijing-02.txt", 3, 0},
    {"NEData_65539_ne-damaged-03.txt", 1, 1},
    {"NEPort_65537_ne-shanghai-01.txt", 3, 0},
    {"NWCfg_nms-east.txt", 4, 0},
};

// Cuts the text at each newline and parses every piece by itself. Each line, the last included,
// must end with a newline, since the next one is taken to start at end + 1. An empty text gives no
// elements, and a line that is not JSON throws and so fails the test.
std::vector<json> JsonLines(const std::string& text) {
    std::vector<json> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        out.push_back(json::parse(text.substr(start, end - start)));
        start = end + 1;
    }
    return out;
}

// Commands without their lines, for comparing two files' commands.
json WithoutLines(json commands) { return xqtool::WithoutKeys(std::move(commands), {"line"}); }

TEST(ToolDump, EveryExampleAsJsonAndJsonLines) {
    for (const auto& e : kExamples) {
        SCOPED_TRACE(e.file);
        auto run = RunTool({"dump", Example(e.file)});
        EXPECT_EQ(run.rc, e.rc) << run.err;
        json doc = json::parse(run.out);  // throws, failing the test, on anything but JSON
        ASSERT_EQ(doc["commands"].size(), e.commands);
        EXPECT_EQ(doc["file"], Example(e.file));
        auto lines = RunTool({"dump", "--jsonl", Example(e.file)});
        EXPECT_EQ(lines.rc, e.rc);
        // The vector becomes a JSON array, so this one comparison covers the number, the order and
        // the content of the commands in both forms.
        EXPECT_EQ(json(JsonLines(lines.out)), doc["commands"]);
    }
}

// The document is written as the commands come, in the layout nlohmann's dump with an indent
// of 2 gives it.
TEST(ToolDump, StreamedDocumentHasTheUsualLayout) {
    ScratchDir dir;
    std::vector<std::string> files;
    for (const auto& e : kExamples) files.push_back(Example(e.file));
    files.push_back(dir.Write("empty.txt", "// encoding=\"UTF-8\"\n"));
    // The path is part of the document as "file", so the quotes in this name have to come out
    // escaped. The text itself holds two backslashes in the script.
    files.push_back(dir.Write("odd \"name\".txt", "// encoding=\"UTF-8\"\n:cfg-board:{name=\"a\\\\b\", slot=1};\n"));
    // Bytes that are no UTF-8 in a text, and control characters.
    files.push_back(
        dir.Write("bytes.txt", "// encoding=\"UTF-8\"\n:cfg-board:{name=\"caf\xe9 \xff\xfe\x01\", slot=1.5};\n"));
    const std::string root = xqtool::RootWithGeneratedNames(dir);
    files.push_back(dir.Write("generated.txt", xqgen::MakeScript(31, 3000)));
    for (const auto& file : files) {
        SCOPED_TRACE(file);
        auto run = RunTool({"--root", root, "dump", file});
        // ordered_json keeps the members in the order they were read; plain json would sort them
        // by name, and the text dumped below could then differ from the output in order alone. The
        // parse also throws on ill-formed UTF-8, so even the stray bytes of bytes.txt must have
        // been written as valid text.
        const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(run.out);
        EXPECT_EQ(run.out, doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
        auto lines = RunTool({"--root", root, "dump", "--jsonl", file});
        // Walks the output line by line, with n counting the lines. Each must equal its own
        // compact dump, and the total must match the commands of the full document.
        size_t n = 0;
        for (size_t at = 0; at < lines.out.size(); ++n) {
            const size_t end = lines.out.find('\n', at);
            const std::string line = lines.out.substr(at, end - at);
            EXPECT_EQ(line, nlohmann::ordered_json::parse(line).dump());
            at = end + 1;
        }
        EXPECT_EQ(n, doc["commands"].size());
    }
}

// A sealed script whose code no longer matches is said, and its commands carry the mark that
// makes build refuse to seal them unforced.
TEST(ToolDump, AFailedSealIsSaidAndMarked) {
    ScratchDir dir;
    std::string sealed = xqtool::ReadFile(Example("NEData_65537_ne-shanghai-01.txt"));
    const size_t at = sealed.find("slot=105");
    ASSERT_NE(at, std::string::npos);
    // "slot=" is five characters long, so this replaces the first digit after it and 105 becomes
    // 605. The command stays well formed and of the same length, which leaves the check code as
    // the only thing that no longer fits.
    sealed[at + 5] = '6';
    const std::string tampered = dir.Write("NEData_65537_tampered.txt", sealed);
    auto doc = RunTool({"dump", tampered});
    // A failed seal is a warning only: the commands are dumped in full and the exit code stays 0.
    EXPECT_EQ(doc.rc, 0);
    EXPECT_EQ(doc.err, "xqscript: warning: " + tampered +
                           ": check code does not match the content; its commands are marked \"check_code_failed\"\n");
    EXPECT_EQ(json::parse(doc.out)["check_code_failed"], true);
    auto lines = RunTool({"dump", "--jsonl", tampered});
    EXPECT_EQ(JsonLines(lines.out)[0]["check_code_failed"], true);
    const std::string out = dir.Path() + "/NEData_65537_x.txt";
    // The dump is fed to build on its standard input. The mark has to survive in both forms, as
    // the lines here and as the document below, and it stops only sealing: without --seal the same
    // commands are built.
    EXPECT_EQ(RunTool({"build", "-", "-o", out, "--seal"}, lines.out).rc, 1);
    EXPECT_EQ(RunTool({"build", "-", "-o", out, "--seal"}, doc.out).rc, 1);
    EXPECT_EQ(RunTool({"build", "-", "-o", out}, lines.out).rc, 0);
    auto clean = RunTool({"dump", Example("NEData_65537_ne-shanghai-01.txt")});
    EXPECT_EQ(clean.err, "");
    // For an intact seal the member is absent, not present as false.
    EXPECT_FALSE(json::parse(clean.out).contains("check_code_failed"));
}

TEST(ToolDump, TypedValuesGroupsAndTexts) {
    auto sealed = json::parse(RunTool({"dump", Example("NEData_65537_ne-shanghai-01.txt")}).out)["commands"];
    EXPECT_EQ(sealed[1]["name"], "cfg-board");
    EXPECT_EQ(sealed[1]["code"], 0x10002);
    EXPECT_EQ(sealed[1]["line"], 10);
    EXPECT_EQ(sealed[1]["parameters"][1], json::parse(R"({"name":"slot","values":[1,2,3,4]})"));
    EXPECT_EQ(sealed[1]["parameters"][4]["values"][0], "line board \"east\"");
    EXPECT_EQ(sealed[3]["line"], 16);  // a wrapped command has the line of its ";"
    // A parameter made of groups has "groups" in place of "values": one inner array for each
    // group, holding parameters of the same shape as those of a command.
    EXPECT_EQ(sealed[4]["parameters"][2],
              json::parse(R"({"name":"route","groups":[[{"name":"slot","values":[1]},{"name":"port","values":[2]}],
                                                        [{"name":"slot","values":[3]},{"name":"port","values":[1]}]]})"));
    auto gbk = json::parse(RunTool({"dump", Example("NEData_65538_ne-beijing-02.txt")}).out);
    // The script is in GBK and "encoding" says so, yet the name expected below is spelled in UTF-8
    // bytes: dumped texts are converted.
    EXPECT_EQ(gbk["encoding"], "GBK");
    EXPECT_EQ(gbk["commands"][0]["parameters"][1]["values"][0],
              "\xE5\x8C\x97\xE4\xBA\xAC\xE4\xBA\x8C\xE5\x8F\xB7\xE7\xAB\x99");
    auto ports = json::parse(RunTool({"dump", Example("NEPort_65537_ne-shanghai-01.txt")}).out)["commands"];
    EXPECT_EQ(ports[2]["parameters"][3]["values"][0], "spare \\ reserved");
}

TEST(ToolDump, MmlTextReadsBackAsTheSameCommands) {
    ScratchDir dir;
    for (const auto& e : kExamples) {
        SCOPED_TRACE(e.file);
        auto mml = RunTool({"dump", "--format", "mml", Example(e.file)});
        EXPECT_EQ(mml.rc, e.rc) << mml.err;
        // The MML output gets an encoding line put in front before it is read again. This and the
        // normalised layout move the commands to other lines, which is why "line" is left out of
        // the comparison.
        std::string again = dir.Write("again.txt", "// encoding=\"UTF-8\"\n" + mml.out);
        auto first = json::parse(RunTool({"dump", Example(e.file)}).out)["commands"];
        auto second = json::parse(RunTool({"dump", again}).out)["commands"];
        EXPECT_EQ(WithoutLines(second), WithoutLines(first));
    }
    auto nw = RunTool({"dump", "--format", "mml", Example("NWCfg_nms-east.txt")});
    // Taken from the last link command to the end of the output, so this also checks that nothing
    // but one newline follows it.
    EXPECT_EQ(nw.out.substr(nw.out.rfind(":cfg-link")),
              ":cfg-link:{id=7, src={neid=65537, slot=1, port=1}, dst={neid=65538, slot=2, port=1}, rate=stm16};\n");
}

TEST(ToolDump, ArgumentErrors) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"missing_file", {"dump", "/no/such/file.txt"}},
        {"bad_format", {"dump", "--format", "xml", Example("NWCfg_nms-east.txt")}},
        {"jsonl_with_mml", {"dump", "--format", "mml", "--jsonl", Example("NWCfg_nms-east.txt")}},
        {"no_file", {"dump"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = RunTool(c.args);
        // Wrong arguments and a file that cannot be opened share exit code 2, apart from the 1
        // that a damaged script gives, and standard output stays empty.
        EXPECT_EQ(run.rc, 2);
        EXPECT_EQ(run.out, "");
    }
}

// The bar is drawn only on a terminal, and --no-progress keeps it away there too.
TEST(ToolProgress, BarOnlyOnATerminal) {
    const std::string file = Example("NEData_65537_ne-shanghai-01.txt");
    ScratchDir dir;
    // build reads commands, not a script, so its input is made here from the same example.
    const std::string jsonl = dir.Write("in.jsonl", RunTool({"dump", "--jsonl", file}).out);
    // Both build cases write to this path, so the second finds the output of the first already
    // there and must still succeed.
    const std::string built = dir.Path() + "/NEData_65537_built.txt";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool terminal;
        bool bar;
    } cases[] = {
        {"check_on_terminal", {"check", file}, true, true},
        {"dump_on_terminal", {"dump", "--jsonl", file}, true, true},
        {"diff_on_terminal", {"diff", file, file}, true, true},
        {"build_on_terminal", {"build", jsonl, "-o", built}, true, true},
        {"build_to_a_file", {"build", jsonl, "-o", built}, false, false},
        {"no_progress_on_terminal", {"--no-progress", "check", file}, true, false},
        {"check_to_a_file", {"check", file}, false, false},
        {"dump_to_a_file", {"dump", file}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = c.terminal ? xqtool::RunToolOnTerminal(c.args) : RunTool(c.args);
        EXPECT_EQ(run.rc, 0) << run.out << run.err;
        // The two streams are joined so that the checks hold whichever of them carries the bar.
        const std::string shown = run.out + run.err;
        // Compared with c.bar instead of merely searched for, so a bar that appears where none
        // belongs fails as well.
        EXPECT_EQ(shown.find("] 100% ") != std::string::npos, c.bar) << shown;
        // Drawn over itself from the start of the line, never scrolled.
        EXPECT_EQ(shown.find("\r[") != std::string::npos, c.bar) << shown;
    }
}

// 163 commands of ranges, 4 KB that once dumped as 158 MB: the file's budget of names and
// values refuses the commands beyond it, each with its place and reason.
TEST(ToolDump, RangesCannotBlowAFileUp) {
    ScratchDir dir;
    std::string bytes;
    for (int i = 0; i < 163; ++i) bytes += ":cfg-board:{1&&32768=1};\n";
    const std::string path = dir.Write("ranges.txt", bytes);
    auto run = RunTool({"dump", "--jsonl", path});
    EXPECT_EQ(run.rc, 1);
    // A bound of 8 MiB leaves room for the commands within the budget but not for all 163 written
    // out.
    EXPECT_LT(run.out.size(), size_t(8) << 20);
    EXPECT_NE(run.err.find(path + ":5:1: error: names and values of the file beyond its budget of 262144\n"),
              std::string::npos);
    auto convert = RunTool({"convert", path, "-o", dir.Path() + "/out.txt"});
    EXPECT_EQ(convert.rc, 1);
}

}  // namespace
