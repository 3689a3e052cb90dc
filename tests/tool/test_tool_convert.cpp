// xqscript convert, slot-convert, seal and verify.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dump_json.h"
#include "tool_runner.h"

using nlohmann::json;
using xqtool::Example;
using xqtool::ReadFile;
using xqtool::RunTool;
using xqtool::ScratchDir;
using xqtool::WithoutKeys;

namespace {

// Gives a script's commands as dump reads them, so that two files can be compared by meaning. The
// "line" keys are removed because a conversion moves commands to other lines. The exit code is not
// looked at, so a file with refused commands works too; output that is not JSON makes the parse
// throw, which fails the test.
json Commands(const std::string& path) {
    return WithoutKeys(json::parse(RunTool({"dump", path}).out)["commands"], {"line"});
}

// The bytes without the line that names the creation time and creator.
std::string WithoutCreationLine(const std::string& bytes) {
    size_t at = bytes.find(" Created by ");
    if (at == std::string::npos) return bytes;
    // If the creation text is on the first line, rfind finds no line feed and returns npos; adding
    // 1 wraps that to 0, which is again the start of the line.
    size_t begin = bytes.rfind('\n', at) + 1;
    return bytes.substr(0, begin) + bytes.substr(bytes.find('\n', at) + 1);
}

std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // directory_iterator promises no order, so the names are sorted to make the result comparable
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// The damaged example is not among these: convert returns 1 for it, while the loop that uses this
// list asserts 0.
const char* const kGoodExamples[] = {"NEData_65537_ne-shanghai-01.txt", "NEData_65538_ne-beijing-02.txt",
                                     "NEPort_65537_ne-shanghai-01.txt", "NWCfg_nms-east.txt"};

// Runs each of the four files through each of the four option sets, then converts the result again
// with the same options. The first pass must keep the commands; the second may change nothing but
// the creation line and, with it, the check code.
TEST(ToolConvert, SameCommandsAndIdempotent) {
    const std::vector<std::vector<std::string>> variants = {
        {}, {"--seal"}, {"--encoding", "GBK"}, {"--encoding", "UTF-8", "--script-version", "3.8.0.0"}};
    ScratchDir dir;
    for (const char* file : kGoodExamples) {
        for (const auto& options : variants) {
            SCOPED_TRACE(std::string(file) + " " + (options.empty() ? "" : options[0]));
            // The second pass needs a name of its own, because convert refuses an output that is
            // its input.
            std::string once = dir.Path() + "/once_" + file, twice = dir.Path() + "/twice_" + file;
            std::vector<std::string> first = {"convert", Example(file), "-o", once};
            first.insert(first.end(), options.begin(), options.end());
            auto run = RunTool(first);
            ASSERT_EQ(run.rc, 0) << run.err;
            EXPECT_EQ(Commands(once), Commands(Example(file)));
            std::vector<std::string> second = {"convert", once, "-o", twice};
            second.insert(second.end(), options.begin(), options.end());
            ASSERT_EQ(RunTool(second).rc, 0);
            std::string a = ReadFile(once), b = ReadFile(twice);
            // Asked for, or kept from a sealed input: the check code covers the creation line
            // too, so both verify and the rest is equal.
            const bool sealed =
                options == std::vector<std::string>{"--seal"} || std::string(file) == "NEData_65537_ne-shanghai-01.txt";
            // Works in both directions: an expected code must be there, and an unsealed input
            // converted without --seal must not gain one.
            EXPECT_EQ(a.find("\n// FileCheckCode = ") != std::string::npos, sealed);
            if (sealed) {
                EXPECT_EQ(RunTool({"verify", once}).rc, 0);
                EXPECT_EQ(RunTool({"verify", twice}).rc, 0);
                // Cuts from the marker to the end of the file, digits included, so that the
                // comparison below sees just the content.
                a.erase(a.rfind("\n// FileCheckCode = "));
                b.erase(b.rfind("\n// FileCheckCode = "));
            }
            EXPECT_EQ(WithoutCreationLine(b), WithoutCreationLine(a));
        }
    }
}

TEST(ToolConvert, HeaderOfTheConvertedFile) {
    ScratchDir dir;
    std::string out = dir.Path() + "/NEData_65538_x.txt";
    ASSERT_EQ(RunTool({"convert", Example("NEData_65538_ne-beijing-02.txt"), "-o", out, "--encoding", "UTF-8",
                       "--script-version", "3.8.1.0"})
                  .rc,
              0);
    std::string bytes = ReadFile(out);
    EXPECT_EQ(bytes.rfind("// SlotFlagVer=1.1 \n// EMS version = V200R001C01B010\n//{{script_version=3.8.1.0}}\n"
                          "// NE Configuration Data Script\n// ",
                          0),
              0u);
    // The input is GBK, so finding the UTF-8 bytes E5 8C 97 at the start of the name shows that
    // the text itself was converted and not just the encoding line.
    EXPECT_NE(bytes.find("\n// encoding=\"UTF-8\"\n\n:cfg-nepara:{neid=65538, name=\"\xE5\x8C\x97"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    // 0044 holds the read bits of group and others. A file made by mkstemp has mode 0600, so
    // renaming one into place without widening its mode would fail here.
    EXPECT_NE(st.st_mode & 0044, 0u);  // a new file, not a private temporary one
}

TEST(ToolConvert, TheInputIsNeverOverwrittenUnlessAsked) {
    ScratchDir dir;
    const std::string original = ReadFile(Example("NWCfg_nms-east.txt"));
    std::string in = dir.Write("NWCfg_east.txt", original);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int rc;
    } refused[] = {
        {"output_is_input", {"convert", in, "-o", in}, 2},
        {"output_is_input_by_another_path", {"convert", in, "-o", dir.Path() + "/./NWCfg_east.txt"}, 2},
        {"no_output", {"convert", in}, 2},
        {"missing_input", {"convert", dir.Path() + "/none.txt", "-o", dir.Path() + "/out.txt"}, 2},
        {"bad_version", {"convert", in, "-o", dir.Path() + "/out.txt", "--script-version", "3.8.256.0"}, 2},
        {"bad_encoding", {"convert", in, "-o", dir.Path() + "/out.txt", "--encoding", "EBCDIC"}, 2},
        {"unwritable_directory", {"convert", in, "-o", "/proc/xq/out.txt"}, 2},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunTool(c.args).rc, c.rc);
        EXPECT_EQ(ReadFile(in), original);
        // With the input as the single entry, neither an output nor a temporary file has been left
        // behind by the refused call.
        EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"NWCfg_east.txt"});
    }
    ::chmod(in.c_str(), 0640);
    auto run = RunTool({"convert", "--in-place", in});
    ASSERT_EQ(run.rc, 0) << run.err;
    // The bytes must differ while the commands read from them stay equal, which shows that the
    // file was really rewritten and not just left alone.
    EXPECT_NE(ReadFile(in), original);
    EXPECT_EQ(Commands(in), Commands(Example("NWCfg_nms-east.txt")));
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"NWCfg_east.txt"});  // no temporary left
    struct stat st {};
    ASSERT_EQ(::stat(in.c_str(), &st), 0);
    // The mode set before the run must survive the rewriting. 0640 differs from both the 0600 of a
    // temporary file and the usual 0644 of a new one, so neither can pass by accident. 07777 masks
    // out the file type.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Exit code 1 does not mean that nothing was written: without --strict the accepted commands still
