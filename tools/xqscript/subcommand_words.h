// Naming a subcommand that does not exist: said before parsing, with the closest names.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace xqscript {

// The names of `candidates` closest to `word`: those it begins, and those within two edits
// (the nearest first); at most three.
std::vector<std::string> ClosestNames(const std::string& word, const std::vector<std::string>& candidates);

// The message for the first word of the command line that stands where a subcommand of `app`
// (or of its chosen subcommand, for nested ones) belongs but names none; empty when every such
// word names one. Options are passed over, and so is the value of a global option that takes one.
std::string UnknownSubcommand(CLI::App& app, int argc, char** argv);

}  // namespace xqscript
