// Standard output and standard input as the tool meets them: a full disk or a closed pipe on
// the output, an endless pipe or a signal while standard input is stored, "-o -".
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tool_runner.h"

using xqtool::Example;
using xqtool::ReadFile;
using xqtool::RunTool;
using xqtool::ScratchDir;

namespace {

struct Ended {
    bool bySignal = false;
    int code = -1;  // the exit code, or the signal
    std::string err;
};

Ended Wait(pid_t pid, const std::string& errFile) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    Ended e;
    e.bySignal = WIFSIGNALED(status);
    e.code = e.bySignal ? WTERMSIG(status) : WEXITSTATUS(status);
    e.err = ReadFile(errFile);
    return e;
}

// Starts the tool with standard output on `outPath` (opened for writing; with `outFd`, that
// descriptor), standard error in `errFile`, standard input from `inFd` (or /dev/null), in the
// environment plus `env`; `unused` is closed in the tool.
pid_t Start(const std::vector<std::string>& args, const std::string& outPath, const std::string& errFile, int inFd = -1,
            const std::vector<std::string>& env = {}, int outFd = -1, int unused = -1) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (unused >= 0) ::close(unused);
        int out = outFd >= 0 ? outFd : ::open(outPath.c_str(), O_WRONLY);
        int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int in = inFd >= 0 ? inFd : ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
        xqtool::ExecTool(args);
    }
    return pid;
}

// Every subcommand that prints says so when standard output takes no more (exit 2, the
// system's reason) instead of ending well with a cut-off output.
TEST(ToolStreams, AFullStandardOutputIsAnError) {
    ScratchDir dir;
    const std::string err = dir.Path() + "/err";
    const std::string shanghai = Example("NEData_65537_ne-shanghai-01.txt");
    const std::vector<std::vector<std::string>> runs = {
        {"dump", "--jsonl", shanghai},
        {"dump", shanghai},
        {"dump", "--format", "mml", shanghai},
        {"check", "--verbose", shanghai},
        {"verify", shanghai},
        {"convert", shanghai, "-o", "-"},
        {"diff", shanghai, Example("NWCfg_nms-east.txt")},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        Ended e = Wait(Start(args, "/dev/full", err), err);
        EXPECT_FALSE(e.bySignal);
        EXPECT_EQ(e.code, 2);
        EXPECT_NE(e.err.find("xqscript: cannot write standard output: No space left on device\n"), std::string::npos)
            << e.err;
    }
}

TEST(ToolStreams, PasswordToAFullOutputIsAnError) {
    ScratchDir dir;
    const std::string err = dir.Path() + "/err";
    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::write(in[1], "secret\n", 7), 7);
    ::close(in[1]);
    Ended e = Wait(Start({"password", "encrypt"}, "/dev/full", err, in[0]), err);
    ::close(in[0]);
    EXPECT_EQ(e.code, 2);
    EXPECT_NE(e.err.find("cannot write standard output: No space left on device"), std::string::npos) << e.err;
    EXPECT_EQ(e.err.find("secret"), std::string::npos);
}

// A reader that goes away ends the tool as the broken pipe ends other tools: quietly, and
// at once, not after the rest of the work.
TEST(ToolStreams, AClosedPipeEndsQuietly) {
    ScratchDir dir;
    std::string big = "// SlotFlagVer=1.1 \n// encoding=\"UTF-8\"\n\n";
    for (int i = 0; i < 100000; ++i) big += ":cfg-subnet:{id=" + std::to_string(i) + ", name=\"n\"};\n";
    const std::string in = dir.Write("big.txt", big);
    const std::string err = dir.Path() + "/err";
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t pid = Start({"dump", "--jsonl", in}, "", err, -1, {}, out[1], out[0]);
    ::close(out[1]);
    char first[16];
    ASSERT_GT(::read(out[0], first, sizeof first), 0);
    ::close(out[0]);
    Ended e = Wait(pid, err);
    EXPECT_TRUE(e.bySignal);
    EXPECT_EQ(e.code, SIGPIPE);
    EXPECT_EQ(e.err, "");
}

