// A command as Python sees it: a record read from a script or analysed from a text, with the
// script version that decides how its texts are restored.
#pragma once

#include <pybind11/pybind11.h>

#include <scriptutil/scriptutil.h>

#include <string>

namespace xqpy {

namespace py = pybind11;

struct Command {
    NSXQ_script::TScriptCmd record;
    std::string name;  // as registered for the code (or as written, for analyse)
    unsigned long version = NSXQ_script::kDefaultScriptVersion;
    py::object parameters;  // built on first use
};

// A Command taking the record over, and the same as a Python object.
Command MakeCommandValue(NSXQ_script::TScriptCmd&& record, std::string name, unsigned long version);
py::object MakeCommand(NSXQ_script::TScriptCmd&& record, std::string name, unsigned long version);

void BindCommand(py::module_& m);

}  // namespace xqpy
