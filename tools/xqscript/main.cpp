// xqscript: check, inspect and repair MML configuration scripts from the command line.
#include <CLI/CLI.hpp>

#include <scriptutil/scriptutil.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue.h"
#include "tool.h"

namespace xqscript {

GlobalOptions& Options() {
    static GlobalOptions s_options;
    return s_options;
}

void Info(const std::string& line) {
    if (!Options().quiet) std::cerr << line << "\n";
}

void Error(const std::string& line) { std::cerr << "xqscript: " << line << "\n"; }

namespace {

// An installed tool finds the default root beside itself (<prefix>/share/xq_scriptutil), so
// an installation works wherever it was put.
void UseRootBesideTheTool() {
    const char* set = std::getenv("XQ_ROOT");
    if (set && *set) return;
    char exe[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return;
    std::string path(exe, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return;
    std::string root = path.substr(0, slash) + "/../share/xq_scriptutil/";
    struct stat st {};
    if (::stat((root + "conf").c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ::setenv("XQ_ROOT", root.c_str(), 1);
}

}  // namespace

// The library's trace lines are for the server's log; the tool shows them only with --trace.
class ToolHost : public NSXQ_util::XQHostWrapper {
public:
    ToolHost() : XQHostWrapper(NSXQ_util::DefaultHost()) {}
    void Trace(const std::string& line) override {
        if (Options().trace) Target()->Trace(line);
    }
    void Debug(int level, const std::string& text) override {
        if (Options().trace) Target()->Debug(level, text);
    }
};

}  // namespace xqscript

int main(int argc, char** argv) {
    using namespace xqscript;
    static ToolHost s_host;
    NSXQ_util::SetHost(&s_host);
    CLI::App app{"Check, inspect and repair MML configuration scripts."};
    app.name("xqscript");
    app.set_version_flag("--version", std::string("xqscript ") + XQSCRIPT_VERSION);
    app.require_subcommand(1);
    app.option_defaults()->always_capture_default();
    GlobalOptions& opts = Options();
    app.add_option("--root", opts.root, "Installation root (overrides XQ_ROOT)")->check(CLI::ExistingDirectory);
    app.add_flag("-q,--quiet", opts.quiet, "Print errors only");
    app.add_flag("--no-progress", opts.noProgress, "Never draw a progress bar");
    app.add_flag("--trace", opts.trace, "Show the library's trace lines on standard error");
    app.add_flag("--strict", opts.strict, "Treat commands missing from the catalogue as errors");

    int exitCode = kExitOk;
    AddCheckCommand(app, exitCode);
    AddDumpCommand(app, exitCode);
    AddConvertCommands(app, exitCode);
    AddBuildCommand(app, exitCode);
    AddDiffCommand(app, exitCode);
    AddEnumCommand(app, exitCode);
    AddNameCommand(app, exitCode);
    AddPasswordCommand(app, exitCode);
    AddHelpExamples(app);

    app.parse_complete_callback([&opts] {
        // The root decides every configuration file the library reads: set it before any use.
        if (!opts.root.empty())
            ::setenv("XQ_ROOT", opts.root.c_str(), 1);
        else
            UseRootBesideTheTool();
        LoadCatalogue();
    });
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int rc = app.exit(e);
        return rc == 0 ? kExitOk : kExitError;
    }
    return exitCode;
}
