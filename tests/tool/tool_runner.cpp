#include "tool_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace xqtool {
namespace {

std::string ReadAll(int fd) {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
}

}  // namespace

std::string Example(const std::string& name) { return std::string(XQ_EXAMPLES_DIR) + "/" + name; }
std::string ToolRoot() { return XQ_TOOL_ROOT; }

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
        std::vector<char*> argv;
        std::string bin = XQ_TOOL_BIN;
        argv.push_back(&bin[0]);
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        ::execv(bin.c_str(), argv.data());
        ::_exit(127);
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

}  // namespace xqtool