// reach the output, and the refused ones are named on standard error.
TEST(ToolConvert, RefusedCommandsAreLeftOut) {
    ScratchDir dir;
    std::string out = dir.Path() + "/out.txt";
    auto run = RunTool({"convert", Example("NEData_65539_ne-damaged-03.txt"), "-o", out});
    EXPECT_EQ(run.rc, 1);
    // The same places and reasons as check gives.
    const std::string damaged = Example("NEData_65539_ne-damaged-03.txt");
    EXPECT_EQ(run.err.rfind(damaged + ":10:24: error: unexpected \"slot\", expected \"&\", \"&&\", \",\" or \"}\"\n" +
                                damaged + ":12:32: error: unexpected \"}\", expected parameter name\n" + damaged +
                                ":14:39: error: unexpected end of text, expected \";\"\n",
                            0),
              0u)
        << run.err;
    // Reading the damaged input also yields just its accepted commands, so equality means that
    // none of them was lost and nothing of the refused ones was carried over.
    EXPECT_EQ(Commands(out), Commands(Example("NEData_65539_ne-damaged-03.txt")));
}

TEST(ToolSeal, SealAndVerify) {
    const std::string sealed = ReadFile(Example("NEData_65537_ne-shanghai-01.txt"));
    const std::string content = sealed.substr(0, sealed.rfind("\n// FileCheckCode = "));
    std::string changed = content;
    // Swapping one letter keeps the length, so sealed.substr(content.size()) still starts at the
    // marker; the stale case joins the old code to the changed content that way.
    changed[changed.find("slot=105")] = 'S';
    ScratchDir dir;
    struct Case {
        const char* name;
        std::string before;
        std::string verifyBefore;  // verdict after "FILE: "
        // A file without a code gives 1, the same as one whose code does not match, although check
        // accepts such a file with 0.
        int verifyRcBefore;
    } cases[] = {
        {"unsealed", content, "no check code", 1},
        {"sealed", sealed, "check code matches", 0},
        {"stale", changed + sealed.substr(content.size()), "check code does not match the content", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.Write("NEData_65537_a.txt", c.before);
        auto verify = RunTool({"verify", path});
        EXPECT_EQ(verify.rc, c.verifyRcBefore);
        EXPECT_EQ(verify.out, path + ": " + c.verifyBefore + "\n");
        auto seal = RunTool({"seal", path});
        ASSERT_EQ(seal.rc, 0) << seal.err;
        EXPECT_EQ(RunTool({"verify", path}).rc, 0);
        // The first two cases hold the content of the example, so sealing must give back its exact
        // bytes: it adds the code line and touches nothing else. The stale content differs by a
        // letter, so its code differs too and there is no known file to compare with.
        if (std::string(c.name) != "stale") {
            EXPECT_EQ(ReadFile(path), sealed);  // the known check code
        }
        EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"NEData_65537_a.txt"});
    }
    // A file that cannot be read gives 2, apart from the 1 that verify uses for its verdicts.
    EXPECT_EQ(RunTool({"verify", dir.Path() + "/none.txt"}).rc, 2);
    EXPECT_EQ(RunTool({"seal", dir.Path() + "/none.txt"}).rc, 2);
}

