// How convert and seal put their output in place: what the target was stays what it is, and
// no temporary file outlives the tool.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dir_listing.h"
#include "tool_runner.h"

using xqtest::SortedNames;
using xqtool::Example;
using xqtool::ReadFile;
using xqtool::RunTool;
using xqtool::ScratchDir;

namespace {

const char kOld[] = "old content\n";

bool HasTemporary(const std::string& dir) {
    for (const auto& name : SortedNames(dir))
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

TEST(ToolOutput, ASymbolicLinkIsFollowed) {
    struct Case {
        const char* name;
        const char* link;  // the -o argument, below the scratch directory
        const char* to;    // what the link holds
        const char* real;  // the file it leads to, below the scratch directory
        bool exists;
    } cases[] = {
        {"beside_it", "link.txt", "real.txt", "real.txt", true},
        {"into_another_directory", "a/link.txt", "../b/real.txt", "b/real.txt", true},
        {"dangling_makes_its_file", "link.txt", "made.txt", "made.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::filesystem::create_directories(dir.Path() + "/a");
        std::filesystem::create_directories(dir.Path() + "/b");
        if (c.exists) dir.Write(c.real, kOld);
        const std::string link = dir.Path() + "/" + c.link;
        ASSERT_EQ(::symlink(c.to, link.c_str()), 0);
        auto run = RunTool({"convert", Example("NWCfg_nms-east.txt"), "-o", link});
        ASSERT_EQ(run.rc, 0) << run.err;
        EXPECT_TRUE(S_ISLNK(Lstat(link).st_mode));
        EXPECT_TRUE(IsConverted(ReadFile(dir.Path() + "/" + c.real)));
        for (const char* sub : {"", "/a", "/b"}) EXPECT_FALSE(HasTemporary(dir.Path() + sub));
    }
}

TEST(ToolOutput, TheTargetStaysWhatItWas) {
    const std::string in = Example("NWCfg_nms-east.txt");
    const std::string longName = std::string(255 - 4, 'n') + ".txt";
    const std::vector<TargetCase> cases = {
        {"hard_links_are_kept",
         [](const ScratchDir& d) {
             std::string a = d.Write("a.txt", kOld);
             EXPECT_EQ(::link(a.c_str(), (d.Path() + "/b.txt").c_str()), 0);
             return a;
         },
         [](const ScratchDir& d) {
             struct stat a = Lstat(d.Path() + "/a.txt"), b = Lstat(d.Path() + "/b.txt");
             EXPECT_EQ(a.st_ino, b.st_ino);
             EXPECT_EQ(a.st_nlink, 2u);
             EXPECT_TRUE(IsConverted(ReadFile(d.Path() + "/b.txt")));
             EXPECT_EQ(SortedNames(d.Path()), (std::vector<std::string>{"a.txt", "b.txt"}));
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
             if (::geteuid() == 0) { EXPECT_EQ(::chown(p.c_str(), 4321, 4322), 0); }
             return p;
         },
         [](const ScratchDir& d) {
             struct stat st = Lstat(d.Path() + "/theirs.txt");
             EXPECT_EQ(st.st_uid, ::geteuid() == 0 ? 4321u : ::geteuid());
             EXPECT_EQ(st.st_gid, ::geteuid() == 0 ? 4322u : ::getegid());
             EXPECT_TRUE(IsConverted(ReadFile(d.Path() + "/theirs.txt")));
         }},
        {"longest_name_the_system_takes", [longName](const ScratchDir& d) { return d.Path() + "/" + longName; },
         [longName](const ScratchDir& d) {
             EXPECT_TRUE(IsConverted(ReadFile(d.Path() + "/" + longName)));
             EXPECT_EQ(SortedNames(d.Path()), std::vector<std::string>{longName});
         }},
        {"dev_null_is_written_not_replaced", [](const ScratchDir&) { return std::string("/dev/null"); },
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

// A device takes the output as it is made, so a failed write cannot promise it is unchanged.
TEST(ToolOutput, AFailedDirectWriteSaysTheTargetMayHoldPart) {
    auto run = RunTool({"convert", Example("NWCfg_nms-east.txt"), "-o", "/dev/full"});
    EXPECT_EQ(run.rc, 2);
    EXPECT_NE(run.err.find("writing /dev/full failed: No space left on device; it may hold part of the output"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("unchanged"), std::string::npos) << run.err;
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
    EXPECT_EQ(SortedNames(dir.Path()), std::vector<std::string>{"pipe"});
}

TEST(ToolOutput, SealKeepsModeAndLinks) {
    ScratchDir dir;
    std::string file = dir.Write("NEData_1_x.txt", ReadFile(Example("NEData_65537_ne-shanghai-01.txt")));
    auto run = RunTool({"convert", file, "--in-place"});  // unsealed, so that seal has work
    ASSERT_EQ(run.rc, 0) << run.err;
    ::chmod(file.c_str(), 0640);
    ASSERT_EQ(::symlink("NEData_1_x.txt", (dir.Path() + "/sealed.txt").c_str()), 0);
    ASSERT_EQ(::link(file.c_str(), (dir.Path() + "/other.txt").c_str()), 0);
    run = RunTool({"seal", dir.Path() + "/sealed.txt"});
    ASSERT_EQ(run.rc, 0) << run.err;
    EXPECT_TRUE(S_ISLNK(Lstat(dir.Path() + "/sealed.txt").st_mode));
    struct stat st = Lstat(file);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_nlink, 2u);
    EXPECT_EQ(RunTool({"verify", dir.Path() + "/other.txt"}).rc, 0);
    EXPECT_FALSE(HasTemporary(dir.Path()));
}

// A temporary file that a killed run left beside the target is removed by the next write of
// that target, which says so; the kept whole content of a cut-short in-place rewrite stops it.
TEST(ToolOutput, LeftoversOfAKilledRunAreFound) {
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    char pid[24];
    std::snprintf(pid, sizeof pid, "%08lx", static_cast<unsigned long>(gone) & 0xFFFFFFFFul);
    ScratchDir dir;
    const std::string out = dir.Write("out.txt", kOld);
    const std::string leftover = std::string("out.txt.xqtmp-") + pid + "-AbC123";
    dir.Write(leftover, "partial");
    auto run = RunTool({"convert", Example("NWCfg_nms-east.txt"), "-o", out});
    EXPECT_EQ(run.rc, 0) << run.err;
    EXPECT_NE(run.err.find("removed " + dir.Path() + "/" + leftover), std::string::npos) << run.err;
    EXPECT_EQ(SortedNames(dir.Path()), std::vector<std::string>{"out.txt"});
    const std::string kept = std::string("out.txt.xqnew-") + pid + "-AbC123";
    dir.Write(kept, "the whole new content");
    run = RunTool({"convert", Example("NWCfg_nms-east.txt"), "-o", out});
    EXPECT_EQ(run.rc, 2);
    EXPECT_NE(run.err.find("was cut short"), std::string::npos) << run.err;
    EXPECT_EQ(SortedNames(dir.Path()), (std::vector<std::string>{"out.txt", kept}));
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
        EXPECT_EQ(SortedNames(dir.Path()), std::vector<std::string>{"sub"});
        EXPECT_TRUE(SortedNames(dir.Path() + "/sub").empty());
    }
}

// Starts the tool with no input and its output discarded, its standard error into `errFile`
// (when given), with a file size limit when `maxFileBytes` is not zero, and as user and
// group `runAs` without supplementary groups when that is not zero.
pid_t StartTool(const std::vector<std::string>& args, rlim_t maxFileBytes = 0, const std::string& errFile = "",
                uid_t runAs = 0) {
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(errFile.empty() ? null : ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    if (maxFileBytes != 0) {
        struct rlimit limit {
            maxFileBytes, maxFileBytes
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (runAs != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(runAs) != 0 || ::setuid(runAs) != 0)) ::_exit(126);
    xqtool::ExecTool(args);
}

// Runs the tool as user and group `id`, without supplementary groups; gives the exit code
// and standard error.
xqtool::Run RunAs(uid_t id, const std::vector<std::string>& args, const std::string& errFile) {
    pid_t pid = StartTool(args, 0, errFile, id);
    int status = 0;
    ::waitpid(pid, &status, 0);
    xqtool::Run run;
    run.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = ReadFile(errFile);
    return run;
}

// What a rename could not keep is kept by rewriting in place, or the target is refused as it
// is. Only the superuser can set this up, running the tool as another user.
TEST(ToolOutput, WhatARenameCannotKeep) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to hand files to another user";
    const uid_t other = 65534;
    struct Case {
        const char* name;
        gid_t group;
        mode_t mode;
        bool hardLink;
        int rc;
        const char* err;
    } cases[] = {
        // The group is not the user's to give a new file.
        {"group_kept_in_place", 0, 0640, false, 0, ""},
        // Links to keep, but the file may not be written: refused as any write-protected file.
        {"read_only_with_links_refused", other, 0440, true, 2, "it is write-protected (mode 0440)"},
        // A write-protected file is refused though its owner could be kept.
        {"read_only_own_file_refused", other, 0444, false, 2, "it is write-protected (mode 0444)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir, errDir;
        ASSERT_EQ(::chown(dir.Path().c_str(), other, other), 0);
        std::string file = dir.Write("theirs.txt", kOld);
        ASSERT_EQ(::chown(file.c_str(), other, c.group), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        if (c.hardLink) { ASSERT_EQ(::link(file.c_str(), (dir.Path() + "/link.txt").c_str()), 0); }
        const struct stat before = Lstat(file);
        auto run = RunAs(other, {"convert", Example("NWCfg_nms-east.txt"), "-o", file}, errDir.Path() + "/err");
        EXPECT_EQ(run.rc, c.rc) << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        const struct stat after = Lstat(file);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, other);
        EXPECT_EQ(after.st_gid, c.group);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(IsConverted(ReadFile(file)), c.rc == 0);
        EXPECT_FALSE(HasTemporary(dir.Path()));
    }
}

// A script long enough that converting it takes a while.
std::string LongScript() {
    std::string text = "// SlotFlagVer=1.1 \n//{{script_version=2.1.3.2}}\n// encoding=\"UTF-8\"\n\n";
    for (int i = 0; i < 200000; ++i)
        text += ":cfg-subnet:{id=" + std::to_string(i) + ", name=\"net " + std::to_string(i) + "\"};\n";
    return text;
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
        EXPECT_EQ(SortedNames(dir.Path()), (std::vector<std::string>{"long.txt", "out.txt"}));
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
    EXPECT_EQ(SortedNames(dir.Path()), (std::vector<std::string>{"long.txt", "out.txt"}));
}

// The file size limit names the file it stopped, once: standard output sent to a file, the
// script kept for standard output, never a piped input already stored whole.
TEST(ToolOutput, TheFileSizeLimitNamesWhatItStopped) {
    ScratchDir dir;
    std::string small = ":cfg-subnet:{id=1, name=\"net\"};\n";
    while (small.size() < 100000) small += small;
    const std::string header = "// SlotFlagVer=1.1 \n// encoding=\"UTF-8\"\n\n";
    // Below the limit, so that a pipe of it is stored whole; its dump is beyond it.
    const std::string in = dir.Write("in.txt", header + small);
    const std::string large = dir.Write("large.txt", header + small + small);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool piped;  // the input comes through a pipe, and is stored whole
        const char* err;
    } cases[] = {
        {"dump_to_a_file",
         {"dump", "--jsonl", in},
         false,
         "xqscript: the file size limit was reached writing standard output\n"},
        {"stored_pipe_then_dump",
         {"dump", "--jsonl", "-"},
         true,
         "xqscript: the file size limit was reached writing standard output\n"},
        {"script_for_standard_output",
         {"convert", large, "-o", "-"},
         false,
         "xqscript: the file size limit was reached storing the script for standard output\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir tmp, outDir;
        const std::string out = outDir.Path() + "/out", err = outDir.Path() + "/err";
        int feed[2];
        ASSERT_EQ(::pipe(feed), 0);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(c.piped ? feed[0] : ::open("/dev/null", O_RDONLY), 0);
            ::close(feed[0]);
            ::close(feed[1]);
            ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            ::setenv("TMPDIR", tmp.Path().c_str(), 1);
            struct rlimit limit {
                150000, 150000
            };
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::vector<std::string> args = {"--no-progress"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            xqtool::ExecTool(args);
        }
        ::close(feed[0]);
        const std::string text = ReadFile(in);
        if (c.piped) { EXPECT_EQ(::write(feed[1], text.data(), text.size()), static_cast<ssize_t>(text.size())); }
        ::close(feed[1]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_EQ(ReadFile(err), c.err);
        EXPECT_TRUE(SortedNames(tmp.Path()).empty());
    }
}

}  // namespace
