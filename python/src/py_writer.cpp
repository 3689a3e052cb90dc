// xq_scriptutil.create: a new script written through the library's writers into the
// library's safe replacement of its target (scriptutil/scriptreplace.h), put in place only
// when the file is complete, so that an exception leaves the target as it was.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <scriptutil/scriptutil.h>

#include <cstdio>
#include <memory>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "library_facts.h"
#include "module_host.h"
#include "py_paths.h"
#include "py_types.h"
#include "py_values.h"

namespace xqpy {

namespace {

// Seal compares the writer's type with this before it asks the library for a check code.
constexpr unsigned int kSealedScriptType = 1;  // the type the library seals

[[noreturn]] void RaiseWriteError(const std::string& path, const std::string& what) {
    throw py::value_error(path + ": " + what);
}

// The OSError subclass of the system's reason (FileNotFoundError, PermissionError, ...) with
// the replacement's whole message; ValueError when the system gave no reason.
[[noreturn]] void RaiseReplaceError(const NSXQ_script::TFileReplacement& replacement) {
    if (replacement.Errno() == 0) RaiseWriteError(replacement.Target(), replacement.Error());
    py::object error = py::reinterpret_borrow<py::object>(PyExc_OSError)(replacement.Errno(), replacement.Error(),
                                                                         replacement.Target());
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    throw py::error_already_set();
}

// `what` failed, with the library's trace line of why when it gave one.
std::string Because(const char* what, const TraceCapture& why) {
    return why.Last().empty() ? std::string(what) : std::string(what) + " (" + why.Last() + ")";
}

class Writer {
public:
    Writer(std::string path, unsigned int type) : m_target(std::move(path)), m_uiType(type) {}
    // A writer dropped without close() removes its temporary file here; after Commit there is
    // nothing left to remove.
    ~Writer() { Discard(); }
    // A copy would be a second owner of the same temporary file, and its destructor would delete
    // the file under the first.
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void Open(const std::optional<std::string>& encoding, const std::optional<std::string>& version,
              bool rewriteInPlace) {
        auto file = std::make_unique<NSXQ_script::TScriptFileImpl>(m_uiType);
        if (encoding && !file->SetWriteEncoding(*encoding))
            throw py::value_error("encoding must be 'UTF-8', 'GBK' or 'ISO8859-1', not '" + *encoding + "'");
        if (version) {
            unsigned long v = 0;
            if (!NSXQ_script::ParseScriptVersionText(*version, v))
                throw py::value_error("version must be 'a.b.c.d', not '" + *version + "'");
            file->SetWriteVersion(v);
        }
        NSXQ_script::TReplaceOptions options;
        options.rewriteInPlace = rewriteInPlace;
        m_replacement = std::make_unique<NSXQ_script::TFileReplacement>(m_target, options);
        if (!m_replacement->Ok()) {
            std::unique_ptr<NSXQ_script::TFileReplacement> failed = std::move(m_replacement);
            RaiseReplaceError(*failed);
        }
        for (const std::string& note : m_replacement->Notes()) PyErr_WarnEx(PyExc_RuntimeWarning, note.c_str(), 1);
        NSXQ_script::XQScriptErrMgr::Instance()->m_errorCode = 0;
        bool opened = false;
        TraceCapture why;
        {
            py::gil_scoped_release release;
            opened = file->OpenForWrite(m_uiType, *m_replacement, 0, true);
        }
        m_file = std::move(file);
        if (!opened) {
            Discard();
            RaiseWriteError(m_target, Because("the header could not be written", why));
        }
    }

    void Write(const std::string& name, std::optional<unsigned long> code, const ParamsArg& params) {
        auto busy = Busy("write()");
        Usable();
        std::string written, reason;
        if (!NSXQ_script::ScriptValueText(name, NSXQ_script::ScriptTextTargetFor(m_uiType, m_file->GetEncoding()),
                                          written, reason))
            throw py::value_error("command name " + std::string(py::repr(py::str(name))) + ": " + reason);
        unsigned long cmdCode = 0;
        if (code) {
            if (*code > 0xFFFFFFFFul) throw py::value_error("command code of '" + name + "' beyond 32 bits");
            cmdCode = *code;
            std::string registered;
            if (NSXQ_script::CmdNameConvert::GetCorrespondCmdName(registered, cmdCode)) {
                if (registered != name)
                    throw py::value_error("code " + std::to_string(cmdCode) + " is registered for '" + registered +
                                          "', not '" + name + "'");
            } else {
                NSXQ_script::CmdNameConvert::AddCmdNameIDMap(name.c_str(), cmdCode);
            }
        } else if (!NSXQ_script::CmdNameConvert::GetCorrespondCmdID(name.c_str(), cmdCode)) {
            throw py::key_error(name);
        }
        NSXQ_script::TScriptCmd record(cmdCode);
        EnsureEnumTable();  // codes of enumerated parameters are written as their texts
        AddOwnParameters(record, params.object);
        if (record.GetSize() == 0) throw py::value_error("command '" + name + "' has no parameters to write");
        bool ok = false;
        {
            py::gil_scoped_release release;
            ok = m_file->WriteCommand(record);
        }
        if (!ok) Fail("writing command '" + name + "' failed: " + m_file->GetWriteFailure());
        std::string unheld;
        if (m_file->GetEncodingFallback(unheld))
            Fail("command '" + name + "': the text " + unheld + " cannot be written in " + m_file->GetEncoding());
    }