// With renumbering off, slot-convert still writes its output and returns 0. The message on
// standard error is then the sign that the slots are as they were.
TEST(ToolSlotConvert, SwitchedOffKeepsTheCommands) {
    ScratchDir dir;
    std::string out = dir.Path() + "/NEData_65537_s.txt";
    auto run = RunTool({"slot-convert", Example("NEData_65537_ne-shanghai-01.txt"), "-o", out});
    ASSERT_EQ(run.rc, 0) << run.err;
    EXPECT_NE(run.err.find("slot renumbering is off"), std::string::npos);
    EXPECT_EQ(Commands(out), Commands(Example("NEData_65537_ne-shanghai-01.txt")));
}

// Sealing and verifying agree on every byte, zero bytes included, and never read a whole file.
TEST(ToolSeal, EveryByteAndOnlyRegularFiles) {
    ScratchDir dir;
    std::string zero =
        dir.Write("NEData_65537_z.txt", std::string("// encoding=\"UTF-8\"\n:cfg-board:{neid=65537, slot=1};\n") +
                                            '\0' + "\n:cfg-board:{neid=65537, slot=2};\n");
    auto seal = RunTool({"seal", zero});
    ASSERT_EQ(seal.rc, 0) << seal.err;
    auto verify = RunTool({"verify", zero});
    EXPECT_EQ(verify.rc, 0);
    EXPECT_EQ(verify.out, zero + ": check code matches\n");
    auto check = RunTool({"check", zero});
    // The same file passes verify and fails check: verify asks whether the code covers the bytes,
    // check whether the script can be read.
    EXPECT_EQ(check.rc, 1);
    // Its column counts characters, also after multi-byte ones.
    std::string wide =
        dir.Write("NEData_65537_w.txt",
                  std::string("// encoding=\"UTF-8\"\n:cfg-board:{name=\"\xE5\x8C\x97") + '\0' + "\", slot=1};\n");
    auto wideCheck = RunTool({"check", wide});
    EXPECT_EQ(wideCheck.rc, 1);
    // ":cfg-board:{name=" and the quote fill columns 1 to 18 and the one character, three bytes
    // long, is column 19, so the zero byte is at 20. Counted in bytes it would be 22.
    EXPECT_NE(wideCheck.out.find(wide + ":2:20: error: zero byte in the script\n"), std::string::npos) << wideCheck.out;
    // The reader stops the command text at the zero byte: the command after it is refused too.
    EXPECT_NE(check.out.find(zero + ":3:1: error: zero byte in the script\n"), std::string::npos) << check.out;

    const std::string fifo = dir.Path() + "/fifo";
    // Opening a FIFO for reading normally waits until a writer opens it. None does here, so seal
    // has to recognise the kind of file first; otherwise this test would hang instead of fail.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string path;
        std::string reason;
        bool verifyReads;  // verify reads pipes and FIFOs to their end (see test_tool_input)
    } cases[] = {
        {"endless_device", "/dev/zero", "not a regular file", false},
        {"directory", dir.Path(), "is a directory", false},
        {"fifo_without_writer", fifo, "not a regular file", true},
        {"missing", dir.Path() + "/none.txt", "No such file or directory", false},
    };
    // /dev/zero has no end, so a command that tried to read it whole would not return. The reason
    // in the message shows that it was turned down for what it is.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Skipped for the FIFO, where verify would wait for a writer that does not come.
        if (!c.verifyReads) {
            auto v = RunTool({"verify", c.path});
            EXPECT_EQ(v.rc, 2);
            EXPECT_EQ(v.err, "xqscript: cannot verify " + c.path + ": " + c.reason + "\n");
        }
        auto s = RunTool({"seal", c.path});
        EXPECT_EQ(s.rc, 2);
        EXPECT_EQ(s.err, "xqscript: cannot seal " + c.path + ": " + c.reason + "\n");
    }
}

