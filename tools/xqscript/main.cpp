// xqscript: check, inspect and repair MML configuration scripts from the command line.
#include <CLI/CLI.hpp>

#include <scriptutil/scriptutil.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "catalogue.h"
#include "install_root.h"
#include "standard_output.h"
#include "subcommand_words.h"
#include "tool.h"
#include "tool_signals.h"

namespace xqscript {

GlobalOptions& Options() {
    static GlobalOptions s_options;
    return s_options;
}

void Info(const std::string& line) {
    if (!Options().quiet) std::cerr << line << "\n";
}

void Warning(const std::string& line) {
    if (!Options().quiet) std::cerr << "xqscript: warning: " << line << "\n";
}

void Error(const std::string& line) { std::cerr << "xqscript: " << line << "\n"; }

bool StopRequested() { return Interrupted() || StandardOutput::Get().Failed(); }

namespace {

// The subcommands, each added by its own file.
using AddSubcommand = void (*)(CLI::App& app, int& exitCode);
const AddSubcommand kSubcommands[] = {
    AddCheckCommand, AddDumpCommand, AddConvertCommands, AddBuildCommand, AddDiffCommand,
    AddEnumCommand,  AddNameCommand, AddPasswordCommand, AddInfoCommand,  AddLspCommand,
};

// What of the installation a subcommand needs before it runs (checked once the whole line is
// parsed, so global options may stand anywhere). A nested subcommand is named with its parent
// ("name make"). Subcommands not listed need nothing.
struct SubcommandNeeds {
    const char* name;
    unsigned needs;  // kNeeds... bits
};
const SubcommandNeeds kNeeds[] = {
    {"check", kNeedsCatalogue},
    {"dump", kNeedsCatalogue},
    {"convert", kNeedsCatalogue},
    {"build", kNeedsCatalogue},
    {"diff", kNeedsCatalogue},
    {"lsp", kNeedsCatalogue},
    {"slot-convert", kNeedsCatalogue | kNeedsTables},
    {"enum", kNeedsCatalogue | kNeedsTables},
    {"name make", kNeedsTables},
};

unsigned NeedsOf(CLI::App* sub) {
    std::string name = sub->get_name();
    while (!sub->get_subcommands().empty()) {
        sub = sub->get_subcommands().front();
        name += " " + sub->get_name();
    }
    for (const auto& entry : kNeeds)
        if (name == entry.name) return entry.needs;
    return 0;
}

void PrintVersion() {
    std::cout << "xqscript " << XQSCRIPT_VERSION << "\n"
              << "library xq_scriptutil " << NSXQ_script::GetLibraryVersion() << "\n"
              << "root " << NSXQ_util::GetORBRootPath() << " (" << RootOrigin() << ")\n";
}

// The library's trace lines are for the server's log, and its messages (the parser's "Script
// parse error" lines) say less than the tool's findings, which give the place and the reason:
// the tool shows both only with --trace, on standard error.
class ToolHost : public NSXQ_util::XQHostWrapper {
public:
    ToolHost() : XQHostWrapper(NSXQ_util::DefaultHost()) {
        // The tool's option decides, not the environment's XQ_TRACE: the default host writes
        // every line the tool passes on.
        NSXQ_util::SetDefaultHostOutput(true, NSXQ_util::XQMessageRoute::kNowhere);
    }
    void Trace(const std::string& line) override {
        if (Options().trace) Target()->Trace(line);
    }
    void Debug(int level, const std::string& text) override {
        if (Options().trace) Target()->Debug(level, text);
    }
    void Message(const std::string& text) override { Trace(text); }
};

int RunTool(int argc, char** argv) {
    static ToolHost s_host;
    NSXQ_util::SetHost(&s_host);
    CLI::App app{"Check, inspect and repair MML configuration scripts."};
    app.name("xqscript");
    app.require_subcommand(0, 1);  // none only with --version; said below in the tool's words
    app.fallthrough();             // global options after the subcommand too
    app.option_defaults()->always_capture_default();
    GlobalOptions& opts = Options();
    bool version = false;
    app.add_flag("--version", version, "Print the versions of the tool and the library, and the root in use");
    app.add_option("--root", opts.root, "Installation root (overrides XQ_ROOT)")->check(CLI::ExistingDirectory);
    app.add_flag("-q,--quiet", opts.quiet, "Print errors only");
    app.add_flag("--no-progress", opts.noProgress, "Never draw a progress bar");
    app.add_flag("--trace", opts.trace, "Show the library's trace lines on standard error");
    app.add_flag("--strict", opts.strict,
                 "Treat unknown commands, enumerated texts the tables lack and bytes not valid in the declared "
                 "encoding as errors");
    app.add_option("--spool-limit", opts.spoolLimit,
                   "Most bytes stored of an input read from a pipe (K, M, G suffixes; 0: no limit)")
        ->transform(CLI::AsSizeValue(false))
        ->default_str("2G");

    int exitCode = kExitOk;
    for (AddSubcommand add : kSubcommands) add(app, exitCode);
    AddHelpExamples(app);  // after every subcommand is added

    std::string unknown = UnknownSubcommand(app, argc, argv);
    if (!unknown.empty()) {
        Error(unknown);
        return kExitError;
    }

    app.parse_complete_callback([&] {
        // The root decides every configuration file the library reads: set it before any use.
        if (!opts.root.empty()) ::setenv("XQ_ROOT", opts.root.c_str(), 1);
        if (version) {
            PrintVersion();
            throw CLI::Success();
        }
        if (app.get_subcommands().empty()) {
            Error("a subcommand is required (see xqscript --help)");
            throw CLI::RuntimeError(kExitError);
        }
        if (!PrepareInstallation(NeedsOf(app.get_subcommands().front()))) throw CLI::RuntimeError(kExitError);
    });
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int rc = app.exit(e);
        return rc == 0 ? kExitOk : kExitError;
    }
    // Work that stopped at Ctrl-C said so; the code tells it whatever the step it stopped at.
    return Interrupted() && exitCode != kExitOk ? kExitInterrupted : exitCode;
}

}  // namespace
}  // namespace xqscript

int main(int argc, char** argv) {
    using namespace xqscript;
    StandardOutput::Get().Install();
    InstallSignalHandlers();
    return StandardOutput::Get().Finish(RunTool(argc, argv));
}
