// The command catalogue: the command names and codes the tool registers with the library.
//
// With a catalogue file ("name = code" lines) in the installation, its names are registered
// and any other command is unknown. Every command name met while parsing that has no code yet
// is registered under a code of a reserved range, so that every command the parser accepts is
// read; without a catalogue nothing counts as unknown.
#pragma once

#include <cstddef>
#include <scriptutil/scriptutil.h>

#include <string>
#include <vector>

#include "script_source.h"

namespace xqscript {

// Relative to the installation root.
extern const char* const kCatalogueFile;

// The code of a command name; a name without one is registered under the next code of the
// reserved range first, as the reader does with the names it meets (CodeOfCommandName).
unsigned long CodeOfName(const std::string& name);
// Registers the catalogue, or the on-the-fly registration when there is none. Idempotent.
void LoadCatalogue();
// True when a catalogue file was loaded.
bool HaveCatalogue();
// The number of command names the loaded catalogue holds (0 without one).
size_t CatalogueSize();
// The catalogue's names, sorted (empty without a catalogue).
std::vector<std::string> CatalogueNames();
// True when `name` is a catalogue name (always true without a catalogue).
bool IsKnownCommand(const std::string& name);

// A command read under `name` at `place` that is missing from the catalogue becomes a finding
// (a warning; an error with --strict) in `out`; false when it is known.
bool NoteUnknownCommand(const std::string& name, const NSXQ_script::TSourcePlace& place, std::vector<Finding>& out);

}  // namespace xqscript
