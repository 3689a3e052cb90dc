/*
 * Tells where the installation root came from and checks that the parts a subcommand needs are
 * below it. PrepareInstallation loads the catalogue and looks for the enumeration table; Missing
 * decides whether an absent part stops the tool or just warns, depending on RootAsked. The root
 * itself comes from the library, so it has to be settled before these functions are called.
 */
#include "install_root.h"

#include <scriptutil/scriptutil.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue.h"
#include "tool.h"

namespace xqscript {

namespace {

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ": REASON" when the file at `path` cannot be read, empty when it can.
std::string Unreadable(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string(": ") + std::strerror(errno);
    ::close(fd);
    // Opening a directory for reading succeeds, so that case needs its own test.
    return IsDirectory(path) ? ": is a directory" : "";
}

// What named the root, when the user did.
const char* AskedBy() { return Options().root.empty() ? "XQ_ROOT" : "--root"; }

// A part of the installation is missing: an error when the user chose the root (or `fatal`),
// else a warning. False for an error.
bool Missing(const std::string& what, bool fatal) {
    // With `fatal` but no root named by the user, the message leaves out the part that says who
    // named it.
    if (RootAsked() || fatal) {
        Error(what +
              (RootAsked() ? std::string(" (") + AskedBy() + " names " + NSXQ_util::GetORBRootPath() + ")" : ""));
        return false;
    }
    Warning(what);
    return true;
}

}  // namespace

bool RootAsked() {
    const char* env = std::getenv("XQ_ROOT");
    // An XQ_ROOT that is set but empty counts as not set.
    return !Options().root.empty() || (env && *env);
}

std::string RootOrigin() {
    if (RootAsked()) return AskedBy();
    const std::string root = NSXQ_util::GetORBRootPath();
    const std::vector<std::string> places = NSXQ_util::GetDefaultRootCandidates();
    const bool tables = IsDirectory(root + NSXQ_util::kRootTablesDir);
    // The last candidate is the built-in default, so the loop stops one short of it; a root that
    // matches no candidate was set by the host.
    for (size_t i = 0; i + 1 < places.size(); ++i)
        if (places[i] == root) return "beside the library";
    if (root == places.back()) return tables ? "built-in default" : "built-in default, no tables there";
    return "host";
}

bool RootHolds(const std::string& relative) {
    struct stat st {};
    // The two parts are joined as they are, with no separator added, and a symbolic link to a
    // regular file counts.
    return ::stat((NSXQ_util::GetORBRootPath() + relative).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PrepareInstallation(unsigned needs) {
    // A subcommand that needs nothing runs even when the named root does not exist.
    if (needs == 0) return true;
    const std::string root = NSXQ_util::GetORBRootPath();
    if (RootAsked() && !IsDirectory(root)) {
        Error("the root " + root + " is not a directory (" + AskedBy() + ")");
        return false;
    }
    if (needs & kNeedsCatalogue) {
        LoadCatalogue();
        // Missing returns true after a warning, and the checks then go on to the tables.
        if (!HaveCatalogue() &&
            !Missing(std::string("no command catalogue ") + root + kCatalogueFile + Unreadable(root + kCatalogueFile) +
                         (Options().strict ? "; --strict cannot tell unknown commands without it"
                          : RootAsked()    ? ""  // refused: nothing is accepted
                                           : "; every command name is accepted"),
                     Options().strict))
            return false;
    }
    if ((needs & kNeedsTables) && !RootHolds(NSXQ_script::XQScriptEnumMgr::kDefaultEnumFile) &&
        !Missing(std::string("no enumeration table ") + root + NSXQ_script::XQScriptEnumMgr::kDefaultEnumFile +
                     Unreadable(root + NSXQ_script::XQScriptEnumMgr::kDefaultEnumFile),
                 false))
        return false;
    return true;
}

}  // namespace xqscript
