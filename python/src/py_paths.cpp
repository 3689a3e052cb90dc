/*
 * Carries paths and texts from Python into byte strings and turns failed file operations into
 * Python exceptions. The casters copy the bytes out of the Python object, so a loaded value does
 * not depend on it afterwards. Paths go back to Python through the file system encoding, and the
 * OSErrors raised here carry that form as their filename.
 */
#include "py_paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace xqpy {

// "a/b/c" gives {"a/b", "c"}, "/c" gives {"/", "c"}, and a trailing slash leaves the name empty.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {"", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

pybind11::str PathObject(const std::string& path) {
    PyObject* s = PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<Py_ssize_t>(path.size()));
    if (!s) throw pybind11::error_already_set();
    return pybind11::reinterpret_steal<pybind11::str>(s);
}

void RaiseOSError(const std::string& path, int error) {
    errno = error;
    PyObject* name = PathObject(path).release().ptr();
    PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, name);
    Py_DECREF(name);
    throw pybind11::error_already_set();
}

void RaiseOpenError(const std::string& path, const char* what, int error) {
    // Asks the file system again, as the caller's number may be 0: a failing stat gives its own
    // reason, a directory EISDIR, and otherwise the passed number stands; if that is 0, a
    // ValueError is raised.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) error = errno;
    else if (S_ISDIR(st.st_mode)) error = EISDIR;
    if (error != 0) RaiseOSError(path, error);
    throw pybind11::value_error(path + ": cannot be opened " + what);
}

}  // namespace xqpy

namespace pybind11::detail {

bool type_caster<xqpy::FsPath>::load(handle src, bool) {
    PyObject* path = PyOS_FSPath(src.ptr());
    if (!path) {
        PyErr_Clear();
        return false;
    }
    PyObject* bytes = nullptr;
    const int ok = PyUnicode_FSConverter(path, &bytes);
    Py_DECREF(path);
    if (!ok) throw error_already_set();  // a NUL byte, or a text the file system cannot take
    value.bytes.assign(PyBytes_AS_STRING(bytes), static_cast<size_t>(PyBytes_GET_SIZE(bytes)));
    Py_DECREF(bytes);
    return true;
}

bool type_caster<xqpy::TextArg>::load(handle src, bool) {
    if (PyBytes_Check(src.ptr())) {
        value.bytes.assign(PyBytes_AS_STRING(src.ptr()), static_cast<size_t>(PyBytes_GET_SIZE(src.ptr())));
        return true;
    }
    if (!PyUnicode_Check(src.ptr())) return false;
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(src.ptr(), &size);
    if (!utf8) throw error_already_set();  // lone surrogates
    value.bytes.assign(utf8, static_cast<size_t>(size));
    return true;
}

}  // namespace pybind11::detail
