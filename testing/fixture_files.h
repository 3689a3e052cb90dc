// Copies fixture files into a test's temporary installation root.
#pragma once

#include <string>

#include "temp_dir.h"

namespace xqtest {

// The library's table directory below an installation root.
extern const char* const kScriptConfDir;  // "cbb/trans/core/conf/xml/script/"

// Copies tests/data/<fixture> to <dir>/<relative>; returns the full path.
std::string CopyFixture(const TempDir& dir, const std::string& fixture, const std::string& relative);
// Copies <source conf>/<relative> (the shipped default root) to <dir>/<relative>.
std::string CopyShipped(const TempDir& dir, const std::string& relative);

}  // namespace xqtest
