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

// A command code from a code or a registered name.
unsigned long CodeOf(py::handle command) {
    // Python's bool is a kind of int, so True counts as code 1 here and not as a name.
    if (py::isinstance<py::int_>(command)) {
        const unsigned long code = command.cast<unsigned long>();
        // unsigned long may have 64 bits: 0xFFFFFFFF still passes, 0x100000000 is refused. A
        // negative number already fails in the cast above.
        if (code > 0xFFFFFFFFul) throw py::value_error("command code beyond 32 bits");
        return code;
    }
    const std::string name = command.cast<std::string>();
    unsigned long code = 0;
    // Looks only at names registered so far; callers load the catalogue first.
    if (!NSXQ_script::CmdNameConvert::GetCorrespondCmdID(name.c_str(), code)) throw py::key_error(name);
    return code;
}

// Gives the raw bytes the library works on: a str comes as its UTF-8, bytes come as they are. The
// type checks make anything else a TypeError with a plain message.
std::string TextArgument(py::handle text) {
    if (py::isinstance<py::bytes>(text)) return text.cast<std::string>();
    if (py::isinstance<py::str>(text)) return text.cast<std::string>();
    throw py::type_error("expected str or bytes");
}

py::object Analyse(py::handle text, unsigned long version) {
    // The catalogue is needed before the code lookup at the end, which only finds registered
    // names.
    EnsureCatalogue();
    const RWCString command(TextArgument(text));
    NSXQ_script::MMLCmdStruct parsed;
    NSXQ_script::MMLParseError error;
    int rc = 0;
    {
        // The text was copied out of the Python object before this point, so the parse touches
        // only C++ locals while other threads run.
        py::gil_scoped_release release;
        rc = NSXQ_script::AnalyseOneCommandEx(command, parsed, error);
    }
    if (rc != 0) {
        // The exception is built by hand because the place and reason are attributes, which a
        // message alone cannot carry. The class is fetched from the module, where BindServices
        // puts it. A message reads like "1:14: " followed by the reason.
        py::object exc = py::module_::import("xq_scriptutil")
                             .attr("ParseError")(std::to_string(error.line) + ":" + std::to_string(error.column) +
                                                 ": " + error.message);
        exc.attr("offset") = error.offset;
        exc.attr("line") = error.line;
        exc.attr("column") = error.column;
        exc.attr("reason") = error.message;
        // Sets the finished instance as the pending Python error; error_already_set then picks it
        // up and carries it through the C++ frames.
        PyErr_SetObject(exc.get_type().ptr(), exc.ptr());
        throw py::error_already_set();
    }
    unsigned long code = 0;
    NSXQ_script::CmdNameConvert::GetCorrespondCmdID(parsed.cmdName.data(), code);
    // Only the parameter list is moved out of `parsed`, so its name can still be read in the same
    // call, whatever order the arguments are evaluated in. The 0 is the line, as the text comes
    // from no file.
    return MakeCommand(NSXQ_script::TScriptCmd(code, std::move(parsed.paraList), 0), parsed.cmdName.std(), version);
}

}  // namespace

