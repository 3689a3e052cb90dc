// Parameter lists between the library's records and Python values.
//
// Read: a parameter is a `Parameter` (a collections.namedtuple of name, values, groups); whole
// numbers become int, fractions float (the double of the number's text), texts str restored
// from their escapes by the scheme of the script's version. Write: plain values, lists of them and dicts (one
// object group each) become parameters through the library's writers (AddPara,
// AddObjectPara), which escape, quote and convert enumerated codes.
#pragma once

#include <pybind11/pybind11.h>

#include <scriptutil/scriptutil.h>

#include <string>

#include "name_cache.h"
#include "py_types.h"

namespace xqpy {

namespace py = pybind11;

// Creates the Parameter type and adds it to the module.
void BindParameterType(py::module_& m);

// A text of the library (UTF-8, or raw bytes of a text no encoding took) as str; bytes that are
// no UTF-8 become lone surrogates, so nothing is ever refused.
py::str TextObject(const std::string& text);

// The parameters as a list of Parameter; names through `names` (may be null).
py::list ParameterObjects(const NSXQ_script::MMLParaList& list, unsigned long version, NameCache* names = nullptr);
// The parameters as a list of dicts {"name", "values" (when any), "groups" (when any)}, the
// form of the tool's JSON dump.
py::list ParameterDicts(const NSXQ_script::MMLParaList& list, unsigned long version, NameCache* names = nullptr);

// The parameters argument of write(): any object, looked at by AddParameters.
struct ParamsTag {
    static constexpr auto name =
        pybind11::detail::const_name("Mapping[str, ParamValue] | Iterable[tuple[str, ParamValue]]");
};
using ParamsArg = Typed<ParamsTag>;

// Adds `params` (a mapping of names to values, or an iterable of (name, value) pairs) to the
// record. A value is an int, float or str, a list of them, a dict (one object group) or a list
// of dicts (several groups); names are str. Values and names pass the library's value rule
// (scriptutil/scriptvalue.h) for a file of `target`. Raises TypeError or ValueError naming the
// parameter the library refused or that has no written form (with the rule's reason), and
// ValueError for groups nested deeper than the parser reads (NSXQ_script::kMaxNestingDepth), a
// mapping that contains itself among them.
void AddParameters(NSXQ_script::TScriptCmdRef record, py::handle params, const NSXQ_script::TScriptTextTarget& target);

}  // namespace xqpy
