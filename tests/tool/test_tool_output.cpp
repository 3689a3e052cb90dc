// How convert and seal put their output in place: what the target was stays what it is, and
// no temporary file outlives the tool.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tool_runner.h"

using xqtool::Example;
using xqtool::ReadFile;
using xqtool::RunTool;
using xqtool::ScratchDir;

namespace {

const char kOld[] = "old content\n";

std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool HasTemporary(const std::string& dir) {
    for (const auto& name : Listing(dir))
        if (name.find(".xqtmp-") != std::string::npos) return true;
    return false;
}

struct stat Lstat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// The converted example begins with the header the tool writes.
bool IsConverted(const std::string& bytes) { return bytes.rfind("// SlotFlagVer=1.1 \n", 0) == 0; }

struct TargetCase {
    const char* name;
    // Prepares the scratch directory and gives the -o argument.
    std::function<std::string(const ScratchDir&)> prepare;
    // Checks the directory after a successful convert.
    std::function<void(const ScratchDir&)> check;
};

TEST(ToolOutput, TheTargetStaysWhatItWas) {
    const std::string in = Example("NWCfg_nms-east.txt");
    const std::string longName = std::string(255 - 4, 'n') + ".txt";
    const std::vector<TargetCase> cases = {
        {"symlink_is_followed",
         [](const ScratchDir& d) {
             d.Write("real.txt", kOld);
             ::symlink("real.txt", (d.Path() + "/link.txt").c_str());
             return d.Path() + "/link.txt";
         },
         [](const ScratchDir& d) {
             EXPECT_TRUE(S_ISLNK(Lstat(d.Path() + "/link.txt").st_mode));
             EXPECT_TRUE(IsConverted(ReadFile(d.Path() + "/real.txt")));
         }},
        {"symlink_into_another_directory",
         [](const ScratchDir& d) {
             std::filesystem::create_directory(d.Path() + "/a");
             std::filesystem::create_directory(d.Path() + "/b");
             d.Write("b/real.txt", kOld);
             ::symlink("../b/real.txt", (d.Path() + "/a/link.txt").c_str());
             return d.Path() + "/a/link.txt";
         },
         [](const ScratchDir& d) {
             EXPECT_TRUE(S_ISLNK(Lstat(d.Path() + "/a/link.txt").st_mode));
             EXPECT_TRUE(IsConverted(ReadFile(d.Path() + "/b/real.txt")));
             EXPECT_EQ(Listing(d.Path() + "/a"), std::vector<std::string>{"link.txt"});
             EXPECT_EQ(Listing(d.Path() + "/b"), std::vector<std::string>{"real.txt"});
         }},
        {"dangling_symlink_makes_its_file",
         [](const ScratchDir& d) {
             ::symlink("made.txt", (d.Path() + "/link.txt").c_str());
             return d.Path() + "/link.txt";
         },
         [](const ScratchDir& d) {
             EXPECT_TRUE(S_ISLNK(Lstat(d.Path() + "/link.txt").st_mode));
             EXPECT_TRUE(IsConverted(ReadFile(d.Path() + "/made.txt")));
         }},
        {"hard_links_are_kept",
         [](const ScratchDir& d) {
             std::string a = d.Write("a.txt", kOld);
             ::link(a.c_str(), (d.Path() + "/b.txt").c_str());
             return a;
         },
         [](const ScratchDir& d) {
             struct stat a = Lstat(d.Path() + "/a.txt"), b = Lstat(d.Path() + "/b.txt");
             EXPECT_EQ(a.st_ino, b.st_ino);
             EXPECT_EQ(a.st_nlink, 2u);
             EXPECT_TRUE(IsConverted(ReadFile(d.Path() + "/b.txt")));
             EXPECT_EQ(Listing(d.Path()), (std::vector<std::string>{"a.txt", "b.txt"}));
         }},
        {"mode_0600_is_kept",
         [](const ScratchDir& d) {
             std::string p = d.Write("private.txt", kOld);
             ::chmod(p.c_str(), 0600);
             return p;
         },
         [](const ScratchDir& d) {
             EXPECT_EQ(Lstat(d.Path() + "/private.txt").st_mode & 07777, 0600u);
             EXPECT_TRUE(IsConverted(ReadFile(d.Path() + "/private.txt")));
         }},
        {"owner_and_group_are_kept",
         [](const ScratchDir& d) {
             std::string p = d.Write("theirs.txt", kOld);
             // Only the superuser may give a file away; otherwise the file stays the runner's.
             if (::geteuid() == 0) {
                 EXPECT_EQ(::chown(p.c_str(), 4321, 4322), 0);
             }
             return p;
         },
         [](const ScratchDir& d) {
             struct stat st = Lstat(d.Path() + "/theirs.txt");
             EXPECT_EQ(st.st_uid, ::geteuid() == 0 ? 4321u : ::geteuid());
             EXPECT_EQ(st.st_gid, ::geteuid() == 0 ? 4322u : ::getegid());
             EXPECT_TRUE(IsConverted(ReadFile(d.Path() + "/theirs.txt")));
         }},
        {"longest_name_the_system_takes",
         [longName](const ScratchDir& d) { return d.Path() + "/" + longName; },
         [longName](const ScratchDir& d) {
             EXPECT_TRUE(IsConverted(ReadFile(d.Path() + "/" + longName)));
             EXPECT_EQ(Listing(d.Path()), std::vector<std::string>{longName});
         }},
        {"dev_null_is_written_not_replaced",
         [](const ScratchDir&) { return std::string("/dev/null"); },
         [](const ScratchDir&) { EXPECT_TRUE(S_ISCHR(Lstat("/dev/null").st_mode)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::string target = c.prepare(dir);
        auto run = RunTool({"convert", in, "-o", target});
        ASSERT_EQ(run.rc, 0) << run.err;
        EXPECT_EQ(run.err, "");
        c.check(dir);
        EXPECT_FALSE(HasTemporary(dir.Path()));
    }
}

// /dev/stdout leads to the same place; /dev/fd/1 is used so that a tool that renamed over
// its target could not replace a link of the system's /dev.
TEST(ToolOutput, StandardOutputIsWrittenDirectly) {
    auto run = RunTool({"convert", Example("NWCfg_nms-east.txt"), "-o", "/dev/fd/1"});
    ASSERT_EQ(run.rc, 0) << run.err;
    EXPECT_TRUE(IsConverted(run.out));
    EXPECT_NE(run.out.find(":cfg-link:{id=7, "), std::string::npos);
}

TEST(ToolOutput, AFifoIsWrittenNotReplaced) {
    ScratchDir dir;
    std::string fifo = dir.Path() + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int reader = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);  // open both ways: the tool never waits
    ASSERT_GE(reader, 0);
    auto run = RunTool({"convert", Example("NWCfg_nms-east.txt"), "-o", fifo});
    ASSERT_EQ(run.rc, 0) << run.err;
    EXPECT_TRUE(S_ISFIFO(Lstat(fifo).st_mode));
    char buf[4096];
    ssize_t n = ::read(reader, buf, sizeof buf);
    ::close(reader);
    ASSERT_GT(n, 0);
    EXPECT_TRUE(IsConverted(std::string(buf, static_cast<size_t>(n))));
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"pipe"});
}

TEST(ToolOutput, SealKeepsModeAndLinks) {
    ScratchDir dir;
    std::string file = dir.Write("NEData_1_x.txt", ReadFile(Example("NEData_65537_ne-shanghai-01.txt")));
    auto run = RunTool({"convert", file, "--in-place"});  // unsealed, so that seal has work
    ASSERT_EQ(run.rc, 0) << run.err;
    ::chmod(file.c_str(), 0640);
    ::symlink("NEData_1_x.txt", (dir.Path() + "/sealed.txt").c_str());
    ::link(file.c_str(), (dir.Path() + "/other.txt").c_str());
    run = RunTool({"seal", dir.Path() + "/sealed.txt"});
    ASSERT_EQ(run.rc, 0) << run.err;
    EXPECT_TRUE(S_ISLNK(Lstat(dir.Path() + "/sealed.txt").st_mode));
    struct stat st = Lstat(file);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_nlink, 2u);
    EXPECT_EQ(RunTool({"verify", dir.Path() + "/other.txt"}).rc, 0);
    EXPECT_FALSE(HasTemporary(dir.Path()));
}

