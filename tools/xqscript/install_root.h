// The installation the tool works with: where its root came from, and whether the catalogue
// and the tables a subcommand needs are there.
#pragma once

#include <string>

namespace xqscript {

// What a subcommand needs of the installation.
enum : unsigned {
    kNeedsCatalogue = 1,  // the command catalogue (commands are read and named)
    kNeedsTables = 2,     // the enumeration table (lookups, switches, file-name suffixes)
};

// True when the user named the root (--root or XQ_ROOT), so that a missing part is an error.
bool RootAsked();
// Where the root in use comes from: "--root", "XQ_ROOT", "beside the library", "built-in
// default" (with ", no tables there" when the tables directory is missing), or "host".
std::string RootOrigin();
// True when `relative` names a regular file below the root.
bool RootHolds(const std::string& relative);

// Loads what `needs` asks for. A missing part is an error (false, said on standard error) when
// the root was asked for, or for the catalogue with --strict (which could not work without
// it); a warning otherwise.
bool PrepareInstallation(unsigned needs);

}  // namespace xqscript
