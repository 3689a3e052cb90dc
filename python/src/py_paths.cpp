/*
 * Splits a path for the library's open calls and turns a failed open into the Python exception
 * that fits its cause.
 */
#include "py_paths.h"

#include <pybind11/pybind11.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace xqpy {

std::pair<std::string, std::string> SplitPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {"", path};
    // "/a.txt" gives {"/", "a.txt"}; a plain substr would give "", which stands for a bare name.
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

void RaiseOpenError(const std::string& path, const char* what) {
    struct stat st {};
    int error = 0;
    if (::stat(path.c_str(), &st) != 0) error = errno;
    else if (S_ISDIR(st.st_mode)) error = EISDIR;
    if (error != 0) {
        // Python picks the subclass from errno: ENOENT becomes FileNotFoundError.
        errno = error;
        PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
        throw pybind11::error_already_set();
    }
    throw pybind11::value_error(path + ": cannot be opened " + what);
}

}  // namespace xqpy
