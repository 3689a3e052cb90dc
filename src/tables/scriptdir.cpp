/*
 * Finds the script root directory and lists the script files of one type in a directory. The root
 * comes from the host's configuration file, with a default for each way that can fail, and is made
 * absolute and created before it is returned. The listing works in two passes: it collects the
 * regular files while the directory is open, then keeps those whose name TFileName can analyse and
 * whose type matches.
 */
#include "scriptutil/scriptdir.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

#include "safename.h"
#include "scriptutil/tfilename.h"
#include "xqplatform/hostapi.h"

namespace NSXQ_script {
namespace {

// Relative, so GetScriptRootDirectory puts it below the ORB root: "./script" becomes the root path
// followed by "script".
const char kDefaultScriptPath[] = "./script";

// Creates the directory and every missing one above it; failures show when it is used.
void MakeDirs(const std::string& path) {
    // The search starts at 1 to pass over a leading '/', which would otherwise give an empty path.
    // For "/a/b/c" the loop creates "/a" and "/a/b", and the last call creates "/a/b/c".
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1))
        ORB_OS::mkdir(path.substr(0, pos).c_str(), 0755, "UTF-8");
    ORB_OS::mkdir(path.c_str(), 0755, "UTF-8");
}

// The configured script path, or the default with the reason traced.
std::string ConfiguredScriptPath() {
    std::string cfgFile;
    if (!NSXQ_util::GetEmsCfgFile(cfgFile)) {
        XQTRACE("Can not find the ems.cfg: the host names no such file. Set script path to %s.\n", kDefaultScriptPath);
        return kDefaultScriptPath;
    }
    struct stat st;
    if (ORB_OS::stat(cfgFile.c_str(), &st, "UTF-8") != 0) {
        // Copied at once, since later library calls may change errno before it is printed.
        int err = errno;
        XQTRACE("Can not find the ems.cfg %s: %s. Set script path to %s.\n", cfgFile.c_str(), std::strerror(err),
                kDefaultScriptPath);
        return kDefaultScriptPath;
    }
    char buffer[256] = {0};
    unsigned long len = sizeof buffer;
    // A result of 0 counts as failure here, and an empty value is treated the same, so the
    // returned path has at least one character.
    if (OrbGetRegString("script_path", buffer, len, cfgFile.c_str()) == 0 || buffer[0] == '\0') {
        XQTRACE("OrbGetRegString script_path failed! Set to %s.\n", kDefaultScriptPath);
        return kDefaultScriptPath;
    }
    return buffer;
}

}  // namespace

RWCString GetScriptRootDirectory() {
    std::string path = ConfiguredScriptPath();
    NSXQ_util::ConvertPathtoUnixMode(path);
    std::string result;
    // A ':' anywhere marks a path with a drive and is taken as absolute, like a leading '/'.
    // Anything else is put below the ORB root.
    if (path.find(':') != std::string::npos || path[0] == '/') {
        result = path;
    } else {
        if (path.compare(0, 2, "./") == 0) path.erase(0, 2);
        result = NSXQ_util::GetORBRootPath() + path;
    }
    NSXQ_util::ConvertAbsolutePath(result);
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    MakeDirs(result);
    return RWCString(result);
}

// `names` is emptied first, so it is also empty after a failure. A directory without matching
// files is no error: the result is 0 with an empty list.
unsigned long GetAllFileNameInSpecialDir(unsigned int type, std::vector<RWCString>& names, const char* dir) {
    names.clear();
    DIR* handle = dir ? ORB_OS::opendir(dir, "UTF-8") : nullptr;
    if (!handle) {
        XQTRACE("Open Dir %s failed\n", dir ? dir : "(null)");
        return XQ_ERR_OPEN_DIR_FAILED;
    }
    struct dirent entry;
    struct dirent* next = nullptr;
    // The end of the directory is a successful call that sets `next` to null, so both conditions
    // are needed.
    while (ORB_OS::readdir_r(handle, &entry, &next) == 0 && next) {
        std::string path;
        if (!JoinInsideDir(dir, next->d_name, path)) continue;  // ".", "..", or no name of ours
        struct stat st;
        // An entry can vanish between being read and being examined; it is then left out.
        if (ORB_OS::stat(path.c_str(), &st, "UTF-8") != 0) continue;
        if (!S_ISREG(st.st_mode)) continue;
        names.emplace_back(next->d_name);
    }
    ORB_OS::closedir(handle);

    std::vector<RWCString> wanted;
    for (const RWCString& name : names) {
        TFileName analysed;
        // Order matters: the type has a meaning only after the name was analysed successfully.
        if (analysed.SetFileName(name.data()) && analysed.GetScriptType() == type) wanted.push_back(name);
    }
    names.swap(wanted);
    return 0;
}

}  // namespace NSXQ_script
