// Runs the installed xqscript with arguments and standard input; captures both outputs.
#pragma once

#include <string>
#include <vector>

namespace xqtool {

struct Run {
    int rc = -1;  // -1 when the tool was ended by a signal
    std::string out;
    std::string err;
    bool echoAtEnd = true;  // on a terminal: whether it echoes input once the tool has ended
};

// Replaces the calling (forked) process by the installed tool with `args`.
[[noreturn]] void ExecTool(const std::vector<std::string>& args, std::string bin = XQ_TOOL_BIN);
// `args` are passed as they are (no shell); `input` is written to standard input.
Run RunTool(const std::vector<std::string>& args, const std::string& input = "");
// The same with another copy of the tool (an installation moved elsewhere).
Run RunToolAt(const std::string& bin, const std::vector<std::string>& args, const std::string& input = "");
// The same with standard input, output and error on a pseudo-terminal; `out` holds everything
// the terminal showed (there is no separate error stream).
Run RunToolOnTerminal(const std::vector<std::string>& args);
// One exchange on the terminal: once it has shown `prompt` (after what earlier exchanges
// saw), `reply` is typed.
struct TerminalTurn {
    std::string prompt;
    std::string reply;
};
// The same, typing the replies of `turns` in order. `echoed` (when given) tells for each
// reply whether the terminal would echo it at the moment it was typed.
Run RunToolOnTerminal(const std::vector<std::string>& args, const std::vector<TerminalTurn>& turns,
                      std::vector<bool>* echoed = nullptr);

// A directory of its own for one test, removed with everything in it at the end.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& Path() const { return m_path; }
    // Writes `bytes` to Path()/name and returns the full path.
    std::string Write(const std::string& name, const std::string& bytes) const;

private:
    std::string m_path;
};

std::string ReadFile(const std::string& path);

// One run of a table: the arguments, the exit code and the exact standard output ("*": the
// output is not compared); optionally a text standard error must hold, and standard input.
struct ToolCase {
    const char* name;
    std::vector<std::string> args;
    int rc;
    std::string out;
    const char* errHas = nullptr;
    std::string input = "";
};
// Runs every case under SCOPED_TRACE and checks its exit code and output.
void ExpectRuns(const std::vector<ToolCase>& cases);

std::string Example(const std::string& name);
std::string ToolRoot();
// The installation prefix the tool was installed into (bin/, lib/, share/).
std::string ToolPrefix();
// A copy of the whole installation below `dir` (an installation moved to another prefix):
// its prefix. The tool in it is CopiedTool(prefix), its root CopiedRoot(prefix).
std::string CopyInstallation(const ScratchDir& dir);
std::string CopiedTool(const std::string& prefix);
std::string CopiedRoot(const std::string& prefix);
// A copy of the installed root below `dir` whose catalogue also names the commands of the
// generated scripts (script_gen.h); its path, for --root.
std::string RootWithGeneratedNames(const ScratchDir& dir);

}  // namespace xqtool