// A command appended to a sealed file is named by verify, and sealing again covers it.
TEST(ToolSeal, ContentAfterTheCode) {
    const std::string sealed = ReadFile(Example("NEData_65537_ne-shanghai-01.txt"));
    unsigned long lines = 1;
    // The comparison adds 1 for a line feed and 0 otherwise. As the sealed example ends right
    // after its code, the result is the line number of the code itself.
    for (char c : sealed) lines += c == '\n';
    ScratchDir dir;
    // The leading line feed ends the code line, so the command starts on the line after it, which
    // is the lines + 1 in the expected message.
    const std::string appended = "\n:cfg-board:{neid=65537, slot=9};\n";
    std::string path = dir.Write("NEData_65537_a.txt", sealed + appended);
    auto verify = RunTool({"verify", path});
    // The code does match its content, but uncovered lines after it are enough for exit code 1.
    EXPECT_EQ(verify.rc, 1);
    EXPECT_EQ(verify.out, path + ": check code matches; line " + std::to_string(lines + 1) +
                              " and on come after it and are not covered\n");
    auto seal = RunTool({"seal", path});
    ASSERT_EQ(seal.rc, 0) << seal.err;
    EXPECT_EQ(RunTool({"verify", path}).rc, 0);
    auto commands = Commands(path);
    // One command more than in the example: sealing again keeps the appended command and brings it
    // under the new code instead of cutting it off with the old one.
    ASSERT_EQ(commands.size(), Commands(Example("NEData_65537_ne-shanghai-01.txt")).size() + 1);
    // The command was written as neid, then slot, and the dump keeps that order, so index 1 is the
    // slot.
    EXPECT_EQ(commands.back()["parameters"][1], json::parse(R"({"name":"slot","values":[9]})"));
    // A line feed after the code: the same sealed bytes again.
    path = dir.Write("NEData_65537_b.txt", sealed + "\n");
    EXPECT_EQ(RunTool({"verify", path}).out, path + ": check code matches; a line feed follows it\n");
    ASSERT_EQ(RunTool({"seal", path}).rc, 0);
    // Sealing drops the stray line feed, and since the content is unchanged the code comes out the
    // same.
    EXPECT_EQ(ReadFile(path), sealed);
}

