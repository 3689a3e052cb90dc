/*
 * Wraps a record the library has read as a Python command and reads its parameters by name on
 * request. Names arrive as borrowed bytes through a caster, one generic reader runs the library's
 * typed function on the record, and its failures become KeyError or TypeError. Texts are restored
 * under the script version stored beside the record. The list of parameter objects is built on
 * demand and kept in the command, while the accessors go back to the record each time.
 */
#include "py_command.h"

#include <pybind11/stl.h>

#include <cstring>

#include <type_traits>
#include <vector>

#include "module_host.h"
#include "py_values.h"

namespace xqpy {
namespace {

// A parameter name as the accessors take it: the UTF-8 of a str (or the bytes of a bytes or
// bytearray object), read in place from the argument, which outlives the call, so that no call copies it.
struct ParaName {
    // CPython keeps a zero byte after the contents of all three types, so CName can pass this
    // pointer on as a C string without copying.
    const char* text = nullptr;
    Py_ssize_t size = 0;
    std::string Text() const { return std::string(text, static_cast<size_t>(size)); }
    // The name for the library; null, which finds no parameter, for a name with a NUL inside,
    // which would otherwise find the parameter named by its part before the NUL.
    const char* CName() const { return std::memchr(text, '\0', static_cast<size_t>(size)) ? nullptr : text; }
};

}  // namespace
}  // namespace xqpy

namespace pybind11::detail {

// Stands before BindCommand because pybind11 must see the specialisation before a function taking
// a ParaName is bound; that is why the namespace is closed and opened again.
template <>
struct type_caster<xqpy::ParaName> {
    PYBIND11_TYPE_CASTER(xqpy::ParaName, const_name("str"));
    bool load(handle src, bool) {
        if (PyUnicode_Check(src.ptr())) {
            // The str caches this UTF-8 form, so the pointer lives as long as the str and a name
            // used again is not encoded again.
            value.text = PyUnicode_AsUTF8AndSize(src.ptr(), &value.size);
            if (!value.text) PyErr_Clear();  // lone surrogates: no UTF-8, as for std::string
            return value.text != nullptr;
        }
        if (PyBytes_Check(src.ptr())) {
            value.text = PyBytes_AS_STRING(src.ptr());
            value.size = PyBytes_GET_SIZE(src.ptr());
            return true;
        }
        if (PyByteArray_Check(src.ptr())) {
            value.text = PyByteArray_AS_STRING(src.ptr());
            value.size = PyByteArray_GET_SIZE(src.ptr());
            return true;
        }
        return false;
    }
};

}  // namespace pybind11::detail