TEST(ToolOutput, RefusedTargetsLeaveNothing) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.Path() + "/sub");
    struct Case {
        const char* name;
        std::string target;
    } cases[] = {
        {"a_directory", dir.Path() + "/sub"},
        {"missing_directory", dir.Path() + "/none/out.txt"},
        {"name_too_long", dir.Path() + "/" + std::string(256, 'n')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = RunTool({"convert", Example("NWCfg_nms-east.txt"), "-o", c.target});
        EXPECT_EQ(run.rc, 2);
        EXPECT_NE(run.err.find(c.target), std::string::npos) << run.err;
        EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"sub"});
        EXPECT_TRUE(Listing(dir.Path() + "/sub").empty());
    }
}

// A script long enough that converting it takes a while.
std::string LongScript() {
    std::string text = "// SlotFlagVer=1.1 \n//{{script_version=2.1.3.2}}\n// encoding=\"UTF-8\"\n\n";
    for (int i = 0; i < 200000; ++i)
        text += ":cfg-subnet:{id=" + std::to_string(i) + ", name=\"net " + std::to_string(i) + "\"};\n";
    return text;
}

// Starts the tool with no input and its output discarded, its standard error into `errFile`
// (when given) and with a file size limit when `maxFileBytes` is not zero.
pid_t StartTool(const std::vector<std::string>& args, rlim_t maxFileBytes = 0, const std::string& errFile = "") {
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(errFile.empty() ? null : ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    if (maxFileBytes != 0) {
        struct rlimit limit {maxFileBytes, maxFileBytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<std::string> copy = args;
    std::vector<char*> argv = {const_cast<char*>(XQ_TOOL_BIN)};
    for (auto& a : copy) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    ::execv(XQ_TOOL_BIN, argv.data());
    ::_exit(127);
}

// Waits until the temporary file has its first bytes: the tool is writing it.
bool WaitForWriting(const std::string& dir) {
    for (int i = 0; i < 10000; ++i) {
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            std::error_code ignored;
            if (e.path().filename().string().find(".xqtmp-") != std::string::npos &&
                std::filesystem::file_size(e.path(), ignored) > 0)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(ToolOutput, SignalsLeaveNoTemporaryFile) {
    ScratchDir dir;
    const std::string in = dir.Write("long.txt", LongScript());
    struct Case {
        const char* name;
        int sig;
        bool ends_by_signal;  // else the exit code
        int rc;
    } cases[] = {
        {"sigint", SIGINT, false, 130},
        {"sigterm", SIGTERM, true, 0},
        {"sighup", SIGHUP, true, 0},
        {"sigxfsz", SIGXFSZ, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = dir.Write("out.txt", kOld);
        pid_t pid = StartTool({"--no-progress", "convert", in, "-o", out});
        ASSERT_TRUE(WaitForWriting(dir.Path()));
        ::kill(pid, c.sig);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (c.ends_by_signal) {
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), c.sig);
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), c.rc);
        }
        EXPECT_EQ(ReadFile(out), kOld);
        EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"long.txt", "out.txt"}));
    }
}

TEST(ToolOutput, TheFileSizeLimitLeavesNoTemporaryFile) {
    ScratchDir dir;
    const std::string in = dir.Write("long.txt", LongScript());
    std::string out = dir.Write("out.txt", kOld);
    ScratchDir errDir;
    std::string err = errDir.Path() + "/err";
    pid_t pid = StartTool({"convert", in, "-o", out}, 1 << 20, err);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(ReadFile(err), "xqscript: the file size limit was reached writing " + out + "; it is unchanged\n");
    EXPECT_EQ(ReadFile(out), kOld);
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"long.txt", "out.txt"}));
}

}  // namespace