    void Comment(const std::string& text) {
        auto busy = Busy("comment()");
        Usable();
        // A zero byte would end the text where it stands: the rest would be lost unsaid.
        if (text.find('\0') != std::string::npos) throw py::value_error("a comment cannot hold a zero byte");
        // Every line of the text stays a comment line: a line feed in it cannot end the comment.
        std::string lines;
        size_t from = 0;
        while (true) {
            const size_t end = text.find_first_of("\r\n", from);
            lines += "// " + text.substr(from, end == std::string::npos ? std::string::npos : end - from) + "\n";
            if (end == std::string::npos) break;
            from = end + 1;
            if (text[end] == '\r' && from < text.size() && text[from] == '\n') ++from;
        }
        m_file->WriteAnnotationCommand(lines.c_str());
        if (!m_file->GetWriteFailure().empty()) Fail("writing a comment failed: " + m_file->GetWriteFailure());
        std::string unheld;
        if (m_file->GetEncodingFallback(unheld))
            Fail("the comment text " + unheld + " cannot be written in " + m_file->GetEncoding());
    }

    void Seal() {
        auto busy = Busy("seal()");
        Usable();
        if (m_uiType != kSealedScriptType)
            throw py::value_error("only NE configuration data scripts (script type 1) are sealed");
        bool ok = false;
        TraceCapture why;
        {
            py::gil_scoped_release release;
            ok = m_file->AddSHA256CheckCode();
        }
        if (!ok) Fail(Because("sealing failed", why));
        m_bSealed = true;
    }

    // Finishes the file and puts it under the target's name.
    void Commit() {
        auto busy = Busy("close()");
        if (!m_file) return;
        NSXQ_script::XQScriptErrMgr::Instance()->m_errorCode = 0;
        bool ok = false;
        TraceCapture why;
        {
            py::gil_scoped_release release;
            ok = m_file->FinishWrite();
        }
        m_file.reset();
        if (!ok) {
            const bool direct = m_replacement->Direct();
            Discard();
            RaiseWriteError(
                m_target, Because("the file could not be finished", why) +
                              (direct ? "; it may hold part of the script" : "; nothing was written under this name"));
        }
        bool committed = false;
        {
            py::gil_scoped_release release;
            committed = m_replacement->Commit();
        }
        std::unique_ptr<NSXQ_script::TFileReplacement> done = std::move(m_replacement);
        if (!committed) RaiseReplaceError(*done);
    }

    // Drops the unfinished file: nothing appears under the target's name.
    void Discard() {
        m_file.reset();
        m_replacement.reset();
    }

    // Discard for Python: not while another thread writes.
    void DiscardNow() {
        auto busy = Busy("discard()");
        Discard();
    }

    py::str Target() const { return PathObject(m_target); }
    bool Sealed() const { return m_bSealed; }

private:
    // The writer held by the thread inside one of its calls; let go when the call ends.
    class Inside {
    public:
        Inside(Writer& w, std::unique_lock<std::mutex> lock) : m_writer(w), m_lock(std::move(lock)) {
            m_writer.m_inside.store(std::this_thread::get_id());
        }
        ~Inside() { m_writer.m_inside.store(std::thread::id()); }
        Inside(const Inside&) = delete;
        Inside& operator=(const Inside&) = delete;

    private:
        Writer& m_writer;
        std::unique_lock<std::mutex> m_lock;
    };

    // A writer is used by one thread at a time; the GIL is released while the library writes.
    // The thread already inside that calls again is running one of the writer's own callbacks
    // (the parameters' mapping, a generator of pairs): the command being written can no longer
    // be trusted, so the call is refused and the write it came from drops the file.
    Inside Busy(const char* what) {
        std::unique_lock<std::mutex> busy(m_busy, std::try_to_lock);
        if (busy.owns_lock()) return Inside(*this, std::move(busy));
        if (m_inside.load() == std::this_thread::get_id()) {
            m_bReentered = true;
            throw py::value_error(m_target + ": " + what +
                                  " called during write() (from its parameters); the file is dropped");
        }
        throw py::value_error(m_target + ": written by another thread at the same time");
    }

