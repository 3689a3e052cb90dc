/*
 * Finds the installation root by looking around the loaded library's own location. LibraryFile()
 * gives that location, RootsBesideLibrary() turns it into candidates, and
 * GetDefaultRootCandidates() adds the built-in default. ChooseRoot() then takes the first one that
 * holds the tables directory. Directories are joined as plain text, so each must end in "/".
 */
#include "rootpath.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>

#include "xqplatform/xqconfig.h"
#include "xqplatform/xqtrace.h"

#ifndef XQ_DEFAULT_ROOT
#define XQ_DEFAULT_ROOT "/usr/local/share/xq_scriptutil/"
#endif
#ifndef XQ_LIBDIR_TO_ROOT
#define XQ_LIBDIR_TO_ROOT ""
#endif

namespace NSXQ_util {

const char* const kRootTablesDir = "cbb/trans/core/conf/xml/script/";

namespace detail {
namespace {

const char kShareBesideLibDir[] = "../share/xq_scriptutil/";

// Starts the search before the closing slash: "/usr/lib/" gives "/usr/", "lib/" gives an empty
// string, and "/" stays "/".
std::string Parent(const std::string& dir) {
    size_t slash = dir.find_last_of('/', dir.size() > 1 ? dir.size() - 2 : 0);
    if (slash == std::string::npos) return std::string();
    return dir.substr(0, slash + 1);
}

// "a/b/../c/" and "a/./c/" become "a/c/": the trace and `info` show plain places.
std::string Normal(const std::string& path) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at < path.size()) {
        size_t slash = path.find('/', at);
        std::string part = path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        at = slash == std::string::npos ? path.size() : slash + 1;
        if (part.empty() || part == ".") continue;
        // With nothing before it to cancel, ".." is kept, so "../x" stays "../x/".
        if (part == ".." && !parts.empty() && parts.back() != "..") parts.pop_back();
        else parts.push_back(part);
    }
    std::string out = !path.empty() && path[0] == '/' ? "/" : "";
    for (const auto& part : parts) out += part + "/";
    return out.empty() ? "./" : out;
}

void AddOnce(std::vector<std::string>& list, const std::string& path) {
    if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
}

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

}  // namespace

// For "/usr/lib/x86_64-linux-gnu/libx.so" and an empty `libdirToRoot` this gives
// "/usr/lib/share/xq_scriptutil/" and then "/usr/share/xq_scriptutil/".
std::vector<std::string> RootsBesideLibrary(const std::string& libraryFile, const std::string& libdirToRoot) {
    std::vector<std::string> roots;
    size_t slash = libraryFile.rfind('/');
    if (slash == std::string::npos) return roots;
    const std::string libDir = libraryFile.substr(0, slash + 1);
    // An absolute path stands by itself; a relative one is taken from the library directory.
    if (!libdirToRoot.empty())
        AddOnce(roots, Normal(libdirToRoot[0] == '/' ? WithSlash(libdirToRoot) : libDir + WithSlash(libdirToRoot)));
    AddOnce(roots, Normal(libDir + kShareBesideLibDir));
    // lib/<multiarch>/: the share directory sits beside "lib", one level further up.
    const std::string parent = Parent(Normal(libDir));
    const std::string dirName = Normal(libDir).substr(parent.size());
    // Only the parent's last part is compared, so "lib/" and "lib64/" match, while "/opt/lib/" has
    // the parent part "opt/" and adds nothing.
    const std::string parentName = parent.empty() ? std::string() : parent.substr(Parent(parent).size());
    if (!dirName.empty() && parentName.compare(0, 3, "lib") == 0) AddOnce(roots, Normal(parent + kShareBesideLibDir));
    return roots;
}

std::string LibraryFile() {
    Dl_info info{};
    // Looks up the address of this very function, which yields whichever library or program it was
    // linked into.
    if (::dladdr(reinterpret_cast<void*>(&LibraryFile), &info) == 0 || !info.dli_fname) return std::string();
    std::string file = info.dli_fname;
    if (!file.empty() && file[0] != '/') ConvertAbsolutePath(file);
    return file;
}

bool HoldsTables(const std::string& root) {
    struct stat st {};
    return ::stat((root + kRootTablesDir).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ChooseRoot(const std::vector<std::string>& candidates, std::atomic<bool>& traced) {
    for (const auto& root : candidates)
        if (HoldsTables(root)) return root;
    // The exchange lets only one of several threads arriving together write the trace.
    if (!traced.exchange(true)) {
        std::string tried;
        for (const auto& root : candidates) tried += (tried.empty() ? "" : ", ") + root;
        XQTraceAt(__FILE__, __LINE__, "No installation root holds %s; tried %s; using %s", kRootTablesDir,
                  tried.c_str(), candidates.empty() ? "./" : candidates.back().c_str());
    }
    return candidates.empty() ? std::string("./") : candidates.back();
}

}  // namespace detail

std::vector<std::string> GetDefaultRootCandidates() {
    // The library file does not move while it is loaded: the list is made once.
    static const std::vector<std::string> s_roots = [] {
        std::vector<std::string> roots = detail::RootsBesideLibrary(detail::LibraryFile(), XQ_LIBDIR_TO_ROOT);
        // Added last, which makes it the fallback of ChooseRoot(), unless the same path is already
        // in the list and keeps its earlier place.
        detail::AddOnce(roots, detail::WithSlash(XQ_DEFAULT_ROOT));
        return roots;
    }();
    return s_roots;
}

}  // namespace NSXQ_util
