// Where the default host finds the installation root (private to the host layer).
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace NSXQ_util {
namespace detail {

// The roots an installation keeps beside the library file `libraryFile`, most likely first:
// `libdirToRoot` (the relative path from the library directory to the root that the build
// laid out; may be empty) and then "../share/xq_scriptutil/" from the library directory and,
// when that directory sits inside a "lib..." directory (lib/<multiarch>/), the same from its
// parent. Each ends in "/"; no duplicates; empty when `libraryFile` has no directory.
std::vector<std::string> RootsBesideLibrary(const std::string& libraryFile, const std::string& libdirToRoot);

// The full path of the loaded library file; empty when the loader cannot say.
std::string LibraryFile();

// True when `root` (ending in "/") holds the library's tables directory.
bool HoldsTables(const std::string& root);

// The root the default host answers: the first of `candidates` that holds the tables, else
// the last one ("./" for none). When none holds them and `traced` is still false, one trace
// line names every place tried and `traced` becomes true (the default host keeps one flag for
// the process: its candidates do not change).
std::string ChooseRoot(const std::vector<std::string>& candidates, std::atomic<bool>& traced);

}  // namespace detail
}  // namespace NSXQ_util
