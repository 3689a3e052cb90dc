// xqscript enum s2c|c2s CMD PARAM VALUE: lookups in the installed enumeration tables.
#include <CLI/CLI.hpp>

#include <iostream>
#include <scriptutil/scriptutil.h>
#include <string>

#include "catalogue.h"
#include "tool.h"

namespace xqscript {
namespace {

// Looks up one enumerated value of a command's parameter, from text to code or from code to text.
// RunEnum loads the tables, resolves the command to its numeric code and then branches on the
// direction. The converted value alone goes to standard output; a lookup without a match ends with
// kExitFindings, while a failed load, an unresolved command or a malformed number ends with
// kExitError.
struct EnumArgs {
    std::string direction, command, param, value;
};

int RunEnum(const EnumArgs& a) {
    // The installation first: a missing table or catalogue is no fault of the command given.
    NSXQ_script::XQScriptEnumMgr::Loader tables;
    if (tables.Result() != 0) {
        Error(std::string("cannot load the enumeration table ") + NSXQ_util::GetORBRootPath() +
              NSXQ_script::XQScriptEnumMgr::kDefaultEnumFile);
        return kExitError;
    }
    unsigned long cmdCode = 0;
    if (!ResolveCommandCode(a.command, cmdCode)) {
        // Without a catalogue a name cannot be judged unknown, so the message asks for the code
        // instead.
        Error(HaveCatalogue() ? "unknown command \"" + a.command + "\" (give a code, or a name of the catalogue)"
                              : "cannot look up the command name \"" + a.command + "\": no command catalogue " +
                                    NSXQ_util::GetORBRootPath() + kCatalogueFile + " (give the command code)");
        return kExitError;
    }
    // The option check admits two directions only, so whatever passes this branch is c2s.
    if (a.direction == "s2c") {
        int code = 0;
        if (!NSXQ_script::ValueS2C(code, a.value, cmdCode, a.param, 0)) {
            Error("no code for \"" + a.value + "\" of parameter " + a.param);
            return kExitFindings;
        }
        std::cout << code << "\n";
        return kExitOk;
    }
    int code = 0;
    try {
        size_t used = 0;
        // Base 0 lets the prefix choose the base: "16" and "0x10" both give 16, and "020" is read
        // as octal, also 16.
        code = std::stoi(a.value, &used, 0);
        // stoi stops quietly at the first character it cannot use: "12ab" yields 12 with used at
        // 2, not 4. The throw sends this to the same handler as text without digits or a number
        // too large for int.
        if (used != a.value.size()) throw std::invalid_argument("trailing text");
    } catch (const std::exception&) {
        Error("\"" + a.value + "\" is no number");
        return kExitError;
    }
    std::string text;
    if (!NSXQ_script::ValueC2S(text, code, cmdCode, a.param, 0)) {
        Error("no text for code " + a.value + " of parameter " + a.param);
        return kExitFindings;
    }
    std::cout << text << "\n";
    return kExitOk;
}

}  // namespace

void AddEnumCommand(CLI::App& app, int& exitCode) {
    auto args = std::make_shared<EnumArgs>();
    CLI::App* sub = app.add_subcommand("enum", "Convert an enumerated value: s2c text to code, c2s code to text");
    sub->add_option("direction", args->direction, "s2c or c2s")->required()->check(CLI::IsMember({"s2c", "c2s"}));
    sub->add_option("command", args->command, "Command code (65537, 0x10001) or catalogue name")->required();
    sub->add_option("param", args->param, "Parameter name")->required();
    sub->add_option("value", args->value, "Text (s2c) or code (c2s)")->required();
    // Captures the shared arguments by value to keep them alive until parsing; exitCode is held by
    // reference and must still exist then.
    sub->callback([args, &exitCode] { exitCode = RunEnum(*args); });
}

}  // namespace xqscript
