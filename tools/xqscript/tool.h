// Shared pieces of the xqscript subcommands.
#pragma once

#include <cstdint>
#include <string>

namespace CLI {
class App;
}

namespace xqscript {

// Exit codes: all is well / a command was refused or a check failed / a file could not be
// opened or the arguments were wrong.
// Ctrl-C ends a subcommand with the shell's code for SIGINT.
enum ExitCode { kExitOk = 0, kExitFindings = 1, kExitError = 2, kExitInterrupted = 130 };

struct GlobalOptions {
    std::string root;    // --root: the installation root, over XQ_ROOT
    bool quiet = false;  // --quiet: only errors
    bool noProgress = false;
    bool strict = false;                      // unknown commands are errors
    bool trace = false;                       // --trace: show the library's trace lines
    uint64_t spoolLimit = uint64_t(2) << 30;  // --spool-limit: bytes stored of a piped input (0: none)
};

GlobalOptions& Options();

// Each file adds its subcommand to the application; the callback sets the exit code.
void AddEnumCommand(CLI::App& app, int& exitCode);
void AddNameCommand(CLI::App& app, int& exitCode);
void AddPasswordCommand(CLI::App& app, int& exitCode);
void AddCheckCommand(CLI::App& app, int& exitCode);
void AddDumpCommand(CLI::App& app, int& exitCode);
void AddConvertCommands(CLI::App& app, int& exitCode);
void AddBuildCommand(CLI::App& app, int& exitCode);
void AddDiffCommand(CLI::App& app, int& exitCode);
// The examples of the manual pages as the footers of --help (after every Add...Command).
void AddHelpExamples(CLI::App& app);
void AddInfoCommand(CLI::App& app, int& exitCode);
void AddLspCommand(CLI::App& app, int& exitCode);

// Prints a diagnostic on standard error unless --quiet asks for errors only; Warning prefixes
// "xqscript: warning: ". Error always prints, prefixed "xqscript: ".
void Info(const std::string& line);
void Warning(const std::string& line);
void Error(const std::string& line);

// True when the work should stop: Ctrl-C, or standard output can no longer be written.
bool StopRequested();

// A command code from "65537", "0x10001" or a command name of the catalogue.
bool ResolveCommandCode(const std::string& text, unsigned long& code);

}  // namespace xqscript
