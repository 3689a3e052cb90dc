// What the fuzz targets share: a host that keeps traces and debug output off the terminal
// (a fuzzer runs millions of inputs), and an installation root in a fresh temporary directory
// into which a target writes the configuration file it wants the library to load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace xqfuzz {

// Installs the quiet host (once) and returns the installation root, which ends in "/".
const std::string& Root();

// Writes `size` bytes to Root() + relative, creating the directories; false when it could not.
bool WriteRootFile(const std::string& relative, const uint8_t* data, size_t size);

// Where the script configuration files live below the root.
extern const char* const kScriptConfDir;  // "cbb/trans/core/conf/xml/script/"

}  // namespace xqfuzz
