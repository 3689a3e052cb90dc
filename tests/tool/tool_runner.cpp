/*
 * Runs the command-line tool in a child process and hands back its exit code and what it printed.
 * A run either has a pipe for input and temporary files for output, or has a pseudo-terminal on
 * which replies are typed as prompts appear; both start the tool through ExecTool and wait for it
 * to end. The other functions prepare what the runs need: scratch directories, copies of the
 * installation or its root, and paths that come from macros set by the build. Running a whole
 * table of cases builds on the single run.
 */
#include "tool_runner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "script_gen.h"

namespace xqtool {
namespace {

// Reads from the current position, so a caller has to rewind a file first. An error ends the loop
// just as the end of the file does.
std::string ReadAll(int fd) {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
}

}  // namespace

// Returns to nobody: if execv fails, the child leaves with 127. It uses _exit so that the exit
// handlers and buffered output inherited from the test process are not run a second time.
[[noreturn]] void ExecTool(const std::vector<std::string>& args, std::string bin) {
    std::vector<char*> argv;
    argv.push_back(&bin[0]);
    // execv wants pointers to writable characters, so the arguments are copied. The copy is
    // complete before any pointer is taken, as a vector that grew later would move its strings.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    ::execv(bin.c_str(), argv.data());
    ::_exit(127);
}

Run RunToolOnTerminal(const std::vector<std::string>& args) { return RunToolOnTerminal(args, {}); }

Run RunToolOnTerminal(const std::vector<std::string>& args, const std::vector<TerminalTurn>& turns,
                      std::vector<bool>* echoed) {
    int master = -1;
    pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) throw std::runtime_error("cannot open a pseudo-terminal");
    if (pid == 0) ExecTool(args);
    Run run;
    char buf[4096];
    // next is the turn still to be answered, and seen is the offset just behind the last prompt
    // answered. After "Password: " at offset 0, seen is 10, so the same prompt is not answered
    // twice.
    size_t next = 0, seen = 0;
    for (int idle = 0; idle < 200;) {  // gives up after 20 s without output
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 100) == 0) {
            ++idle;
            continue;
        }
        // Reading ends with EIO once the child has closed the terminal.
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        idle = 0;
        run.out.append(buf, static_cast<size_t>(n));
        // Searches all the output so far and not only the last piece, so a prompt split over two
        // reads is still found.
        size_t at = next < turns.size() ? run.out.find(turns[next].prompt, seen) : std::string::npos;
        if (at == std::string::npos) continue;
        termios now{};
        ::tcgetattr(master, &now);
        // The echo state has to be taken before the reply is written, since the tool may change it
        // as soon as it has read the line.
        if (echoed) echoed->push_back((now.c_lflag & ECHO) != 0);
        ssize_t ignored = ::write(master, turns[next].reply.data(), turns[next].reply.size());
        (void)ignored;
        seen = at + turns[next].prompt.size();
        ++next;
    }
    // Must come before the close, because the terminal can only be asked through this descriptor.
    termios end{};
    if (::tcgetattr(master, &end) == 0) run.echoAtEnd = (end.c_lflag & ECHO) != 0;
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

ScratchDir::ScratchDir() {
    // An array and not a pointer to a literal, because mkdtemp writes the real name over the X
    // characters.
    char name[] = "/tmp/xqtool-dir.XXXXXX";
    if (!::mkdtemp(name)) throw std::runtime_error("cannot make a scratch directory");
    m_path = name;
}

ScratchDir::~ScratchDir() {
    // With an error code, remove_all reports a failure there and does not throw out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string ScratchDir::Write(const std::string& name, const std::string& bytes) const {
    std::string path = m_path + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// A file that cannot be opened gives an empty string, so a test that needs the file must check the
// content.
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
    // Adds to the shipped entries without replacing them. Codes run on from the base: the name
    // with index 2 gets the base plus 2.
    for (int i = 0; i < xqgen::kScriptCmdNames; ++i)
        catalogue << xqgen::ScriptCmdName(i) << " = " << (xqgen::kScriptCmdCodeBase + static_cast<unsigned long>(i))
                  << "\n";
    return root;
}

Run RunTool(const std::vector<std::string>& args, const std::string& input) {
    return RunToolAt(XQ_TOOL_BIN, args, input);
}

std::string ToolPrefix() { return XQ_TOOL_PREFIX; }

std::string CopyInstallation(const ScratchDir& dir) {
    const std::string prefix = dir.Path() + "/moved";
    // Links are copied as links; otherwise the copy would hold the files they point to in their
    // place.
    std::filesystem::copy(ToolPrefix(), prefix,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    return prefix;
}

std::string CopiedTool(const std::string& prefix) { return prefix + "/" XQ_TOOL_BINDIR "/xqscript"; }
// Ends in a slash, unlike the path that callers of ToolRoot complete with one themselves.
std::string CopiedRoot(const std::string& prefix) { return prefix + "/" XQ_TOOL_DATADIR "/xq_scriptutil/"; }

Run RunToolAt(const std::string& bin, const std::vector<std::string>& args, const std::string& input) {
    // Output goes to files and not to pipes: the parent reads only after the tool has ended, and a
    // full pipe would leave both waiting for each other.
    char outName[] = "/tmp/xqtool-out.XXXXXX";
    char errName[] = "/tmp/xqtool-err.XXXXXX";
    int outFd = ::mkstemp(outName);
    int errFd = ::mkstemp(errName);
    int inPipe[2];
    if (outFd < 0 || errFd < 0 || ::pipe(inPipe) != 0) throw std::runtime_error("cannot set up the run");
    // A tool that ends before reading its input must not end the test with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(inPipe[0], 0);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        ::close(inPipe[1]);
        ExecTool(args, bin);
    }
    ::close(inPipe[0]);
    // With no input the pipe is simply closed, and the tool meets the end of input at once. The
    // closing must come before waitpid, or a tool that reads to the end would never finish.
    if (!input.empty()) {
        // The tool may stop reading early (input refused as too long): no SIGPIPE for the test.
        void (*previous)(int) = std::signal(SIGPIPE, SIG_IGN);
        ssize_t ignored = ::write(inPipe[1], input.data(), input.size());
        (void)ignored;
        std::signal(SIGPIPE, previous);
    }
    ::close(inPipe[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    Run run;
    run.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::lseek(outFd, 0, SEEK_SET);
    ::lseek(errFd, 0, SEEK_SET);
    // The child wrote through the same open files, so their position is at the end of the output
    // until the two seeks above set it back.
    run.out = ReadAll(outFd);
    run.err = ReadAll(errFd);
    ::close(outFd);
    ::close(errFd);
    ::unlink(outName);
    ::unlink(errName);
    return run;
}

// Uses EXPECT checks, so one failing case does not keep the later ones from running.
void ExpectRuns(const std::vector<ToolCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run run = RunTool(c.args, c.input);
        EXPECT_EQ(run.rc, c.rc) << run.err;
        if (c.out != "*") { EXPECT_EQ(run.out, c.out); }
        if (c.errHas) { EXPECT_NE(run.err.find(c.errHas), std::string::npos) << run.err; }
    }
}

}  // namespace xqtool
