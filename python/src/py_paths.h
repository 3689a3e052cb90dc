// Paths as the library's file objects take them, and the Python errors of a file that cannot
// be opened.
#pragma once

#include <string>
#include <utility>

namespace xqpy {

// {directory, name}: the directory empty for a bare name, "/" for a file in the root.
std::pair<std::string, std::string> SplitPath(const std::string& path);

// Raises the OSError subclass that says why `path` cannot be opened for `what`
// (FileNotFoundError, IsADirectoryError, PermissionError, ...).
[[noreturn]] void RaiseOpenError(const std::string& path, const char* what);

}  // namespace xqpy
