#include "tool_runner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "script_gen.h"

namespace xqtool {
namespace {

std::string ReadAll(int fd) {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
}

[[noreturn]] void ExecTool(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string bin = XQ_TOOL_BIN;
    argv.push_back(&bin[0]);
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    ::execv(bin.c_str(), argv.data());
    ::_exit(127);
}

}  // namespace

Run RunToolOnTerminal(const std::vector<std::string>& args) {
    int master = -1;
    pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) throw std::runtime_error("cannot open a pseudo-terminal");
    if (pid == 0) ExecTool(args);
    Run run;
    char buf[4096];
    ssize_t n;
    // Reading ends with EIO once the child has closed the terminal.
    while ((n = ::read(master, buf, sizeof buf)) > 0) run.out.append(buf, static_cast<size_t>(n));
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

ScratchDir::ScratchDir() {
    char name[] = "/tmp/xqtool-dir.XXXXXX";
    if (!::mkdtemp(name)) throw std::runtime_error("cannot make a scratch directory");
    m_path = name;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string ScratchDir::Write(const std::string& name, const std::string& bytes) const {
    std::string path = m_path + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string Example(const std::string& name) { return std::string(XQ_EXAMPLES_DIR) + "/" + name; }
std::string ToolRoot() { return XQ_TOOL_ROOT; }

std::string RootWithGeneratedNames(const ScratchDir& dir) {
    const std::string root = dir.Path() + "/root";
    std::filesystem::copy(ToolRoot(), root, std::filesystem::copy_options::recursive);
    std::ofstream catalogue(root + "/cbb/trans/core/conf/xml/script/command_catalogue.txt", std::ios::app);
    for (int i = 0; i < xqgen::kScriptCmdNames; ++i)
        catalogue << xqgen::ScriptCmdName(i) << " = " << (xqgen::kScriptCmdCodeBase + static_cast<unsigned long>(i)) << "\n";
    return root;
}

Run RunTool(const std::vector<std::string>& args, const std::string& input) {
    char outName[] = "/tmp/xqtool-out.XXXXXX";
    char errName[] = "/tmp/xqtool-err.XXXXXX";
    int outFd = ::mkstemp(outName);
    int errFd = ::mkstemp(errName);
    int inPipe[2];
    if (outFd < 0 || errFd < 0 || ::pipe(inPipe) != 0) throw std::runtime_error("cannot set up the run");
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(inPipe[0], 0);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        ::close(inPipe[1]);
        ExecTool(args);
    }
    ::close(inPipe[0]);
    if (!input.empty()) {
        ssize_t ignored = ::write(inPipe[1], input.data(), input.size());
        (void)ignored;
    }
    ::close(inPipe[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    Run run;
    run.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::lseek(outFd, 0, SEEK_SET);
    ::lseek(errFd, 0, SEEK_SET);
    run.out = ReadAll(outFd);
    run.err = ReadAll(errFd);
    ::close(outFd);
    ::close(errFd);
    ::unlink(outName);
    ::unlink(errName);
    return run;
}

void ExpectRuns(const std::vector<ToolCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run run = RunTool(c.args);
        EXPECT_EQ(run.rc, c.rc) << run.err;
        if (c.out != "*") {
            EXPECT_EQ(run.out, c.out);
        }
    }
}

}  // namespace xqtool
