// The library's services beyond files: one command text, command names, enumerations, script
// file names, check codes and passwords.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <scriptutil/scriptutil.h>

#include <climits>
#include <map>
#include <optional>

#include "library_facts.h"
#include "module_host.h"
#include "py_command.h"
#include "py_paths.h"
#include "py_values.h"

namespace xqpy {

namespace {

// A command named by its code (int) or a registered name (str).
struct CommandArg {
    py::object object;
};

}  // namespace

}  // namespace xqpy

namespace pybind11::detail {

template <>
struct type_caster<xqpy::CommandArg> {
    PYBIND11_TYPE_CASTER(xqpy::CommandArg, const_name("int | str"));
    bool load(handle src, bool) {
        if (!PyLong_Check(src.ptr()) && !PyUnicode_Check(src.ptr())) return false;
        value.object = reinterpret_borrow<object>(src);
        return true;
    }
};

}  // namespace pybind11::detail

namespace xqpy {

namespace {

// A command code from a code or a registered name.
unsigned long CodeOf(const CommandArg& arg) {
    py::handle command = arg.object;
    if (py::isinstance<py::int_>(command)) {
        const unsigned long code = command.cast<unsigned long>();
        if (code > 0xFFFFFFFFul) throw py::value_error("command code beyond 32 bits");
        return code;
    }
    const std::string name = command.cast<std::string>();
    unsigned long code = 0;
    if (!NSXQ_script::CmdNameConvert::GetCorrespondCmdID(name.c_str(), code)) throw py::key_error(name);
    return code;
}

PyObject* g_parseError = nullptr;  // xq_scriptutil.ParseError; lives as long as the module

[[noreturn]] void RaiseParseError(const NSXQ_script::MMLParseError& error) {
    py::object exc = py::reinterpret_borrow<py::object>(g_parseError)(
        std::to_string(error.line) + ":" + std::to_string(error.column) + ": " + error.message);
    exc.attr("offset") = error.offset;
    exc.attr("line") = error.line;
    exc.attr("column") = error.column;
    exc.attr("reason") = error.message;
    PyErr_SetObject(g_parseError, exc.ptr());
    throw py::error_already_set();
}

Command Analyse(const std::string& text, unsigned long version) {
    EnsureCatalogue();
    const RWCString command(text);
    NSXQ_script::MMLCmdStruct parsed;
    NSXQ_script::MMLParseError error;
    int rc = 0;
    {
        py::gil_scoped_release release;
        rc = NSXQ_script::AnalyseOneCommandEx(command, parsed, error);
    }
    if (rc != 0) RaiseParseError(error);
    unsigned long code = 0;
    NSXQ_script::CmdNameConvert::GetCorrespondCmdID(parsed.cmdName.data(), code);
    return MakeCommandValue(NSXQ_script::TScriptCmd(code, std::move(parsed.paraList), 0), parsed.cmdName.std(),
                            version);
}

unsigned long VersionArgument(const std::optional<std::string>& version) {
    unsigned long v = NSXQ_script::kDefaultScriptVersion;
    if (version && !NSXQ_script::ParseScriptVersionText(*version, v))
        throw py::value_error("version must be 'a.b.c.d', not '" + *version + "'");
    return v;
}

void BindParseError(py::module_& m) {
    g_parseError = PyErr_NewExceptionWithDoc("xq_scriptutil.ParseError",
                                             "A command text the parser refused; `offset`, `line`, `column` (of the "
                                             "offending token in the text) and `reason` say where and why.",
                                             PyExc_ValueError, nullptr);
    if (!g_parseError) throw py::error_already_set();
    m.attr("ParseError") = py::reinterpret_borrow<py::object>(g_parseError);
}

void BindAnalyse(py::module_& m) {
    m.def(
        "analyse",
        [](const TextArg& text, std::optional<std::string> version) {
            return Analyse(text.bytes, VersionArgument(version));
        },
        py::arg("text"), py::kw_only(), py::arg("version") = py::none(),
        "Parses one command text (str or UTF-8 bytes) such as ':cfg-board:{neid=1,slot=2};' into a "
        "Command (line 0; code 0 when the name is not registered). `version` ('a.b.c.d') is the script "
        "version whose scheme restores its texts (default 2.1.3.2). Raises ParseError with the offset, "
        "line and column of the offending token.");
}

void BindCommandNames(py::module_& m) {
    m.def(
        "register_commands",
        [](const std::map<std::string, unsigned long>& names) {
            for (const auto& n : names) {
                if (n.first.empty()) throw py::value_error("a command name must not be empty");
                if (n.second > 0xFFFFFFFFul) throw py::value_error("command code of '" + n.first + "' beyond 32 bits");
            }
            for (const auto& n : names) NSXQ_script::CmdNameConvert::AddCmdNameIDMap(n.first.c_str(), n.second);
        },
        py::arg("names"),
        "Registers command names and codes ({'cfg-board': 0x10002, ...}) for reading and writing. A "
        "code registered before keeps its first name. Register before threads read scripts.");
    m.def("load_catalogue", &EnsureCatalogue,
          "Registers the command catalogue of the current root (done on demand by open, create and "
          "analyse); the names it holds.");
    m.def(
        "command_code",
        [](const std::string& name) -> std::optional<unsigned long> {
            EnsureCatalogue();
            unsigned long code = 0;
            if (!NSXQ_script::CmdNameConvert::GetCorrespondCmdID(name.c_str(), code)) return std::nullopt;
            return code;
        },
        py::arg("name"), "The code registered for a command name; None when there is none.");
    m.def(
        "command_name",
        [](unsigned long code) -> std::optional<std::string> {
            EnsureCatalogue();
            std::string name;
            if (!NSXQ_script::CmdNameConvert::GetCorrespondCmdName(name, code)) return std::nullopt;
            return name;
        },
        py::arg("code"), "The name registered for a command code; None when there is none.");
}

void BindEnumerations(py::module_& m) {
    m.def(
        "enum_code",
        [](const CommandArg& command, const std::string& param, const std::string& text) {
            EnsureCatalogue();
            const unsigned long cmd = CodeOf(command);
            if (!EnsureEnumTable()) throw py::value_error("the enumeration table cannot be read below " + Root());
            int code = 0;
            if (!NSXQ_script::ValueS2C(code, text, cmd, param, 0)) throw py::key_error(param + "=" + text);
            return code;
        },
        py::arg("command"), py::arg("param"), py::arg("text"),
        "The code of an enumerated text of a parameter; `command` is a code or a registered name. "
        "KeyError when the table has none.");
    m.def(
        "enum_text",
        [](const CommandArg& command, const std::string& param, int code) {
            EnsureCatalogue();
            const unsigned long cmd = CodeOf(command);
            if (!EnsureEnumTable()) throw py::value_error("the enumeration table cannot be read below " + Root());
            std::string text;
            if (!NSXQ_script::ValueC2S(text, code, cmd, param, 0))
                throw py::key_error(param + "=" + std::to_string(code));
            return TextObject(text);
        },
        py::arg("command"), py::arg("param"), py::arg("code"),
        "The enumerated text of a code of a parameter; KeyError when the table has none.");
}

void BindFileNames(py::module_& m) {
    m.def(
        "make_name",
        [](unsigned int scriptType, unsigned long neId, const std::string& neName, const std::string& nmName) {
            TFileName name;
            const bool perNe = scriptType == 1 || scriptType == 2 || scriptType == 7;
            const bool ok = perNe ? name.SetFileName(scriptType, neId, neName.c_str())
                                  : name.SetFileName(scriptType, nmName.c_str());
            if (!ok) throw py::value_error("script type " + std::to_string(scriptType) + " has no file name");
            return TextObject(name.GetFileName());
        },
        py::arg("script_type"), py::kw_only(), py::arg("ne_id") = 0, py::arg("ne_name") = "", py::arg("nm_name") = "",
        "The file name of a script of `script_type`: per NE (types 1, 2, 7) from `ne_id` and `ne_name`, "
        "otherwise from the management system's `nm_name`, in the style of the name parsed last (current "
        "style at start). ValueError for a type without a name.");
    m.def(
        "parse_name",
        [](const std::string& fileName) {
            TFileName name;
            name.SetFileName(fileName.c_str());
            py::dict out;
            out["type"] = name.GetScriptType();
            out["ne_id"] = name.GetNEId();
            out["ne_name"] = TextObject(name.GetNEName());
            out["nm_name"] = TextObject(name.GetNMName());
            return out;
        },
        py::arg("name"),
        "Takes a script file name apart: a dict of type (8, the general script, for a name of no other "
        "type), ne_id, ne_name (with any encoding suffix, as built) and nm_name. As in the library, the "
        "name's style (old 'NetCfg_', '0x' NE IDs, or current) becomes the style of names made next.");
}

void BindCheckCodes(py::module_& m) {
    m.def(
        "verify",
        [](const FsPath& path) {
            std::string state, reason;
            {
                py::gil_scoped_release release;
                state = CheckCodeState(path.bytes, &reason);
            }
            if (state.empty()) RaiseOpenError(path.bytes, ("for its check code: " + reason).c_str());
            return state;
        },
        py::arg("path"),
        "The check-code state of a script: 'none' (no check code), 'matches', 'not covered' (the code "
        "matches, but content follows it that it does not cover), 'mismatch' or 'malformed'. "
        "Raises OSError when the file cannot be read (IsADirectoryError for a directory).");
}

void BindPasswords(py::module_& m) {
    m.def(
        "encrypt",
        [](const TextArg& text) {
            std::string t = text.bytes;
            NSXQ_script::XQEncryptPasswordEx(t);
            return TextObject(t);
        },
        py::arg("text"),
        "A password (str or bytes) protected by the installation's scheme (AES with the key of "
        "AESKeyFile, else the block scheme); the text is never traced. The result is unchanged when no "
        "scheme applies.");
    m.def(
        "decrypt",
        [](const TextArg& text) {
            std::string t = text.bytes;
            NSXQ_script::XQDecryptPasswordEx(t);
            return py::bytes(t);
        },
        py::arg("text"),
        "The plain password of a protected text, as bytes (a password need not be UTF-8); unchanged when "
        "the text cannot be decrypted.");
}

void BindRootAndTrace(py::module_& m) {
    m.def(
        "set_root", [](const FsPath& root) { SetRoot(root.bytes); }, py::arg("root"),
        "Sets the installation root the module reads its configuration from (XQ_ROOT in the environment "
        "wins over it). The enumeration table is read from the root in force at its first use.");
    m.def(
        "root", [] { return PathObject(Root()); }, "The installation root in force.");
    m.def("set_trace", &SetTrace, py::arg("on"),
          "Shows (True) or hides the library's trace lines and the parser's own messages on standard error.");
}

}  // namespace

// One step for each family of services, in the order the module's documentation gives them.
void BindServices(py::module_& m) {
    BindParseError(m);
    BindAnalyse(m);
    BindCommandNames(m);
    BindEnumerations(m);
    BindFileNames(m);
    BindCheckCodes(m);
    BindPasswords(m);
    BindRootAndTrace(m);
}

}  // namespace xqpy
