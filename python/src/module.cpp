// The Python module xq_scriptutil: the library's script reading and writing and its services.
#include <pybind11/pybind11.h>

#include <string>

#include "module_host.h"
#include "py_command.h"
#include "py_values.h"

namespace xqpy {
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
    xqpy::InstallHost();
    xqpy::BindParameterType(m);
    xqpy::BindCommand(m);
    xqpy::BindReader(m);
    xqpy::BindWriter(m);
    xqpy::BindServices(m);
}
