// Paths of script files from the directory and name that callers give.
#pragma once

#include <string>

namespace NSXQ_script {

// `dir` + "/" + `name` when `dir` is neither null nor empty, else `name` alone. False for a
// null name, an empty name without directory, and, below a directory, a name that is absolute
// or climbs out of it with a ".." part.
bool BuildScriptPath(const char* dir, const char* name, std::string& path);

// The current errno, for the "lasterr" of trace lines.
int ScriptLastError();

}  // namespace NSXQ_script
