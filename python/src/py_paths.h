// Paths as the library's file objects take them, and the Python errors of a file that cannot
// be opened. Path arguments take what os.fspath takes (str, bytes, os.PathLike), in the bytes
// the file system sees (str through the file system encoding, surrogateescape); texts that
// the library reads take str or bytes.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <utility>

namespace xqpy {

// A path argument, as the bytes of the file system.
struct FsPath {
    std::string bytes;
};

// A text argument: str (as UTF-8) or bytes (as they are).
struct TextArg {
    std::string bytes;
};

// {directory, name}: the directory empty for a bare name, "/" for a file in the root.
std::pair<std::string, std::string> SplitPath(const std::string& path);

// A path of the file system as str, as os.fsdecode gives it.
pybind11::str PathObject(const std::string& path);

// Raises the OSError subclass that says why `path` cannot be opened for `what`
// (FileNotFoundError, IsADirectoryError, PermissionError, ...); `error` is the system's error
// number of the failed opening when the file itself is there (a failed read of its header).
[[noreturn]] void RaiseOpenError(const std::string& path, const char* what, int error = 0);
// Raises the OSError subclass of the system's error number `error` for `path`.
[[noreturn]] void RaiseOSError(const std::string& path, int error);

}  // namespace xqpy

namespace pybind11::detail {

template <>
struct type_caster<xqpy::FsPath> {
    PYBIND11_TYPE_CASTER(xqpy::FsPath, const_name("str | bytes | os.PathLike[str] | os.PathLike[bytes]"));
    // Not a path: false (TypeError); a path with a NUL byte: ValueError.
    bool load(handle src, bool convert);
};

template <>
struct type_caster<xqpy::TextArg> {
    PYBIND11_TYPE_CASTER(xqpy::TextArg, const_name("str | bytes"));
    bool load(handle src, bool convert);
};

}  // namespace pybind11::detail
