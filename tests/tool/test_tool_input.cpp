// The inputs the tool reads: regular files, standard input, pipes and FIFOs read to their end;
// directories and devices refused, every failure with the system's reason.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "tool_runner.h"

using xqtool::Example;
using xqtool::ReadFile;
using xqtool::RunTool;
using xqtool::ScratchDir;

namespace {

// The three faults of the damaged example, as check reports them for the input `name`.
std::string DamagedFindings(const std::string& name) {
    // The name goes in front of three lines compared as one exact text: `<stdin>` gives a first
    // line starting `<stdin>:10:24: error:`. The positions belong to
    // NEData_65539_ne-damaged-03.txt, so an edit that moves its text has to be followed here.
    return name + ":10:24: error: unexpected \"slot\", expected \"&\", \"&&\", \",\" or \"}\"\n" + name +
           ":12:32: error: unexpected \"}\", expected parameter name\n" + name +
           ":14:39: error: unexpected end of text, expected \";\"\n";
}

// The damaged example goes in under three names for the same input: `-` is reported as `<stdin>`,
// while `/dev/stdin` and `/dev/fd/0` stay as typed.
TEST(ToolInput, StandardInputAndPipesReadToTheirEnd) {
    const std::string damaged = ReadFile(Example("NEData_65539_ne-damaged-03.txt"));
    const std::string clean = ReadFile(Example("NWCfg_nms-east.txt"));
    // Exit code 1 goes with findings, a missing check code or a difference, 2 with a command the
    // tool refuses. Refused here are `check - -`, which needs the input twice, and `seal -` and
    // `convert - --in-place`, which would have to write back to it.
    xqtool::ExpectRuns({
        {"dash", {"check", "-"}, 1, DamagedFindings("<stdin>"), nullptr, damaged},
        {"dev_stdin", {"check", "/dev/stdin"}, 1, DamagedFindings("/dev/stdin"), nullptr, damaged},
        {"dev_fd", {"check", "/dev/fd/0"}, 1, DamagedFindings("/dev/fd/0"), nullptr, damaged},
        {"clean_dash", {"check", "-"}, 0, "", nullptr, clean},
        {"dash_only_once", {"check", "-", "-"}, 2, "*", "standard input (\"-\") can be read only once", damaged},
        {"verify_dash", {"verify", "-"}, 1, "<stdin>: no check code\n", nullptr, clean},
        {"seal_dash", {"seal", "-"}, 2, "", "cannot seal -: ", clean},
        {"in_place_dash", {"convert", "-", "--in-place"}, 2, "", "cannot rewrite <stdin> in place", clean},
        {"diff_dash_same", {"diff", Example("NWCfg_nms-east.txt"), "-"}, 0, "", nullptr, clean},
        {"diff_dash_differs",
         {"diff", "-", Example("NWCfg_nms-east.txt")},
         1,
         "*",
         nullptr,
         ReadFile(Example("NEPort_65537_ne-shanghai-01.txt"))},
    });
}

TEST(ToolInput, DumpAndConvertReadStandardInput) {
    const std::string clean = ReadFile(Example("NWCfg_nms-east.txt"));
    auto fromFile = RunTool({"dump", "--jsonl", Example("NWCfg_nms-east.txt")});
    ASSERT_EQ(fromFile.rc, 0) << fromFile.err;
    auto fromPipe = RunTool({"dump", "--jsonl", "-"}, clean);
    EXPECT_EQ(fromPipe.rc, 0) << fromPipe.err;
    EXPECT_EQ(fromPipe.out, fromFile.out);
    ScratchDir dir;
    auto conv = RunTool({"convert", "-", "-o", dir.Path() + "/out.txt"}, clean);
    EXPECT_EQ(conv.rc, 0) << conv.err;
    // The same commands (the rewrite moves them to other lines).
    auto original = RunTool({"dump", "--format", "mml", Example("NWCfg_nms-east.txt")});
    // Dumps are compared, not file bytes: what went through the pipe, convert and out.txt must
    // dump like the example itself.
    auto back = RunTool({"dump", "--format", "mml", dir.Path() + "/out.txt"});
    EXPECT_EQ(back.out, original.out);
    // Two empty dumps would be equal as well; this keeps the comparison above from passing on
    // nothing.
    EXPECT_NE(original.out, "");
}

// Runs the tool on a FIFO that a thread of the test fills with `bytes`.
xqtool::Run RunOnFifo(const std::vector<std::string>& args, const std::string& fifo, const std::string& bytes) {
    // Opening a FIFO for writing waits for a reader, and RunTool gives its result after the tool
    // has ended, so the two must run side by side. `args` must therefore make the tool open
    // `fifo`, or the writer and the join below wait without end.
    std::thread writer([&] {
        int fd = ::open(fifo.c_str(), O_WRONLY);
        if (fd < 0) return;
        // Bytes beyond what the pipe holds make this write wait until the tool has read some. The
        // close after it gives the tool its end of input.
        ssize_t ignored = ::write(fd, bytes.data(), bytes.size());
        (void)ignored;
        ::close(fd);
    });
    auto run = RunTool(args);
    // The thread uses `fifo` and `bytes` by reference, and destroying a thread not yet joined ends
    // the program, so the join comes before the return.
    writer.join();
    return run;
}

TEST(ToolInput, FifoReadToItsEnd) {
    ScratchDir dir;
    const std::string fifo = dir.Path() + "/script.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto check = RunOnFifo({"check", fifo}, fifo, ReadFile(Example("NEData_65539_ne-damaged-03.txt")));
    EXPECT_EQ(check.rc, 1) << check.err;
    EXPECT_EQ(check.out, DamagedFindings(fifo));
    auto verify = RunOnFifo({"verify", fifo}, fifo, ReadFile(Example("NEData_65537_ne-shanghai-01.txt")));
    EXPECT_EQ(verify.rc, 0) << verify.err;
    EXPECT_EQ(verify.out, fifo + ": check code matches\n");
}

TEST(ToolInput, DirectoriesDevicesAndMissingFilesRefused) {
    ScratchDir dir;
    const std::string unreadable = dir.Write("locked.txt", ":cfg-board:{neid=1};\n");
    ::chmod(unreadable.c_str(), 0);
    // Kept in a variable because a row below takes its c_str(), which must stay valid until the
    // cases have run.
    const std::string directory = "cannot check " + dir.Path() + ": is a directory";
    // Devices have to be refused by their kind, not by what they read as: /dev/null would pass for
    // an empty script, and /dev/zero has no end, so reading it whole would not finish.
    std::vector<xqtool::ToolCase> cases = {
        {"directory", {"check", dir.Path()}, 2, "", directory.c_str()},
        {"directory_dump", {"dump", dir.Path()}, 2, "", ": is a directory"},
        {"device", {"check", "/dev/null"}, 2, "", "xqscript: cannot check /dev/null: not a regular file\n"},
        {"diff_directory", {"diff", Example("NWCfg_nms-east.txt"), dir.Path()}, 2, "", ": is a directory"},
        {"build_directory", {"build", dir.Path(), "-o", dir.Path() + "/o.txt"}, 2, "", ": is a directory"},
        {"build_missing",
         {"build", "/no/such/in.jsonl", "-o", dir.Path() + "/o.txt"},
         2,
         "",
         "cannot build /no/such/in.jsonl: No such file or directory"},
        {"endless_device", {"dump", "/dev/zero"}, 2, "", "xqscript: cannot dump /dev/zero: not a regular file\n"},
        {"missing_check",
         {"check", "/no/such/NEData_1_x.txt"},
         2,
         "",
         "cannot check /no/such/NEData_1_x.txt: No such file or directory"},
        {"missing_dump",
         {"dump", "/no/such/file.txt"},
         2,
         "",
         "cannot dump /no/such/file.txt: No such file or directory"},
        {"missing_convert",
         {"convert", "/no/such/file.txt", "-o", dir.Path() + "/o.txt"},
         2,
         "",
         "cannot convert /no/such/file.txt: No such file or directory"},
        {"missing_verify",
         {"verify", "/no/such/file.txt"},
         2,
         "",
         "cannot verify /no/such/file.txt: No such file or directory"},
        {"missing_seal",
         {"seal", "/no/such/file.txt"},
         2,
         "",
         "cannot seal /no/such/file.txt: No such file or directory"},
    };
    if (::geteuid() != 0)  // root reads everything
        cases.push_back({"unreadable", {"check", unreadable}, 2, "", ": Permission denied"});
    xqtool::ExpectRuns(cases);
}

// A file whose reads fail (the tool's own memory at offset 0, a regular file by its status)
// is an error naming the file and the system's reason, never an empty script.
TEST(ToolInput, AFailingReadIsAnErrorWithTheSystemsReason) {
    ScratchDir dir;
    // A failed read is worded the same for the four commands, `cannot read`, unlike the `cannot
    // check` or `cannot dump` of a file refused for its kind.
    const char kFailed[] = "xqscript: cannot read /proc/self/mem: Input/output error\n";
    const std::string target = dir.Path() + "/o.txt";
    xqtool::ExpectRuns({
        {"check", {"check", "/proc/self/mem"}, 2, "", kFailed},
        {"dump", {"dump", "/proc/self/mem"}, 2, "", kFailed},
        {"convert", {"convert", "/proc/self/mem", "-o", target}, 2, "", kFailed},
        {"diff", {"diff", "/proc/self/mem", Example("NWCfg_nms-east.txt")}, 2, "", kFailed},
    });
    // access gives 0 for a file that exists, so a nonzero result shows that the failed convert
    // left no target behind.
    EXPECT_NE(::access(target.c_str(), F_OK), 0);
}

}  // namespace
