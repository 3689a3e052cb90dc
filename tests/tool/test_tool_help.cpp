// What the tool tells about itself: the manual pages' examples in --help, and the installed
// bash completion offering what --help lists.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tool_runner.h"

using xqtool::RunTool;
using xqtool::ScratchDir;

namespace {

using Words = std::set<std::string>;

// A newline at the end adds no empty last line, and a last line without one is still returned.
// Blank lines in between are kept as empty strings, which SectionWords relies on to see where a
// section ends.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The indented lines of a page's EXAMPLES section.
std::vector<std::string> PageExamples(const std::string& page) {
    std::vector<std::string> out;
    bool inExamples = false;
    for (const auto& line : Lines(xqtool::ReadFile(std::string(XQ_MAN_SOURCE_DIR) + "/" + page + ".md"))) {
        // Any top-level heading switches the state, so the section ends at the next one. A "## "
        // heading does not match and leaves it as it is.
        if (line.rfind("# ", 0) == 0) inExamples = line == "# EXAMPLES";
        else if (inExamples && line.rfind("    ", 0) == 0) out.push_back(line.substr(4));
    }
    return out;
}

// The first words of the lines of a --help section ("Subcommands:", "Options:").
Words SectionWords(const std::string& help, const std::string& section) {
    Words out;
    bool in = false;
    for (const auto& line : Lines(help)) {
        // A line that does not start with a blank, an empty one too, closes the current section
        // and opens the wanted one only if it equals the title exactly, colon included.
        if (line.empty() || line[0] != ' ') {
            in = line == section;
            continue;
        }
        // Entries are indented by exactly two blanks; anything deeper is the continuation of a
        // description.
        if (!in || line.size() < 3 || line[2] == ' ') continue;
        std::string first = line.substr(2, line.find(' ', 2) - 2);
        // Cuts off a value description and leaves the names, parted by commas: "-x,--long:TEXT"
        // becomes "-x,--long" and yields the two words "-x" and "--long".
        first = first.substr(0, first.find_first_of(":="));
        std::istringstream names(first);
        for (std::string name; std::getline(names, name, ',');) out.insert(name);
    }
    return out;
}

// Short names are dropped because a word begun with "--" can only be completed to a long one.
Words LongOptions(const Words& names) {
    Words out;
    for (const auto& n : names)
        if (n.rfind("--", 0) == 0) out.insert(n);
    return out;
}

// Asked of the tool itself, so the tests below follow its own list and a new subcommand needs a
// manual page with examples and a completion.
Words Subcommands() { return SectionWords(RunTool({"--help"}).out, "Subcommands:"); }

TEST(ToolHelp, ShowsTheExamplesOfTheManualPages) {
    std::vector<std::string> pages = {"xqscript"};
    for (const auto& sub : Subcommands()) pages.push_back("xqscript-" + sub);
    for (const auto& page : pages) {
        SCOPED_TRACE(page);
        std::vector<std::string> args;
        // "xqscript-" has nine characters, so "xqscript-dump" leaves "dump". The main page has no
        // subcommand and runs a bare --help.
        if (page != "xqscript") args.push_back(page.substr(9));
        args.push_back("--help");
        auto help = RunTool(args);
        ASSERT_EQ(help.rc, 0);
        auto examples = PageExamples(page);
        // Without this a page from which no example is read would pass, as the loop below would
        // have nothing to compare.
        ASSERT_FALSE(examples.empty());
        for (const auto& example : examples)
            EXPECT_NE(help.out.find("\n  " + example + "\n"), std::string::npos) << example;
    }
}

// What the completion offers for `line` (the word being completed is the line's last word,
// empty after a blank), run in bash with bash-completion and the installed completion file.
Words Complete(const std::string& line, const std::string& dir = "/") {
    ScratchDir scratch;
    // Sets by hand the variables bash provides to a completion function, then calls it with the
    // command, the current word and the previous one. read drops a trailing blank, so an empty
    // word is appended for it: "xqscript " gives two words and COMP_CWORD 1. The line and the
    // directory stand in single quotes and must not contain any.
    std::string script =
        "source /usr/share/bash-completion/bash_completion\n"
        "source '" XQ_TOOL_COMPLETION
        "'\n"
        "cd '" +
        dir +
        "'\n"
        "COMP_LINE='" +
        line +
        "'\nCOMP_POINT=${#COMP_LINE}\n"
        "read -ra COMP_WORDS <<< \"$COMP_LINE\"\n"
        "[[ $COMP_LINE == *' ' ]] && COMP_WORDS+=('')\n"
        "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
        "_xqscript xqscript \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n"
        "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    std::string path = scratch.Write("complete.sh", script);
    // Error messages of bash are read along with the offers, so a broken completion shows up as
    // unexpected words in the failed comparison.
    FILE* p = ::popen(("bash --norc --noprofile " + path + " 2>&1").c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    if (p) ::pclose(p);
    // With nothing offered, printf still prints one empty line, which is skipped here. The set
    // drops order and duplicates, so neither is tested.
    Words words;
    for (const auto& w : Lines(out))
        if (!w.empty()) words.insert(w);
    return words;
}

bool HaveBashCompletion() {
    struct stat st {};
    return ::stat("/usr/share/bash-completion/bash_completion", &st) == 0;
}

TEST(ToolCompletion, OffersSubcommandsAndTheirOptions) {
    if (!HaveBashCompletion()) GTEST_SKIP() << "bash-completion is not installed";
    const Words subcommands = Subcommands();
    // Pins the number, as the comparisons below would also hold for two empty sets. It has to be
    // raised with each new subcommand.
    ASSERT_EQ(subcommands.size(), 13u);
    EXPECT_EQ(Complete("xqscript "), subcommands);
    EXPECT_EQ(Complete("xqscript --quiet "), subcommands);
    EXPECT_EQ(Complete("xqscript d"), (Words{"diff", "dump"}));
    EXPECT_EQ(Complete("xqscript --"), LongOptions(SectionWords(RunTool({"--help"}).out, "Options:")));
    // "name" has subcommands with options of their own, listed only in their own help, so these
    // two are added by hand; "name" itself comes with the loop.
    std::vector<std::vector<std::string>> commands = {{"name", "make"}, {"name", "parse"}};
    for (const auto& sub : subcommands) commands.push_back({sub});
    for (const auto& command : commands) {
        std::string line = "xqscript";
        for (const auto& word : command) line += " " + word;
        SCOPED_TRACE(line);
        std::vector<std::string> help = command;
        help.push_back("--help");
        EXPECT_EQ(Complete(line + " --"), LongOptions(SectionWords(RunTool(help).out, "Options:")));
    }
    EXPECT_EQ(SectionWords(RunTool({"name", "--help"}).out, "Subcommands:"), (Words{"make", "parse"}));
}

TEST(ToolCompletion, OffersValuesAndFiles) {
    if (!HaveBashCompletion()) GTEST_SKIP() << "bash-completion is not installed";
    // The same four files stand in the directory for every case, so each expected set also shows
    // which of them must not be offered: build takes only the .jsonl file as its input.
    ScratchDir dir;
    dir.Write("NEData_1_a.txt", "");
    dir.Write("NEData_2_b.txt", "");
    dir.Write("commands.jsonl", "");
    dir.Write("other.dat", "");
    struct Case {
        const char* name;
        std::string line;
        Words offered;
    } cases[] = {
        {"dump_formats", "xqscript dump --format ", {"json", "mml"}},
        {"diff_formats", "xqscript diff --format ", {"text", "json"}},
        {"encodings", "xqscript convert a.txt --encoding ", {"UTF-8", "GBK", "ISO8859-1"}},
        {"enum_direction", "xqscript enum ", {"s2c", "c2s"}},
        {"password_action", "xqscript password ", {"encrypt", "decrypt", "keygen"}},
        {"name_subcommands", "xqscript name ", {"make", "parse"}},
        {"script_files", "xqscript check NE", {"NEData_1_a.txt", "NEData_2_b.txt"}},
        {"second_file_of_diff", "xqscript diff NEData_1_a.txt NEData_2", {"NEData_2_b.txt"}},
        {"json_input_of_build", "xqscript build ", {"commands.jsonl"}},
        {"output_file", "xqscript build commands.jsonl -o o", {"other.dat"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Completed from inside the directory, so files are offered by bare name.
        EXPECT_EQ(Complete(c.line, dir.Path()), c.offered);
    }
}

}  // namespace