void BindServices(py::module_& m) {
    py::object valueError = py::module_::import("builtins").attr("ValueError");
    // The call returns a new reference, which reinterpret_steal takes over without counting it
    // again. With ValueError as its base, callers that catch ValueError catch this too.
    py::object parseError = py::reinterpret_steal<py::object>(
        PyErr_NewExceptionWithDoc("xq_scriptutil.ParseError",
                                  "A command text the parser refused; `offset`, `line`, `column` (of the "
                                  "offending token in the text) and `reason` say where and why.",
                                  valueError.ptr(), nullptr));
    // Analyse() looks the class up under this name, so the two must stay the same.
    m.attr("ParseError") = parseError;

    m.def(
        "analyse",
        [](py::handle text, std::optional<std::string> version) {
            // Stays in force when no version is given; a text that does not parse is refused
            // before the command is looked at.
            unsigned long v = NSXQ_script::kDefaultScriptVersion;
            if (version && !NSXQ_script::ParseScriptVersionText(*version, v))
                throw py::value_error("version must be 'a.b.c.d', not '" + *version + "'");
            return Analyse(text, v);
        },
        py::arg("text"), py::kw_only(), py::arg("version") = py::none(),
        "Parses one command text (str or UTF-8 bytes) such as ':cfg-board:{neid=1,slot=2};' into a "
        "Command (line 0; code 0 when the name is not registered). `version` ('a.b.c.d') is the script "
        "version whose scheme restores its texts (default 2.1.3.2). Raises ParseError with the offset, "
        "line and column of the offending token.");

    m.def(
        "register_commands",
        [](const std::map<std::string, unsigned long>& names) {
            // All entries are checked before the first is registered, so one bad entry leaves the
            // whole call without effect.
            for (const auto& n : names) {
                if (n.first.empty()) throw py::value_error("a command name must not be empty");
                if (n.second > 0xFFFFFFFFul) throw py::value_error("command code of '" + n.first + "' beyond 32 bits");
            }
            // The map is sorted, so names are registered in byte order and not in the order of the
            // dict. This matters when two share a code: of {'b': 5, 'a': 5} 'a' goes in first.
            for (const auto& n : names) NSXQ_script::CmdNameConvert::AddCmdNameIDMap(n.first.c_str(), n.second);
        },
        py::arg("names"),
        "Registers command names and codes ({'cfg-board': 0x10002, ...}) for reading and writing. A "
        "code registered before keeps its first name. Register before threads read scripts.");
    // The result is remembered for each root, an empty one too, so a catalogue put below a root
    // after its first use is not picked up by this process.
    m.def("load_catalogue", &EnsureCatalogue,
          "Registers the command catalogue of the current root (done on demand by open, create and "
          "analyse); the names it holds.");
    m.def(
        "command_code",
        [](const std::string& name) -> std::optional<unsigned long> {
            // Asked on each call because the root may have changed since the last one; for a root
            // already loaded it is only a map lookup.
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

    m.def(
        "enum_code",
        [](py::handle command, const std::string& param, const std::string& text) {
            EnsureCatalogue();
            // Resolved before the table is loaded, so an unknown command name raises KeyError even
            // when the table cannot be read.
            const unsigned long cmd = CodeOf(command);
            if (!EnsureEnumTable()) throw py::value_error("the enumeration table cannot be read below " + Root());
            int code = 0;
            // The key in the error joins both parts, as in "slot=main", since either of them may
            // be what the table does not know.
            if (!NSXQ_script::ValueS2C(code, text, cmd, param, 0)) throw py::key_error(param + "=" + text);
            return code;
        },
        py::arg("command"), py::arg("param"), py::arg("text"),
        "The code of an enumerated text of a parameter; `command` is a code or a registered name. "
        "KeyError when the table has none.");
    m.def(
        "enum_text",
        [](py::handle command, const std::string& param, int code) {
            EnsureCatalogue();
            const unsigned long cmd = CodeOf(command);
            if (!EnsureEnumTable()) throw py::value_error("the enumeration table cannot be read below " + Root());
            std::string text;
            // The reverse of enum_code, with the same order of steps and the same errors; the key
            // here shows the number, as in "slot=3".
            if (!NSXQ_script::ValueC2S(text, code, cmd, param, 0))
                throw py::key_error(param + "=" + std::to_string(code));
            return TextObject(text);
        },
        py::arg("command"), py::arg("param"), py::arg("code"),
        "The enumerated text of a code of a parameter; KeyError when the table has none.");

    m.def(
        "make_name",
        [](unsigned int scriptType, unsigned long neId, const std::string& neName, const std::string& nmName) {
            TFileName name;
            // Chooses between the two SetFileName overloads. Arguments of the other kind are
            // ignored without an error: type 2 does not look at nm_name, type 5 does not look at
            // ne_id or ne_name.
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
            // The object is local, yet the style it finds lasts beyond this call and shapes what
            // make_name builds next, so the order of these calls matters.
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

    m.def(
        "verify",
        [](const std::string& path) {
            // Declared outside the block so that they outlive it: the check runs without the GIL,
            // the raise below needs it.
            std::string state, reason;
            {
                py::gil_scoped_release release;
                state = CheckCodeState(path, &reason);
            }
            // An empty state means an unreadable file. The reason shows only when stat finds no
            // cause of its own, in a ValueError; an OSError carries just the system's message. For
            // 'malformed' the reason is dropped and only the state returned.
            if (state.empty()) RaiseOpenError(path, ("for its check code: " + reason).c_str());
            return state;
        },
        py::arg("path"),
        "The check-code state of a script: 'none' (no check code), 'matches', 'mismatch' or 'malformed'. "
        "Raises OSError when the file cannot be read (IsADirectoryError for a directory).");

    m.def(
        "encrypt",
        [](py::handle text) {
            std::string t = TextArgument(text);
            // Works in place on the copy, so the caller's object keeps its plain text.
            NSXQ_script::XQEncryptPasswordEx(t);
            return TextObject(t);
        },
        py::arg("text"),
        "A password (str or bytes) protected by the installation's scheme (AES with the key of "
        "AESKeyFile, else the block scheme); the text is never traced. The result is unchanged when no "
        "scheme applies.");
    m.def(
        "decrypt",
        [](py::handle text) {
            std::string t = TextArgument(text);
            NSXQ_script::XQDecryptPasswordEx(t);
            // Returned as bytes because a str would need valid UTF-8, which the decrypted text
            // need not be.
            return py::bytes(t);
        },
        py::arg("text"),
        "The plain password of a protected text, as bytes (a password need not be UTF-8); unchanged when "
        "the text cannot be decrypted.");

    // A missing final "/" is added. Names registered from an earlier root stay registered, as a
    // change of root only decides which catalogue is loaded next.
    m.def("set_root", &SetRoot, py::arg("root"),
          "Sets the installation root the module reads its configuration from (XQ_ROOT in the environment "
          "wins over it). The enumeration table is read from the root in force at its first use.");
    m.def("root", &Root, "The installation root in force.");
    m.def("set_trace", &SetTrace, py::arg("on"), "Shows (True) or hides the library's trace lines on standard error.");
}

}  // namespace xqpy
