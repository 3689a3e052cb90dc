// xqscript lsp: the language server for editors, on standard input and output.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <scriptutil/scriptutil.h>

#include "lsp/server.h"
#include "tool.h"

namespace xqscript {
namespace {

int RunLsp() {
    // Standard output carries the protocol alone. Nothing else reaches it: the library's
    // messages go to the tool's host (its trace), and the server writes no other output.
    // SIGPIPE is ignored for every subcommand, so a client that goes away ends the server at
    // its next write.
    Options().noProgress = true;
    // Enumerated texts are checked and offered from the installed tables when they load.
    NSXQ_script::XQScriptEnumMgr::Loader tables;
    return lsp::Serve(STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace

void AddLspCommand(CLI::App& app, int& exitCode) {
    CLI::App* sub = app.add_subcommand("lsp", "Serve editors: the language server on standard input and output");
    sub->callback([&exitCode] { exitCode = RunLsp(); });
}

}  // namespace xqscript