    // AddParameters, whose callbacks may call the writer again; such a call drops the file.
    void AddOwnParameters(NSXQ_script::TScriptCmdRef record, py::handle params) {
        m_bReentered = false;
        try {
            AddParameters(record, params, NSXQ_script::ScriptTextTargetFor(m_uiType, m_file->GetEncoding()));
        } catch (...) {
            if (m_bReentered) Discard();
            throw;
        }
        if (m_bReentered) Fail("the writer was used during write() (closed during write)");
    }
    void Usable() const {
        if (!m_file) throw py::value_error(m_target + ": the writer is closed");
        if (m_bSealed) throw py::value_error(m_target + ": the script is sealed; nothing more can be written");
    }
    [[noreturn]] void Fail(const std::string& what) {
        Discard();
        RaiseWriteError(m_target, what + "; nothing was written under this name");
    }

    std::string m_target;
    unsigned int m_uiType;
    std::unique_ptr<NSXQ_script::TFileReplacement> m_replacement;  // made before and outlives m_file
    std::unique_ptr<NSXQ_script::TScriptFileImpl> m_file;
    bool m_bSealed = false;
    std::mutex m_busy;
    std::atomic<std::thread::id> m_inside{};  // the thread inside a call, if any
    bool m_bReentered = false;                // a callback called the writer during write()
};

}  // namespace

void BindWriter(py::module_& m) {
    py::class_<Writer>(m, "ScriptWriter",
                       "A new script being written: a context manager. The script appears under its name "
                       "only when the with-block ends without an exception (or close() is called); otherwise "
                       "the unfinished file is removed.")
        .def_property_readonly("path", &Writer::Target, "str: The path the script will have.")
        .def_property_readonly("sealed", &Writer::Sealed, "bool: True once seal() added the check code.")
        .def("write", &Writer::Write, py::arg("name"), py::arg("code") = py::none(), py::arg("params") = py::dict(),
             "Writes one command. `name` is registered under `code` when the code is new; without a code "
             "the name must be registered already (KeyError otherwise). `params` maps names to values: int, "
             "float, str, a list of them (written joined by '&'), a dict (one object group) or a list of "
             "dicts; or is a list of (name, value) pairs. Values are escaped, quoted and enumerated codes "
             "turned into texts by the library. Raises ValueError or TypeError naming the parameter the "
             "library refused; a failed write discards the file.")
        .def("comment", &Writer::Comment, py::arg("text"),
             "Writes a comment line '// text' (one such line for each line of `text`).")
        .def("seal", &Writer::Seal,
             "Closes an NE configuration data script (type 1) with its SHA-256 check code; nothing can "
             "be written after it.")
        .def("close", &Writer::Commit, "Finishes the file and renames it into place.")
        .def("discard", &Writer::DiscardNow, "Drops the unfinished file; nothing appears under the name.")
        .def(
            "__enter__", [](Writer& w) -> Writer& { return w; }, py::return_value_policy::reference_internal,
            "The writer itself.")
        .def(
            "__exit__",
            [](Writer& w, const ExcType& type, const ExcValue&, const Traceback&) {
                if (type.object.is_none()) w.Commit();
                else w.DiscardNow();
                return false;
            },
            py::arg("exc_type"), py::arg("exc"), py::arg("tb"),
            "Finishes the file on a normal exit, discards it after an exception.");

    m.def(
        "create",
        [](const FsPath& path, unsigned int scriptType, std::optional<std::string> encoding,
           std::optional<std::string> version, bool rewriteInPlace) {
            EnsureCatalogue();
            auto writer = std::make_unique<Writer>(path.bytes, scriptType);
            writer->Open(encoding, version, rewriteInPlace);
            return writer;
        },
        py::arg("path"), py::arg("script_type"), py::kw_only(), py::arg("encoding") = py::none(),
        py::arg("version") = py::none(), py::arg("rewrite_in_place") = false,
        "Creates a script of `script_type` (1 NE data, 2 NE ports, 3 network, 8 general, ...) with the "
        "library's header. `encoding` ('UTF-8', 'GBK', 'ISO8859-1') and `version` ('a.b.c.d') override the "
        "installation's settings. The file is written beside `path` (symbolic links followed) and renamed "
        "to it when the writer is closed, keeping its mode, owner, group, ACL and extended attributes; a "
        "device or FIFO is written directly. A write-protected target raises PermissionError. A target a "
        "rename would not keep (other hard links, an owner this process cannot give) raises "
        "PermissionError unless `rewrite_in_place` is true; it is then rewritten in place once complete "
        "(a crash during that copy leaves the whole new script in 'NAME.xqnew-...' beside it). A "
        "temporary file a killed process left is removed with a RuntimeWarning.");
}

}  // namespace xqpy
