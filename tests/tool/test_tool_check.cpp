// xqscript check: refused commands with their place and reason, unknown commands, check codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tool_runner.h"

using xqtool::Example;
using xqtool::ReadFile;
using xqtool::RunTool;
using xqtool::ScratchDir;

namespace {

const std::string kUtf8Head = "// encoding=\"UTF-8\"\n";

// Adds one to the number of line feeds, so empty text gives 1 and "a\n" gives 2. The tests use
// this in two ways: output with a single finding ends in a line feed and counts 2, while a script
// without a final line feed gives the number of its last line.
unsigned long CountLines(const std::string& bytes) {
    unsigned long n = 1;
    for (char c : bytes)
        if (c == '\n') ++n;
    return n;
}

// Pins down the three exit codes: 0 when there is no finding, 1 when commands are refused, 2 when
// a file is missing or none is named. The 2 outranks the 1: a damaged file followed by a missing
// one must give 2.
TEST(ToolCheck, ExamplesAndExitCodes) {
    // The same string serves as the argument and as the prefix of each expected finding, because
    // the tool repeats the path as it was given.
    const std::string damaged = Example("NEData_65539_ne-damaged-03.txt");
    xqtool::ExpectRuns({
        {"clean_examples",
         {"check", Example("NEData_65537_ne-shanghai-01.txt"), Example("NEData_65538_ne-beijing-02.txt"),
          Example("NEPort_65537_ne-shanghai-01.txt"), Example("NWCfg_nms-east.txt")},
         0,
         ""},
        {"damaged",
         {"check", damaged},
         1,
         damaged + ":10:24: error: unexpected \"slot\", expected \"&\", \"&&\", \",\" or \"}\"\n" + damaged +
             ":12:32: error: unexpected \"}\", expected parameter name\n" + damaged +
             ":14:39: error: unexpected end of text, expected \";\"\n"},
        {"missing_file", {"check", "/no/such/NEData_1_x.txt"}, 2, ""},
        {"missing_file_wins_over_findings", {"check", damaged, "/no/such/file.txt"}, 2, "*"},
        {"no_file_given", {"check"}, 2, "*"},
        {"verbose_sealed",
         {"check", "--verbose", Example("NEData_65537_ne-shanghai-01.txt")},
         0,
         Example("NEData_65537_ne-shanghai-01.txt") +
             ": script version 2.1.3.2 (header line: 3.8.0.0), encoding UTF-8, slot flag 1.1, 5 commands\n" +
             Example("NEData_65537_ne-shanghai-01.txt") + ": check code matches\n"},
        {"verbose_gbk",
         {"check", "-v", Example("NEData_65538_ne-beijing-02.txt")},
         0,
         Example("NEData_65538_ne-beijing-02.txt") +
             ": script version 2.1.3.2 (header line: 2.1.3.2), encoding GBK, slot flag 1.1, 3 commands\n" +
             Example("NEData_65538_ne-beijing-02.txt") + ": no check code\n"},
        {"quiet_verbose_prints_errors_only", {"--quiet", "check", "-v", damaged}, 1, "*"},
    });
    // The table gives "*" for this run, so the same call is made again and its output searched.
    // With --quiet the version line that -v asks for must be gone, while the error at 10:24 stays.
    auto quiet = RunTool({"--quiet", "check", "-v", damaged});
    EXPECT_EQ(quiet.out.find("script version"), std::string::npos);
    EXPECT_NE(quiet.out.find(":10:24: error:"), std::string::npos);
}

// The reader drops comments and carriage returns, folds letters and joins lines; the place
// reported is still the one in the file.
TEST(ToolCheck, PlaceOfTheError) {
    // Columns count characters from 1. In block_comment_before, ":cfg-board:{" fills 1 to 12,
    // "neid=1," 13 to 19, the comment 21 to 30 and "slot=1" 32 to 37, so the stray x stands at 39.
    // The GBK name is 4 bytes and the UTF-8 name 6, but both are two characters, so the parameter
    // after them is at 23 in both cases.
    struct Case {
        const char* name;
        std::string bytes;
        std::string place;  // "LINE:COL"
    } cases[] = {
        {"block_comment_before", kUtf8Head + ":cfg-board:{neid=1, /* a; b */ slot=1 x=2};\n", "2:39"},
        {"line_comment_inside", kUtf8Head + ":cfg-board:{neid=1, // note; here\n slot=1 x=1};\n", "3:9"},
        {"crlf_and_lines", kUtf8Head + ":cfg-board:{neid=1,\r\n  slot=1,\r\n  =2};\r\n", "4:3"},
        {"capitals", kUtf8Head + ":CFG-BOARD:{NEID=1 SLOT=2};\n", "2:20"},
        {"second_on_line", kUtf8Head + ":cfg-board:{slot=1}; :cfg-board:{slot=2 3};\n", "2:41"},
        {"after_gbk_text", "// encoding=\"GBK\"\n:cfg-board:{name=\"\xB1\xB1\xBE\xA9\" slot=1};\n", "2:23"},
        {"after_utf8_text", kUtf8Head + ":cfg-board:{name=\"\xE5\x8C\x97\xE4\xBA\xAC\" slot=1};\n", "2:23"},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.Write(std::string(c.name) + ".txt", c.bytes);
        auto run = RunTool({"check", path});
        EXPECT_EQ(run.rc, 1) << run.err;
        // With start position 0, rfind can match only at the beginning, so this is a starts-with
        // test. What follows "unexpected " is left open, because it differs from case to case.
        EXPECT_EQ(run.out.rfind(path + ":" + c.place + ": error: unexpected ", 0), 0u) << run.out;
        // A follow-up error for the rest of the refused command would raise this count to 3.
        EXPECT_EQ(CountLines(run.out), 2u) << run.out;  // one finding
    }
}

TEST(ToolCheck, UnknownCommands) {
    ScratchDir dir;
    std::string path = dir.Write("s.txt", kUtf8Head + ":cfg-board:{slot=1};\n  :cfg-bogus:{a=1};\n");
    const std::string warning = path + ":3:3: warning: unknown command \"cfg-bogus\" (not in the command catalogue)\n";
    const std::string error = path + ":3:3: error: unknown command \"cfg-bogus\" (not in the command catalogue)\n";
    xqtool::ExpectRuns({
        {"warning", {"check", path}, 0, warning},
        {"strict", {"--strict", "check", path}, 1, error},
        {"quiet", {"--quiet", "check", path}, 0, ""},
    });
}

// Enumerated values are checked against the installed tables, at the value's place in the file.
TEST(ToolCheck, EnumeratedTextsTheTablesLack) {
    ScratchDir dir;
    // Three values are to be reported, and others are there to stay unreported:
    // alarmreport=enable, the plain number in bdtype=3, and admstate=bogus, which sits inside the
    // route group. STATE=Onlin comes back as "onlin" of parameter state, because letters are
    // folded before the value is looked up.
    const std::string path =
        dir.Write("s.txt", kUtf8Head + ":cfg-nepara:{neid=1, STATE=Onlin, alarmreport=enable};\n" +
                               ":cfg-board:{neid=1, slot=1, admstate=\"lockd\", /* c */ bdtype=3};\n" +
                               ":cfg-board:{neid=1, route={admstate=bogus}, admstate=lock&nolock};\n");
    const std::string state =
        "\"onlin\" is not a text of parameter state of cfg-nepara in the enumeration table "
        "(allowed: offline, online, maintenance)\n";
    const std::string adm =
        "\"lockd\" is not a text of parameter admstate of cfg-board in the enumeration table "
        "(allowed: unlock, lock, shutdown)\n";
    // Of the list lock&nolock just the second value is named, since lock is in the table.
    const std::string adm2 =
        "\"nolock\" is not a text of parameter admstate of cfg-board in the enumeration table "
        "(allowed: unlock, lock, shutdown)\n";
    xqtool::ExpectRuns({
        {"warnings",
         {"check", path},
         0,
         path + ":2:28: warning: " + state + path + ":3:38: warning: " + adm + path + ":4:59: warning: " + adm2},
        {"strict",
         {"--strict", "check", path},
         1,
         path + ":2:28: error: " + state + path + ":3:38: error: " + adm + path + ":4:59: error: " + adm2},
        {"quiet", {"--quiet", "check", path}, 0, ""},
    });
}

// Without a catalogue every command is read, each new name under a reserved code.
// A root the user names must be whole; an installation that lost its catalogue still reads
// every command, says so, and refuses --strict, which could not work without it.
TEST(ToolCheck, WithoutCatalogueEveryCommandIsRead) {
    ScratchDir dir;
    // The catalogue is deleted below, so the test works on a copy and leaves the installation that
    // the other tests run against as it is.
    const std::string prefix = xqtool::CopyInstallation(dir);
    const std::string root = xqtool::CopiedRoot(prefix);
    const std::string catalogue = root + "cbb/trans/core/conf/xml/script/command_catalogue.txt";
    std::filesystem::remove(catalogue);
    // One name comes twice with another between, so that the dump can show whether a repeated name
    // gets its earlier code back.
    std::string path = dir.Write("s.txt", kUtf8Head + ":cfg-bogus:{a=1};\n:cfg-other:{b=2};\n:cfg-bogus:{a=3};\n");
    const std::string tool = xqtool::CopiedTool(prefix);
    // The first three calls name the root, and a root without its catalogue is refused even
    // without --strict. The last names no root and is refused for --strict alone.
    for (const auto& args : std::vector<std::vector<std::string>>{{"--root", root, "check", path},
                                                                  {"--root", root, "--strict", "check", path},
                                                                  {"--root", root, "dump", path},
                                                                  {"--strict", "check", path}}) {
        // The path is the last argument, so the one before it is the subcommand, whatever options
        // come first.
        SCOPED_TRACE(args[args.size() - 2]);
        auto refused = xqtool::RunToolAt(tool, args);
        EXPECT_EQ(refused.rc, 2);
        EXPECT_EQ(refused.out, "");
        EXPECT_NE(refused.err.find("no command catalogue " + catalogue), std::string::npos) << refused.err;
    }
    // With neither --root nor --strict the same copy works. The warning goes to standard error, so
    // the findings on standard output stay empty.
    auto check = xqtool::RunToolAt(tool, {"check", path});
    EXPECT_EQ(check.rc, 0) << check.err;
    EXPECT_EQ(check.out, "");
    EXPECT_EQ(check.err, "xqscript: warning: no command catalogue " + catalogue +
                             ": No such file or directory; every command name is accepted\n");
    auto dump = xqtool::RunToolAt(tool, {"dump", "--jsonl", path});
    ASSERT_EQ(dump.rc, 0) << dump.err;
    // The first reserved code, 4293918720, is 0xFFF00000. The next new name gets one more, and the
    // third command, which repeats the first name, gets the first code again.
    EXPECT_EQ(
        dump.out,
        "{\"name\":\"cfg-bogus\",\"code\":4293918720,\"line\":2,\"parameters\":[{\"name\":\"a\",\"values\":[1]}]}\n"
        "{\"name\":\"cfg-other\",\"code\":4293918721,\"line\":3,\"parameters\":[{\"name\":\"b\",\"values\":[2]}]}\n"
        "{\"name\":\"cfg-bogus\",\"code\":4293918720,\"line\":4,\"parameters\":[{\"name\":\"a\",\"values\":[3]}]}\n");
}

TEST(ToolCheck, CheckCodes) {
    const std::string sealed = ReadFile(Example("NEData_65537_ne-shanghai-01.txt"));
    // The search text begins with the line feed before the code line, so the content cut off here
    // ends without one. Taking the last match keeps an earlier look-alike inside the content.
    const size_t marker = sealed.rfind("\n// FileCheckCode = ");
    ASSERT_NE(marker, std::string::npos);
    const std::string content = sealed.substr(0, marker);
    // The marker is 20 characters long, counting its line feed. Requiring exactly 64 characters
    // after it also proves that the example ends right after the code; the cases below that add a
    // line feed rely on that.
    const std::string digits = sealed.substr(marker + 20);
    ASSERT_EQ(digits.size(), 64u);
    // The content has no final line feed, so CountLines gives its last line and the code stands on
    // the next one. What is appended after the code starts one line further, hence the + 2 for
    // afterCode.
    const std::string codeLine = std::to_string(CountLines(content) + 1);
    std::string changed = content;
    changed[changed.find("slot=105")] = 'S';  // same commands (letters are folded), other bytes
    std::string upper = digits;
    // std::toupper is defined only for values of unsigned char and EOF, so a plain char, which may
    // be negative, is cast first.
    for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Decimal digits have no capital form, so the first character outside 0 to 9 is the one the
    // malformed-code message has to name.
    const char firstCapital = upper[upper.find_first_not_of("0123456789")];
    const std::string afterCode = std::to_string(CountLines(content) + 2);
    // A zero byte and a command slipped in before the check-code line.
    const std::string slipped = content + "\n" + std::string(1, '\0') + ":cfg-board:{neid=65537, slot=9};";
    // The slipped-in line holds the zero byte at its first column and is the last line of this
    // text, so CountLines gives the line of the zero byte and one more gives the line of the code.
    const std::string slippedCodeLine = std::to_string(CountLines(slipped) + 1);
    // The cases separate what fails from what is let through. A lone line feed after the code is a
    // warning with exit code 0, a command there is an error, and content with no code at all
    // passes in silence. Findings about the code itself are placed at column 1 of the code line,
    // and content after it at the line that follows.
    struct Case {
        const char* name;
        std::string bytes;
        int rc;
        std::string finding;  // after "FILE:"
    } cases[] = {
        {"intact", sealed, 0, ""},
        {"content_changed", changed + "\n// FileCheckCode = " + digits, 1,
         codeLine + ":1: error: check code does not match the content\n"},
        {"capital_digits", content + "\n// FileCheckCode = " + upper, 1,
         codeLine + ":1: error: malformed check code ('" + firstCapital + "' is no lower-case hexadecimal digit)\n"},
        {"cut_short", content + "\n// FileCheckCode = " + digits.substr(0, 63), 1,
         codeLine + ":1: error: malformed check code (63 digits, 64 expected)\n"},
        {"line_feed_after_the_code", sealed + "\n", 0,
         codeLine + ":1: warning: a line feed follows the check code (it should end the file)\n"},
        {"command_appended", sealed + "\n:cfg-board:{neid=65537, slot=9};\n", 1,
         afterCode + ":1: error: content after the check code (not covered by it)\n"},
        {"none", content, 0, ""},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.Write("NEData_65537_x.txt", c.bytes);
        auto run = RunTool({"check", path});
        EXPECT_EQ(run.rc, c.rc) << run.err;
        // An empty finding stands for no output at all, so the path prefix is put only before a
        // real one.
        EXPECT_EQ(run.out, c.finding.empty() ? "" : path + ":" + c.finding);
    }
    // The zero byte, and the code that no longer matches, are both reported.
    std::string path = dir.Write("NEData_65537_z.txt", slipped + "\n// FileCheckCode = " + digits);
    auto run = RunTool({"check", path});
    EXPECT_EQ(run.rc, 1);
    // The two findings are searched for one by one, so the test fixes neither their order nor what
    // else is printed.
    EXPECT_NE(run.out.find(path + ":" + std::to_string(CountLines(slipped)) + ":1: error: zero byte in the script\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(path + ":" + slippedCodeLine + ":1: error: check code does not match the content\n"),
              std::string::npos)
        << run.out;
    // verify judges the check code alone: the same file gives the mismatch here without a word on
    // the zero byte.
    auto verify = RunTool({"verify", path});
    EXPECT_EQ(verify.rc, 1);
    EXPECT_EQ(verify.out, path + ": check code does not match the content\n");
}

// check, dump and convert name every finding at the same line and column.
TEST(ToolCheck, SamePlacesInCheckDumpAndConvert) {
    ScratchDir dir;
    std::string path = dir.Write("s.txt", kUtf8Head +
                                              "// note\n:cfg-board:{slot=1};\n  :cfg-bogus:{a=1};\n"
                                              ":cfg-board:{neid=1,\n  slot=1 x=2};\n");
    const std::string findings = path +
                                 ":4:3: warning: unknown command \"cfg-bogus\" (not in the command catalogue)\n" +
                                 path + ":6:10: error: unexpected \"x\", expected \"&\", \"&&\", \",\" or \"}\"\n";
    auto check = RunTool({"check", path});
    EXPECT_EQ(check.rc, 1);
    EXPECT_EQ(check.out, findings);
    auto dump = RunTool({"dump", "--jsonl", path});
    EXPECT_EQ(dump.rc, 1);
    // dump has its JSON on standard output, so its findings are looked for on standard error,
    // unlike those of check.
    EXPECT_EQ(dump.err, findings);
    auto convert = RunTool({"convert", path, "-o", dir.Path() + "/out.txt"});
    EXPECT_EQ(convert.rc, 1);
    // Only the start is compared, which leaves convert free to add messages of its own after the
    // findings.
    EXPECT_EQ(convert.err.rfind(findings, 0), 0u) << convert.err;
}

// A quoted text that never closes takes in the rest of the file: said so, with where it opened.
TEST(ToolCheck, QuotedTextThatNeverCloses) {
    ScratchDir dir;
    std::string path = dir.Write("q.txt", kUtf8Head +
                                              ":cfg-board:{slot=1};\n:cfg-board:{name=\"east, slot=2};\n"
                                              ":cfg-board:{slot=3};\n:cfg-board:{slot=4};\n");
    auto run = RunTool({"check", path});
    EXPECT_EQ(run.rc, 1);
    EXPECT_EQ(
        run.out,
        path + ":3:18: error: quoted text never closes: it runs to the end of the file, taking in 3 more lines\n");
}

// Bytes the declared encoding cannot hold: a warning with the place, an error with --strict;
// dump says so too instead of showing only a replacement character.
TEST(ToolCheck, BytesNotValidInTheDeclaredEncoding) {
    ScratchDir dir;
    // A hexadecimal escape takes in as many hex digits as follow it, so the letter after \xFE must
    // not be one; z ends it. The quote is at column 26 and "ab" at 27 and 28, which puts the first
    // bad byte at 29. The two bad bytes together give one finding.
    std::string path = dir.Write("e.txt", kUtf8Head + ":cfg-board:{slot=1, name=\"ab\xFF\xFEz\"};\n");
    auto place = [&](const char* kind) {
        return path + ":2:29: " + kind +
               ": bytes not valid in the declared encoding UTF-8 (read in another encoding or as they are)\n";
    };
    xqtool::ExpectRuns({
        {"warning", {"check", path}, 0, place("warning")},
        {"strict", {"--strict", "check", path}, 1, place("error")},
    });
    auto dump = RunTool({"dump", "--jsonl", path});
    EXPECT_EQ(dump.rc, 0);
    EXPECT_EQ(dump.err, place("warning"));
    auto strictConvert = RunTool({"--strict", "convert", path, "-o", dir.Path() + "/out.txt"});
    EXPECT_EQ(strictConvert.rc, 1);
    // The finding counts as an error under --strict, so convert must stop before it creates the
    // output.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/out.txt"));
}

// A number the reader narrows to 32 bits reads as another number: a warning at its text (an
// error with --strict), from check and from the commands that pass the data on.
TEST(ToolCheck, NumbersBeyond32Bits) {
    struct Case {
        const char* value;   // of neid, at column 18 of its line
        const char* number;  // the text that does not fit ("" when it fits)
        // What is left after narrowing, as a signed number. 4294967297 is 2^32 + 1 and leaves 1;
        // 2147483648 is one past the largest value and wraps to -2147483648; 0x1ffffffff leaves 32
        // set bits, which is -1. The 25-digit number exceeds 64 bits as well and is expected as
        // -1, the low half of the largest signed 64-bit value.
        const char* reads;
        // ":cfg-board:{neid=" is 17 characters long, so a plain value starts at 18. In
        // "1&4294967297" two characters come before the number, giving 20, and in
        // "{slot=4294967297}" six, giving 24.
        int column;
    } cases[] = {
        {"2147483647", "", "", 0},
        {"-2147483648", "", "", 0},
        {"0000000000001", "", "", 0},
        {"0xffffffff", "", "", 0},  // a "0x" text stands for its 32 bits
        {"2147483648", "2147483648", "-2147483648", 18},
        {"-2147483649", "-2147483649", "2147483647", 18},
        {"4294967297", "4294967297", "1", 18},
        {"1234567890123456789012345", "1234567890123456789012345", "-1", 18},
        {"0x1ffffffff", "0x1ffffffff", "-1", 18},
        {"1&4294967297", "4294967297", "1", 20},
        {"{slot=4294967297}", "4294967297", "1", 24},
    };
    std::string bytes = kUtf8Head;
    std::string warnings;
    ScratchDir dir;
    // The path is needed before the file exists, because the expected warnings are put together in
    // the same loop as the bytes.
    const std::string path = dir.Path() + "/s.txt";
    unsigned long line = 2;
    for (const auto& c : cases) {
        bytes += std::string(":cfg-board:{neid=") + c.value + "};\n";
        // An empty text marks a value that fits: its line is still written, but no warning is
        // expected for it.
        if (*c.number)
            warnings += path + ":" + std::to_string(line) + ":" + std::to_string(c.column) + ": warning: number " +
                        c.number + " does not fit in 32 bits; the script reads it as " + c.reads + "\n";
        ++line;
    }
    // A range bound is refused by the reader itself.
    bytes += ":cfg-board:{neid=1&&4294967297};\n";
    // The place is the start of the range at column 18, not the bound that is too large.
    const std::string range = path + ":" + std::to_string(line) + ":18: error: range bound out of the 32-bit range\n";
    dir.Write("s.txt", bytes);
    std::string errors = warnings;
    // 11 is the length of ": warning: ". The replacement does not contain the searched text, so
    // the loop ends once the last warning is turned into an error.
    for (size_t at; (at = errors.find(": warning: ")) != std::string::npos;) errors.replace(at, 11, ": error: ");
    // The refused range gives exit code 1 even without --strict, so these runs cannot show what
    // the warnings alone lead to; the file with a single oversized number below does that.
    xqtool::ExpectRuns({
        {"warnings", {"check", path}, 1, warnings + range},
        {"strict", {"--strict", "check", path}, 1, errors + range},
        {"quiet", {"--quiet", "check", path}, 1, range},
    });
    const std::string fits = dir.Write("fits.txt", kUtf8Head + ":cfg-board:{neid=4294967297};\n");
    const std::string fitsWarning =
        fits + ":2:18: warning: number 4294967297 does not fit in 32 bits; the script reads it as 1\n";
    xqtool::ExpectRuns({
        {"one_warning", {"check", fits}, 0, fitsWarning},
        {"one_strict", {"--strict", "check", fits}, 1, "*"},
    });
    auto dump = RunTool({"dump", "--jsonl", fits});
    EXPECT_EQ(dump.rc, 0);
    EXPECT_EQ(dump.err, fitsWarning);
    auto convert = RunTool({"convert", fits, "-o", dir.Path() + "/out.txt"});
    // The warning does not hold back the data: dump and convert both succeed and name the number
    // on standard error.
    EXPECT_EQ(convert.rc, 0);
    EXPECT_EQ(convert.err, fitsWarning);
}

}  // namespace

// The reason of a command refused for its size follows the bound the settings give, lowered
// here to 8 names and values.
TEST(ToolCheck, ValueBoundOfTheSettingsGivesTheReason) {
    ScratchDir dir;
    const std::string prefix = xqtool::CopyInstallation(dir);
    const std::string settings = xqtool::CopiedRoot(prefix) + "conf/usercfg.ini";
    std::string text = xqtool::ReadFile(settings);
    const size_t at = text.find("ScriptMaxCommandValues = 65536");
    // Stops the test if the settings no longer hold this exact text, since the run would otherwise
    // go on with a bound other than 8. The 30 in the replacement is the length of the searched
    // text.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 30, "ScriptMaxCommandValues = 8");
    // The stream is a temporary that closes at the end of this statement, so the tool started
    // below finds the complete file.
    std::ofstream(settings, std::ios::binary | std::ios::trunc) << text;
    std::string path =
        dir.Write("s.txt", kUtf8Head + ":cfg-board:{neid=1, slot=1&&20};\n:cfg-board:{neid=1, slot=2};\n");
    auto run = xqtool::RunToolAt(xqtool::CopiedTool(prefix), {"check", path});
    EXPECT_EQ(run.rc, 1) << run.err;
    // The range 1&&20 alone goes beyond 8, and the place is its start: "slot=" ends at column 25.
    // The second command has two names and two values, stays below the bound and must not be
    // reported.
    EXPECT_EQ(run.out, path + ":2:26: error: more than 8 names and values\n");
}