namespace xqpy {

namespace {

const char* const kAccessorDoc =
    "Raises KeyError (with the parameter's name) when the command has no parameter of that name, "
    "and TypeError when it has one that the library's typed reader cannot read as asked.";

[[noreturn]] void Unreadable(const Command& c, const ParaName& name, const char* what) {
    throw py::type_error("parameter '" + name.Text() + "' of " + c.name + " (line " +
                         std::to_string(c.record.GetLineNO()) + ") cannot be read as " + what);
}

// The library's typed reader `read` on the command; KeyError or TypeError (that it cannot read
// `count` values, 0: any, as `what`) where it returns false.
template <typename T, typename Read>
T TypedRead(Command& c, const ParaName& name, const char* what, unsigned int count, Read read) {
    EnsureEnumTable();  // whole-number readers look enumerated texts up
    T out{};
    if (read(c.record, name.CName(), out)) return out;
    // Looked up only after a failure, so a successful read pays for no second search. A name with
    // a NUL inside ends here too and is reported in full by Text.
    if (!c.record.FindPara(name.CName())) throw py::key_error(name.Text());
    // A count of 3 with "texts" gives "3 texts", a count of 0 just "texts"; the joined string
    // lives until the call is over, so its c_str stays good.
    Unreadable(c, name, (count ? std::to_string(count) + " " + what : std::string(what)).c_str());
}

// The by-name readers of one value and of a value list (`count` values exactly, 0: any). Texts
// are restored by the scheme of the script's version.
template <typename T>
T ReadOne(Command& c, const ParaName& name, const char* what) {
    // The 0 only shapes the error text, which then names no count. The branch is settled at
    // compile time, so just the overload fitting T has to exist: texts need the version, numbers
    // do not.
    return TypedRead<T>(c, name, what, 0, [&](auto& r, const char* n, T& out) {
        if constexpr (std::is_same_v<T, RWCString>) return r.GetTextPara(n, out, c.version);
        else return r.GetPara(n, out);
    });
}
template <typename T>
std::vector<T> ReadList(Command& c, const ParaName& name, unsigned int count, const char* what) {
    return TypedRead<std::vector<T>>(c, name, what, count, [&](auto& r, const char* n, std::vector<T>& out) {
        if constexpr (std::is_same_v<T, RWCString>) return r.GetTextPara(n, out, count, c.version);
        else return r.GetPara(n, out, count);
    });
}

// The parameter's one value as the double its text says. The library's float reader gives the
// single-precision value of the same number (0.1 as 0.10000000149011612); exact=False asks
// for that.
double ReadNumber(Command& c, const ParaName& name, bool exact) {
    if (!exact) return ReadOne<float>(c, name, "a number");
    // This path does not pass through TypedRead, so it tells a missing parameter from an
    // unreadable one itself and loads no enumeration table.
    const NSXQ_script::MMLParaStruct* para = c.record.FindPara(name.CName());
    if (!para) throw py::key_error(name.Text());
    if (para->paraValues.size() != 1 || !para->paraValues.front().canConvert(RWDBValue::Double))
        Unreadable(c, name, "a number");
    // Reached with one convertible value only: a parameter written with two values is refused
    // above rather than cut to its first, and the size is tested before front(), which an empty
    // list does not have.
    return para->paraValues.front().asDouble();
}

py::object Parameters(Command& c) {
    if (!c.parameters) c.parameters = ParameterObjects(c.record.GetParaList(), c.version, c.names.get());
    return c.parameters;
}

}  // namespace

// Moving a Command empties its `bin` pointer, so of the values a command passes through on its way
// to Python only the last gives the record back.
Command MakeCommandValue(NSXQ_script::TScriptCmd&& record, std::string name, unsigned long version,
                         std::shared_ptr<RecordBin> bin, std::shared_ptr<NameCache> names) {
    Command c;
    c.record = std::move(record);
    c.name = std::move(name);
    c.version = version;
    c.bin = std::move(bin);
    c.names = std::move(names);
    return c;
}

py::object MakeCommand(NSXQ_script::TScriptCmd&& record, std::string name, unsigned long version) {
    return py::cast(MakeCommandValue(std::move(record), std::move(name), version));
}

void BindCommand(py::module_& m) {
    py::class_<Command>(m, "Command",
                        "One command of a script: its name, code, line and ordered parameters, with typed "
                        "accessors that read values as the library's GetPara does (escapes restored by the "
                        "script's version, enumerated texts turned into their codes).")
        .def_property_readonly(
            "name", [](const Command& c) { return TextObject(c.name); }, "str: The command name, e.g. 'cfg-board'.")
        .def_property_readonly(
            "code", [](const Command& c) { return c.record.GetCmdCode(); },
            "int: The command code the name is registered under.")
        .def_property_readonly(
            "line", [](const Command& c) { return c.record.GetLineNO(); },
            "int: The line of the command's ';' in its file (0 for an analysed text).")
        .def_property_readonly(
            "parameters", &Parameters,
            "list[Parameter]: The parameters in the order written, each a Parameter(name, values, groups).")
        .def(
            "to_dict",
            [](Command& c) {
                // Built from the record at each call and not from the list `parameters` keeps, so
                // what Python did to that list does not show here.
                py::dict d;
                d["name"] = TextObject(c.name);
                d["code"] = c.record.GetCmdCode();
                d["line"] = c.record.GetLineNO();
                d["parameters"] = ParameterDicts(c.record.GetParaList(), c.version, c.names.get());
                return d;
            },
            "The command as a dict of name, code, line and parameters (each a dict of name, values when it "
            "has any and groups when it has any): the form of one line of 'xqscript dump --jsonl'.")
        .def(
            "has", [](const Command& c, const ParaName& name) { return c.record.FindPara(name.CName()) != nullptr; },
            py::arg("name"), "True when the command has a parameter of that name.")
        .def(
            "get_int", [](Command& c, const ParaName& name) { return ReadOne<int>(c, name, "a whole number"); },
            py::arg("name"),
            (std::string("The first parameter of that name as a whole number (32-bit signed; an "
                         "enumerated text gives its code). ") +
             kAccessorDoc)
                .c_str())
        .def(
            "get_uint",
            [](Command& c, const ParaName& name) {
                // An int ends at 2147483647, so a code such as 0xFFF00000 (4293918720) has to be
                // asked for here and not through get_int.
                return ReadOne<unsigned long>(c, name, "an unsigned whole number");
            },
            py::arg("name"),
            (std::string("The parameter as an unsigned whole number (NE IDs, codes). ") + kAccessorDoc).c_str())
        .def("get_float", &ReadNumber, py::arg("name"), py::kw_only(), py::arg("exact") = true,
             (std::string("The parameter as a number: the double its text says (0.1 is 0.1). exact=False gives "
                          "the library's float reader's single-precision value instead. ") +
              kAccessorDoc)
                 .c_str())
        .def(
            "get_str",
            [](Command& c, const ParaName& name) { return TextObject(ReadOne<RWCString>(c, name, "a text").std()); },
            py::arg("name"),
            (std::string("The parameter's first value as a text, escapes restored. ") + kAccessorDoc).c_str())
        .def(
            "get_list",
            [](Command& c, const ParaName& name, unsigned int count) {
                // Filled by hand, since each text has to go through TextObject as in get_str; the
                // number lists are left to pybind11's own vector conversion.
                py::list out;
                for (const auto& t : ReadList<RWCString>(c, name, count, "texts")) out.append(TextObject(t.std()));
                return out;
            },
            py::arg("name"), py::arg("count") = 0,
            (std::string("The parameter's values as texts; `count` is the exact number required (0: any). ") +
             kAccessorDoc)
                .c_str())
        .def(
            "get_int_list",
            [](Command& c, const ParaName& name, unsigned int count) {
                // A negative count does not get this far: pybind11 refuses it for an unsigned
                // argument with a TypeError.
                return ReadList<int>(c, name, count, "whole numbers");
            },
            py::arg("name"), py::arg("count") = 0,
            (std::string("The parameter's values as whole numbers (ranges expanded); `count` as for get_list. ") +
             kAccessorDoc)
                .c_str())
        .def(
            "get_uint_list",
            [](Command& c, const ParaName& name, unsigned int count) {
                return ReadList<unsigned long>(c, name, count, "unsigned whole numbers");
            },
            py::arg("name"), py::arg("count") = 0,
            (std::string("The parameter's values as unsigned whole numbers; `count` as for get_list. ") + kAccessorDoc)
                .c_str())
        .def("__repr__", [](const Command& c) {
            return "<Command " + c.name + " code=" + std::to_string(c.record.GetCmdCode()) +
                   " line=" + std::to_string(c.record.GetLineNO()) + ">";
        });
}

}  // namespace xqpy