// What the tool stores of a pipe is bounded; past the bound the input is refused (exit 2)
// and nothing of it is left.
TEST(ToolStreams, StandardInputIsStoredUpToTheSpoolLimit) {
    ScratchDir tmp;
    const std::string script = ReadFile(Example("NWCfg_nms-east.txt"));
    const std::string env = "TMPDIR=" + tmp.Path();
    auto small = RunTool({"--spool-limit", "1K", "check", "-"}, std::string(2000, ' ') + script);
    EXPECT_EQ(small.rc, 2);
    EXPECT_EQ(small.err,
              "xqscript: cannot check <stdin>: it holds more than 1 KiB, the most the tool stores of a pipe "
              "(--spool-limit); give it as a file, or a larger limit\n");
    auto fits = RunTool({"--spool-limit", "1M", "check", "-"}, script);
    EXPECT_EQ(fits.rc, 0) << fits.err;
    auto unbounded = RunTool({"--spool-limit", "0", "check", "-"}, script);
    EXPECT_EQ(unbounded.rc, 0) << unbounded.err;
    EXPECT_EQ(RunTool({"--spool-limit", "lots", "check", "-"}, script).rc, 2);
}

// An endless pipe: the spool stops at its bound, at Ctrl-C and at every signal the tool
// handles, and its directory goes with it.
TEST(ToolStreams, EndlessStandardInputLeavesNoSpool) {
    struct Case {
        const char* name;
        int sig;  // 0: the bound ends it
        bool bySignal;
        int code;
    } cases[] = {
        {"bound", 0, false, 2},           {"sigint", SIGINT, false, 130}, {"sigterm", SIGTERM, true, SIGTERM},
        {"sighup", SIGHUP, true, SIGHUP}, {"sigxfsz", SIGXFSZ, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir tmp, dir;
        const std::string err = dir.Path() + "/err";
        int in[2];
        ASSERT_EQ(::pipe(in), 0);
        pid_t writer = ::fork();
        if (writer == 0) {
            ::close(in[0]);
            const std::string line = ":a:{b=1};\n";
            std::string block;
            while (block.size() < 65536) block += line;
            for (;;)
                if (::write(in[1], block.data(), block.size()) < 0) ::_exit(0);
        }
        ::close(in[1]);
        pid_t pid = Start({"--spool-limit", c.sig ? "0" : "4M", "check", "-"}, "/dev/null", err, in[0],
                          {"TMPDIR=" + tmp.Path()});
        ::close(in[0]);
        if (c.sig) {
            // Once the spool holds something the tool is storing the pipe.
            bool storing = false;
            for (int i = 0; i < 5000 && !storing; ++i) {
                for (const auto& e : std::filesystem::recursive_directory_iterator(tmp.Path())) {
                    std::error_code ignored;
                    if (e.is_regular_file(ignored) && std::filesystem::file_size(e.path(), ignored) > 0) storing = true;
                }
                if (!storing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_TRUE(storing);
            ::kill(pid, c.sig);
        }
        Ended e = Wait(pid, err);
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
        EXPECT_EQ(e.bySignal, c.bySignal) << e.err;
        EXPECT_EQ(e.code, c.code) << e.err;
        EXPECT_TRUE(std::filesystem::is_empty(tmp.Path()));
    }
}

// "-o -" is standard output for every subcommand that writes one script; the script comes
// whole, once it is complete.
TEST(ToolStreams, DashAsOutputIsStandardOutput) {
    ScratchDir dir;
    const std::string east = Example("NWCfg_nms-east.txt");
    auto converted = RunTool({"convert", east, "-o", "-"});
    ASSERT_EQ(converted.rc, 0) << converted.err;
    EXPECT_EQ(converted.out.rfind("// SlotFlagVer=1.1 \n", 0), 0u);
    EXPECT_EQ(RunTool({"diff", east, "-"}, converted.out).rc, 0);
    auto sealed = RunTool({"convert", east, "-o", "-", "--seal"});
    ASSERT_EQ(sealed.rc, 0) << sealed.err;
    EXPECT_EQ(RunTool({"verify", "-"}, sealed.out).rc, 0);
    auto lines = RunTool({"dump", "--jsonl", east});
    auto built = RunTool({"build", "-", "-o", "-"}, lines.out);
    ASSERT_EQ(built.rc, 0) << built.err;
    EXPECT_EQ(RunTool({"diff", east, "-"}, built.out).rc, 0);
    auto slots = RunTool({"slot-convert", east, "-o", "-"});
    EXPECT_EQ(slots.rc, 0) << slots.err;
    EXPECT_EQ(RunTool({"diff", east, "-"}, slots.out).rc, 0);
    EXPECT_FALSE(std::filesystem::exists("-"));
    auto inPlace = RunTool({"convert", "-", "--in-place"}, ReadFile(east));
    EXPECT_EQ(inPlace.rc, 2);
    EXPECT_EQ(inPlace.err, "xqscript: cannot rewrite <stdin> in place: it is no regular file\n");
}

}  // namespace
