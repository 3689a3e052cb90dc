// xqscript lsp: the language server for editors, on standard input and output.
#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <scriptutil/scriptutil.h>

#include "lsp/server.h"
#include "tool.h"

namespace xqscript {
namespace {

int RunLsp() {
    // Standard output carries the protocol alone: the library and the parser print to what
    // stands at descriptor 1, which from here on is nothing.
    std::cout.flush();
    std::fflush(stdout);
    const int protocol = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (protocol < 0 || null < 0 || ::dup2(null, STDOUT_FILENO) < 0) {
        Error("lsp: cannot set standard output aside");
        return kExitError;
    }
    ::close(null);
    ::fcntl(protocol, F_SETFD, FD_CLOEXEC);
    std::signal(SIGPIPE, SIG_IGN);  // a client that goes away ends the server at its next write
    Options().noProgress = true;
    // Enumerated texts are checked and offered from the installed tables when they load.
    NSXQ_script::XQScriptEnumMgr::Loader tables;
    const int rc = lsp::Serve(STDIN_FILENO, protocol);
    ::close(protocol);
    return rc;
}

}  // namespace

void AddLspCommand(CLI::App& app, int& exitCode) {
    CLI::App* sub = app.add_subcommand("lsp", "Serve editors: the language server on standard input and output");
    sub->callback([&exitCode] { exitCode = RunLsp(); });
}

}  // namespace xqscript