// A sealed input whose code matched gives a sealed output, unless asked otherwise.
TEST(ToolConvert, SealedInputStaysSealed) {
    const std::string sealedExample = Example("NEData_65537_ne-shanghai-01.txt");
    const std::string sealed = ReadFile(sealedExample);
    std::string stale = sealed;
    // Changes the content but leaves the old code in place, so the file still carries a code, just
    // one that no longer matches.
    stale[stale.find("slot=105")] = 'S';
    ScratchDir dir;
    const std::string staleIn = dir.Write("NEData_65537_stale.txt", stale);
    const std::string out = dir.Path() + "/NEData_65537_out.txt";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // A negative value marks a call that must be refused. The loop then compares rc, requires
        // that no output exists and does not run verify.
        int verifyRc;      // of the output
        // "*" leaves the message unchecked. Any other text must be the whole of standard error, so
        // "" also proves that nothing was said.
        std::string note;  // on standard error, "" for none
        // Read for refused calls only; the others are asserted to return 0.
        int rc = 0;
    } cases[] = {
        {"convert",
         {"convert", sealedExample, "-o", out},
         0,
         "xqscript: " + out + " is sealed, as " + sealedExample + " was (--no-seal leaves it unsealed)\n"},
        {"slot_convert", {"slot-convert", sealedExample, "-o", out}, 0, "*"},
        {"no_seal", {"convert", sealedExample, "-o", out, "--no-seal"}, 1, ""},
        {"stale_input",
         {"convert", staleIn, "-o", out},
         1,
         "xqscript: " + staleIn + ": check code does not match the content; the output is not sealed\n"},
        // Sealing content its own code no longer covers would vouch for it: only when forced.
        {"seal_asked",
         {"convert", staleIn, "-o", out, "--seal"},
         -1,
         "xqscript: " + staleIn +
             ": check code does not match the content: sealing its content would vouch for what the code no longer "
             "covers (--force-seal seals it anyway)\n",
         1},
        {"seal_forced", {"convert", staleIn, "-o", out, "--force-seal"}, 0, ""},
        {"seal_and_no_seal", {"convert", sealedExample, "-o", out, "--seal", "--no-seal"}, -1, "*", 2},
        {"force_and_no_seal", {"convert", staleIn, "-o", out, "--force-seal", "--no-seal"}, -1, "*", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one output path. An output left by an earlier case would break the check
        // that a refused call writes nothing, and could be verified in place of a new one.
        // Removing a file that is not there is no error.
        std::filesystem::remove(out);
        auto run = RunTool(c.args);
        if (c.verifyRc < 0) {
            EXPECT_EQ(run.rc, c.rc);
            if (c.note != "*") { EXPECT_EQ(run.err, c.note); }
            EXPECT_FALSE(std::filesystem::exists(out));
            continue;
        }
        ASSERT_EQ(run.rc, 0) << run.err;
        if (c.note != "*") { EXPECT_EQ(run.err, c.note); }
        // The expected 1 of no_seal and stale_input shows that the output carries no matching
        // code, even though the conversion itself succeeded.
        EXPECT_EQ(RunTool({"verify", out}).rc, c.verifyRc);
    }
}

// Every command the parser accepts is kept; one missing from the catalogue is a warning, an
// error with --strict, and then nothing is written.
TEST(ToolConvert, NoCommandIsLost) {
    ScratchDir dir;
    const std::string bytes =
        ":cfg-board:{neid=1, slot=1};\n:cfg-widget:{neid=1, x=2};\n:cfg-board:{neid=1, slot=2};\n";
    const std::string in = dir.Write("m.txt", bytes);
    const std::string out = dir.Path() + "/out.txt";
    const std::string warning = in + ":2:1: warning: unknown command \"cfg-widget\" (not in the command catalogue)";
    const std::string error = in + ":2:1: error: unknown command \"cfg-widget\" (not in the command catalogue)";
    auto run = RunTool({"convert", in, "-o", out});
    ASSERT_EQ(run.rc, 0) << run.err;
    EXPECT_EQ(run.err.rfind(warning, 0), 0u) << run.err;
    auto commands = Commands(out);
    // The known commands on either side show that the unknown one keeps its position, at index 1,
    // and its parameters.
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[1]["name"], "cfg-widget");
    EXPECT_EQ(commands[1]["parameters"][1], json::parse(R"({"name":"x","values":[2]})"));

    auto strict = RunTool({"--strict", "convert", in, "-o", dir.Path() + "/strict.txt"});
    EXPECT_EQ(strict.rc, 1);
    EXPECT_EQ(strict.err.rfind(error, 0), 0u) << strict.err;
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/strict.txt"));
    auto strictInPlace = RunTool({"--strict", "convert", "--in-place", in});
    EXPECT_EQ(strictInPlace.rc, 1);
    // With --in-place a failure would cost the user the input itself, so the file must still hold
    // the original bytes after the refused run.
    EXPECT_EQ(ReadFile(in), bytes);

    // The same file goes through once --strict is gone, and it ends up with the same commands as
    // the separate output written earlier.
    ASSERT_EQ(RunTool({"convert", "--in-place", in}).rc, 0);
    EXPECT_EQ(Commands(in), commands);

    // Two destinations contradict each other, so the call counts as wrong usage with exit code 2
    // instead of one option silently winning.
    auto both = RunTool({"convert", in, "-o", out, "--in-place"});
    EXPECT_EQ(both.rc, 2);
    EXPECT_EQ(both.err, "xqscript: give either -o OUT or --in-place, not both\n");
}

}  // namespace
