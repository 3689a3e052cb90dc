// The Python module xq_scriptutil: the library's script reading and writing and its services.
#include <pybind11/pybind11.h>

#include <string>

#include "module_host.h"
#include "py_command.h"
#include "py_values.h"

namespace xqpy {
// These three binders have no header of their own, so the signatures here must match the
// definitions in the binding sources.
void BindReader(py::module_& m);
void BindWriter(py::module_& m);
void BindServices(py::module_& m);
}  // namespace xqpy

PYBIND11_MODULE(_xq_scriptutil, m) {
    m.doc() =
        "Reading and writing MML configuration scripts through libxq_scriptutil: open() and create() "
        "for script files, analyse() for one command text, command names, enumerations, script file "
        "names, check codes and passwords.";
    m.attr("__version__") = XQ_PY_VERSION;
    // Types and functions are made under the package's name, where callers import them from,
    // so that signatures and help() name xq_scriptutil.Command rather than the compiled part.
    m.attr("__module__") = "xq_scriptutil";
    xqpy::InstallHost();
    xqpy::BindParameterType(m);
    xqpy::BindCommand(m);
    xqpy::BindReader(m);
    xqpy::BindWriter(m);
    xqpy::BindServices(m);
    pybind11::delattr(m, "__module__");
}
