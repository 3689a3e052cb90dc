// xqscript password encrypt|decrypt: the text comes from standard input, never from the
// command line, where other users could see it.
#include <CLI/CLI.hpp>

#include <iostream>
#include <iterator>
#include <scriptutil/scriptutil.h>
#include <string>

#include "tool.h"

namespace xqscript {
namespace {

int RunPassword(const std::string& direction) {
    std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::string before = text;
    if (direction == "encrypt")
        NSXQ_script::XQEncryptPasswordEx(text);
    else
        NSXQ_script::XQDecryptPasswordEx(text);
    std::cout << text << "\n";
    // Unchanged means the scheme could not be applied (no key and no block settings).
    if (text == before && !text.empty()) {
        Error("the text is unchanged: no usable key or block settings (see AESKeyFile in conf/usercfg.ini)");
        return kExitFindings;
    }
    return kExitOk;
}

}  // namespace

void AddPasswordCommand(CLI::App& app, int& exitCode) {
    auto direction = std::make_shared<std::string>();
    CLI::App* sub = app.add_subcommand("password", "Encrypt or decrypt a password read from standard input");
    sub->add_option("direction", *direction, "encrypt or decrypt")->required()->check(
        CLI::IsMember({"encrypt", "decrypt"}));
    sub->callback([direction, &exitCode] { exitCode = RunPassword(*direction); });
}

}  // namespace xqscript
