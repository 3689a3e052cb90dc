// The examples --help shows: those of the manual pages, which the build extracts.
#include <CLI/CLI.hpp>

#include <string>

#include "tool.h"

namespace xqscript {
namespace {

struct HelpExamples {
    const char* subcommand;  // "" for the tool itself
    const char* examples;
};

const HelpExamples kHelpExamples[] = {
#include "help_examples.inc"
};

void SetFooter(CLI::App& app, const std::string& subcommand) {
    for (const auto& entry : kHelpExamples)
        if (subcommand == entry.subcommand) app.footer(std::string("\nExamples:\n") + entry.examples);
}

}  // namespace

void AddHelpExamples(CLI::App& app) {
    SetFooter(app, "");
    for (CLI::App* sub : app.get_subcommands({})) SetFooter(*sub, sub->get_name());
}

}  // namespace xqscript
