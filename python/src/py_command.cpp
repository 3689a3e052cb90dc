#include "py_command.h"

#include <pybind11/stl.h>

#include <optional>
#include <type_traits>
#include <vector>

#include "module_host.h"
#include "py_values.h"

namespace xqpy {

namespace {

const char* const kAccessorDoc =
    "Raises KeyError (with the parameter's name) when the command has no parameter of that name, "
    "and TypeError when it has one that the library's typed reader cannot read as asked.";

[[noreturn]] void Unreadable(const Command& c, const std::string& name, const char* what) {
    throw py::type_error("parameter '" + name + "' of " + c.name + " (line " + std::to_string(c.record.GetLineNO()) +
                         ") cannot be read as " + what);
}

// Texts are restored by the scheme of the script's version, which the library's text readers
// take from the task; whole numbers and fractions need no version.
template <typename T>
constexpr bool kRestoresTexts = std::is_same_v<T, RWCString> || std::is_same_v<T, std::vector<RWCString>>;

// The library's typed reader `read` on the command; KeyError or TypeError (that it cannot read
// `count` values, 0: any, as `what`) where it returns false.
template <typename T, typename Read>
T TypedRead(Command& c, const std::string& name, const char* what, unsigned int count, Read read) {
    EnsureEnumTable();  // whole-number readers look enumerated texts up
    std::optional<VersionScope> scope;
    if constexpr (kRestoresTexts<T>) scope.emplace(c.version);
    T out{};
    if (read(c.record, name.c_str(), out)) return out;
    NSXQ_script::MMLParaStruct para;
    if (!c.record.GetPara(name.c_str(), para)) throw py::key_error(name);
    Unreadable(c, name, (count ? std::to_string(count) + " " + what : std::string(what)).c_str());
}

// The by-name readers of one value and of a value list (`count` values exactly, 0: any).
template <typename T>
T ReadOne(Command& c, const std::string& name, const char* what) {
    return TypedRead<T>(c, name, what, 0, [](auto& r, const char* n, T& out) { return r.GetPara(n, out); });
}
template <typename T>
std::vector<T> ReadList(Command& c, const std::string& name, unsigned int count, const char* what) {
    return TypedRead<std::vector<T>>(c, name, what, count, [count](auto& r, const char* n, std::vector<T>& out) {
        return r.GetPara(n, out, count);
    });
}

// The parameter's one value as the double its text says. The library's float reader gives the
// single-precision value of the same number (0.1 as 0.10000000149011612); exact=False asks
// for that.
double ReadNumber(Command& c, const std::string& name, bool exact) {
    if (!exact) return ReadOne<float>(c, name, "a number");
    NSXQ_script::MMLParaStruct para;
    if (!c.record.GetPara(name.c_str(), para)) throw py::key_error(name);
    if (para.paraValues.size() != 1 || !para.paraValues.front().canConvert(RWDBValue::Double))
        Unreadable(c, name, "a number");
    return para.paraValues.front().asDouble();
}

py::object Parameters(Command& c) {
    if (!c.parameters) c.parameters = ParameterObjects(c.record.GetParaList(), c.version);
    return c.parameters;
}

}  // namespace

Command MakeCommandValue(NSXQ_script::TScriptCmd&& record, std::string name, unsigned long version,
                         std::shared_ptr<RecordBin> bin) {
    Command c;
    c.record = std::move(record);
    c.name = std::move(name);
    c.version = version;
    c.bin = std::move(bin);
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
                py::dict d;
                d["name"] = TextObject(c.name);
                d["code"] = c.record.GetCmdCode();
                d["line"] = c.record.GetLineNO();
                d["parameters"] = ParameterDicts(c.record.GetParaList(), c.version);
                return d;
            },
            "The command as a dict of name, code, line and parameters (each a dict of name, values when it "
            "has any and groups when it has any): the form of one line of 'xqscript dump --jsonl'.")
        .def(
            "has",
            [](Command& c, const std::string& name) {
                NSXQ_script::MMLParaStruct para;
                return c.record.GetPara(name.c_str(), para);
            },
            py::arg("name"), "True when the command has a parameter of that name.")
        .def(
            "get_int", [](Command& c, const std::string& name) { return ReadOne<int>(c, name, "a whole number"); },
            py::arg("name"),
            (std::string("The first parameter of that name as a whole number (32-bit signed; an "
                         "enumerated text gives its code). ") +
             kAccessorDoc)
                .c_str())
        .def(
            "get_uint",
            [](Command& c, const std::string& name) {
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
            [](Command& c, const std::string& name) { return TextObject(ReadOne<RWCString>(c, name, "a text").std()); },
            py::arg("name"),
            (std::string("The parameter's first value as a text, escapes restored. ") + kAccessorDoc).c_str())
        .def(
            "get_list",
            [](Command& c, const std::string& name, unsigned int count) {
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
            [](Command& c, const std::string& name, unsigned int count) {
                return ReadList<int>(c, name, count, "whole numbers");
            },
            py::arg("name"), py::arg("count") = 0,
            (std::string("The parameter's values as whole numbers (ranges expanded); `count` as for get_list. ") +
             kAccessorDoc)
                .c_str())
        .def(
            "get_uint_list",
            [](Command& c, const std::string& name, unsigned int count) {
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
