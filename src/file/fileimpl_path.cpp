// Paths of script files.
#include "fileimpl_path.h"

#include <cerrno>
#include <cstring>

#include "xqplatform/hostapi.h"

namespace NSXQ_script {

namespace {

// True when some "/"-separated part of `name` is "..".
bool ClimbsOut(const std::string& name) {
    size_t start = 0;
    // Whole parts are compared: "a/../b" climbs out, "a..b" does not. `<=` lets the part after a
    // final slash be checked too.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

bool BuildScriptPath(const char* dir, const char* name, std::string& path) {
    if (!name) return false;
    // Without a directory the name is taken as it stands, absolute or with ".." parts; those are
    // refused only below a directory.
    if (!dir || !*dir) {
        if (!*name) return false;
        path = name;
        return true;
    }
    std::string plain(name);
    if (!plain.empty() && (plain[0] == '/' || ClimbsOut(plain))) {
        XQTRACE("Script file name refused, it leaves its directory!dir:%s, filename:%s\n", dir, name);
        return false;
    }
    path = std::string(dir) + "/" + plain;
    return true;
}

// Call it right after the failure, as later library calls may change errno.
int ScriptLastError() { return errno; }

}  // namespace NSXQ_script
