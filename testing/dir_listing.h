// Directory listings for tests (header only, so that the tool's tests can use them too).
#pragma once

#include <dirent.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace xqtest {

// The names in `dir` other than "." and "..", in the order the directory gives them (as a listing
// by the library meets them); empty when `dir` cannot be opened.
inline std::vector<std::string> DirectoryOrder(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (const struct dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
    return names;
}

// The names in `dir` sorted, for comparing with a list; throws when `dir` cannot be read.
inline std::vector<std::string> SortedNames(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace xqtest
