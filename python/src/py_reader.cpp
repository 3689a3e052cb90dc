// xq_scriptutil.open: a script read as an import reads it, one command at a time (stream) or
// held whole (memory), with the GIL released while the library reads and parses.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <scriptutil/scriptutil.h>

#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "library_facts.h"
#include "module_host.h"
#include "py_command.h"
#include "py_paths.h"
#include "py_types.h"
#include "py_values.h"

namespace xqpy {

namespace {

// Commands read per release of the GIL: enough to make the release cheap, few enough to keep
// memory flat.
constexpr size_t kBatch = 32;

// Waits for `lock` without holding the GIL, so that a thread inside the reader can finish.
std::unique_lock<std::mutex> Wait(std::mutex& lock) {
    // A thread in ReadBatch holds m_busy and needs the GIL back before it can let go, so blocking
    // here with the GIL held would deadlock the two. The lock is made before `release` ends, hence
    // the caller goes on with both the mutex and the GIL.
    py::gil_scoped_release release;
    return std::unique_lock<std::mutex>(lock);
}

struct ReadCommand {
    NSXQ_script::TScriptCmd record;
    std::string name;
};

// One open script and the commands read ahead from it. m_busy guards the file, the batch and the
// saved refusals: Next gives up when it is taken, Close and Errors wait for it. Open has to come
// before the first Next, which otherwise takes the file for closed.
class Reader {
public:
    // The placer is given m_path and not `path`, which has been moved from by then; this needs
    // m_path to stay declared before m_placer.
    Reader(std::string path, bool memory) : m_path(std::move(path)), m_bMemory(memory), m_placer(m_path, memory) {}

    void Open() {
        std::unique_ptr<NSXQ_script::TScriptFileImpl> file;
        bool opened = false;
        int openError = 0;
        {
            py::gil_scoped_release release;
            file = OpenScript(m_path);
            opened = file != nullptr;
            // Read before the GIL is taken back, as that may change errno.
            openError = opened ? 0 : errno;  // the reader's own when the header could not be read
            if (opened) {
                m_header = HeaderOf(*file, m_path);
                // Memory mode has the whole file read here, which fills the results Errors works
                // from; Next then takes the commands one at a time as in stream mode, which is why
                // the reader goes back to the first.
                if (m_bMemory) file->GetAllCommands(m_memoryResults);
                file->GoToFirstCommand();
            }
        }
        // Building the exception needs the GIL, so this waits until the block above has ended.
        if (!opened) RaiseOpenError(m_path, "for reading", openError);
        // A file that could not be read whole is no script held in memory.
        if (m_bMemory && file->GetReadError() != 0) RaiseOSError(m_path, file->GetReadError());
        // Set last: a failed opening leaves m_file null, which the other methods take as closed.
        m_file = std::move(file);
    }

    // With 40 commands in the file, the first call reads 32 and gives one; the 33rd call reads the
    // remaining 8, marks the end and drops 24 unused slots; the 41st finds nothing pending and
    // raises StopIteration without a further read.
    Command Next() {
        std::unique_lock<std::mutex> busy(m_busy, std::try_to_lock);
        if (!busy.owns_lock()) throw py::value_error(m_path + ": read by another thread at the same time");
        if (!m_file) throw py::value_error(m_path + ": the file is closed");
        if (m_pending.empty() && !m_bEnded) {
            // The bin is used with the GIL held only, so the records of the batch are taken before
            // the release.
            for (size_t i = 0; i < kBatch; ++i) m_pending.push_back(ReadCommand{m_bin->Take(), std::string()});
            {
                // m_busy stays locked while the GIL is free, which keeps Close on another thread
                // from taking the file away under ReadBatch.
                py::gil_scoped_release release;
                ReadBatch();
            }
        }
        if (m_pending.empty()) {
            // The commands before a failed read were given; the failure ends the iteration.
            if (m_file->GetReadError() != 0) RaiseOSError(m_path, m_file->GetReadError());
            throw py::stop_iteration();
        }
        ReadCommand next = std::move(m_pending.front());
        m_pending.pop_front();
        // The bin and the names are shared pointers, so a command Python still holds after the
        // reader is gone can give its record back and make its parameter names.
        return MakeCommandValue(std::move(next.record), std::move(next.name), m_header.version, m_bin, m_names);
    }

    void Close() {
        auto busy = Wait(m_busy);
        if (!m_file) return;
        py::gil_scoped_release release;
        // Results needs m_file in stream mode, so the refusals are saved before the reset; Errors
        // returns this copy afterwards.
        m_refused = m_placer.Refused(Results());  // placed while the file is there
        m_placer.Close();
        m_file.reset();
        // Commands read ahead but not yet given to Python are dropped here.
        m_pending.clear();
        m_bEnded = true;
    }

    py::str Path() const { return PathObject(m_path); }
    const HeaderFacts& Header() const { return m_header; }

    // While the file is open the list is worked out anew at each call. In stream mode reading runs
    // up to 31 commands ahead of what Python has received, so a refusal further down may be listed
    // already.
    std::vector<RefusedCommand> Errors() {
        auto busy = Wait(m_busy);
        if (!m_file) return m_refused;
        py::gil_scoped_release release;
        return m_placer.Refused(Results());
    }

private:
    // The caller holds m_busy and has seen that m_file is set, as stream mode asks the file.
    std::vector<NSXQ_script::TScriptResult> Results() const {
        return m_bMemory ? m_memoryResults : m_file->GetCmdAnalyzedResult();
    }

    // Reads into the records waiting in m_pending (those of dead commands, whose lists the
    // library reuses); drops those left over at the end.
    void ReadBatch() {
        for (size_t i = 0; i < m_pending.size(); ++i) {
            ReadCommand& c = m_pending[i];
            if (!m_file->GetOneCommand(c.record)) {
                // A false return is the end or a failed read; Next tells them apart by
                // GetReadError once the commands before it are given. Slots from i on hold no
                // command, and with i at 0 nothing is left.
                m_bEnded = true;
                m_pending.resize(i);
                return;
            }
            NSXQ_script::CmdNameConvert::GetCorrespondCmdName(c.name, c.record.GetCmdCode());
        }
    }

    std::string m_path;
    bool m_bMemory;
    RefusalPlacer m_placer;  // where and why the refused commands failed
    std::unique_ptr<NSXQ_script::TScriptFileImpl> m_file;
    HeaderFacts m_header;
    std::deque<ReadCommand> m_pending;
    std::shared_ptr<RecordBin> m_bin = std::make_shared<RecordBin>();
    std::shared_ptr<NameCache> m_names = std::make_shared<NameCache>();
    bool m_bEnded = false;
    std::vector<NSXQ_script::TScriptResult> m_memoryResults;
    std::vector<RefusedCommand> m_refused;  // kept when the file is closed
    std::mutex m_busy;
};

py::object OptionalText(const std::optional<std::string>& text) {
    return text ? py::object(TextObject(*text)) : py::object(py::none());
}

// The header texts a script may lack; Python sees None for a missing one.
struct OptionalHeaderText {
    const char* name;
    std::optional<std::string> HeaderFacts::*text;
    const char* doc;
};
const OptionalHeaderText kOptionalHeaderTexts[] = {
    {"slot_flag", &HeaderFacts::slotFlag, "Optional[str]: '1.1' or '1.0' from the slot-flag line; None without one."},
    {"declared_version", &HeaderFacts::declaredVersion,
     "Optional[str]: The header's script_version text; None without one."},
    {"ems_version", &HeaderFacts::emsVersion,
     "Optional[str]: The management-system version line's value; None without one."},
    {"title", &HeaderFacts::title, "Optional[str]: The header's title line; None without one."},
    {"check_code", &HeaderFacts::checkCode,
     "Optional[str]: 'none', 'matches', 'mismatch' or 'malformed'; None when not known."},
};

}  // namespace

void BindReader(py::module_& m) {
    py::class_<HeaderFacts> header(m, "Header", "What the header of a script says, as the library's reader found it.");
    header
        .def_readonly("encoding", &HeaderFacts::encoding,
                      "str: The encoding the file is read in: 'UTF-8', 'GBK' or "
                      "'ISO8859-1'.")
        .def_property_readonly(
            "version", [](const HeaderFacts& h) { return NSXQ_script::ScriptVersionText(h.version); },
            "str: The script version 'a.b.c.d' that decides how texts are restored.")
        .def_readonly("version_number", &HeaderFacts::version,
                      "int: The script version as one number, a in the "
                      "highest byte.");
    for (const OptionalHeaderText& t : kOptionalHeaderTexts)
        header.def_property_readonly(
            t.name, [text = t.text](const HeaderFacts& h) { return OptionalText(h.*text); }, t.doc);
    header.def("__repr__", [](const HeaderFacts& h) {
        return "<Header encoding=" + h.encoding + " version=" + NSXQ_script::ScriptVersionText(h.version) + ">";
    });

    py::class_<RefusedCommand>(m, "RefusedCommand",
                               "A command the reader refused and skipped: where it stands and why.")
        .def_readonly("line", &RefusedCommand::line,
                      "int: The line of what made the command fail (the "
                      "offending token, the quote that never closed).")
        .def_property_readonly(
            "column",
            [](const RefusedCommand& r) { return r.column ? py::object(py::int_(r.column)) : py::object(py::none()); },
            "Optional[int]: Its column, in characters of the file's encoding; None when not known.")
        .def_readonly("end_line", &RefusedCommand::endLine,
                      "int: The line of the command's end, as the reader "
                      "records it.")
        .def_readonly("reason", &RefusedCommand::reason, "str: Why the command was refused.")
        .def_readonly("error_code", &RefusedCommand::errorCode, "int: The library's error code (0x41017307).")
        .def("__repr__", [](const RefusedCommand& r) {
            // An unknown column shows as 0 here, as in 12:0, where the `column` property gives
            // None.
            return "<RefusedCommand " + std::to_string(r.line) + ":" + std::to_string(r.column) + " " + r.reason + ">";
        });

    py::class_<Reader>(m, "ScriptReader",
                       "A script opened for reading: a context manager and an iterator of Command. Refused "
                       "commands never raise: they are skipped and listed in `errors`.")
        .def_property_readonly("path", &Reader::Path, "str: The path given to open().")
        .def_property_readonly("header", &Reader::Header, py::return_value_policy::copy,
                               "Header: The header facts (Header).")
        .def_property_readonly(
            "errors", &Reader::Errors,
            "list[RefusedCommand]: The commands refused so far, each a RefusedCommand (all of them once the "
            "iteration ended).")
        .def(
            "__iter__", [](Reader& r) -> Reader& { return r; }, py::return_value_policy::reference_internal,
            "The reader itself.")
        .def("__next__", &Reader::Next, "The next command; StopIteration at the end of the commands.")
        .def("close", &Reader::Close, "Closes the file; errors stay readable.")
        .def(
            "__enter__", [](Reader& r) -> Reader& { return r; }, py::return_value_policy::reference_internal,
            "The reader itself.")
        .def(
            "__exit__",
            [](Reader& r, const ExcType&, const ExcValue&, const Traceback&) {
                // False lets an exception raised inside the with block go on to the caller once
                // the file is closed.
                r.Close();
                return false;
            },
            py::arg("exc_type"), py::arg("exc"), py::arg("tb"), "Closes the file.");

    m.def(
        "open",
        [](const FsPath& path, std::optional<FsPath> root, const std::string& mode) {
            // Checked first, so that a wrong mode leaves the root as it was.
            if (mode != "stream" && mode != "memory")
                throw py::value_error("mode must be 'stream' or 'memory', not '" + mode + "'");
            // The root has to be set before the catalogue is registered, which goes by the current
            // root, and the catalogue has to be there before the file's commands are read.
            if (root) SetRoot(root->bytes);
            EnsureCatalogue();
            // Handed over by pointer because the mutex makes a Reader neither copyable nor
            // movable; when Open throws, the pointer frees it.
            auto reader = std::make_unique<Reader>(path.bytes, mode == "memory");
            reader->Open();
            return reader;
        },
        py::arg("path"), py::kw_only(), py::arg("root") = py::none(), py::arg("mode") = "stream",
        "Opens a script for reading as an import reads it. `path` and `root` are str, bytes or "
        "os.PathLike. `root` names the installation root (for the "
        "command catalogue and the tables) for this and later calls; XQ_ROOT in the environment wins "
        "over it. mode='stream' holds one command at a time, 'memory' reads the whole file first. A command "
        "whose name has no code yet is read under a code from 0xFFF00000 up. Raises OSError "
        "(FileNotFoundError, IsADirectoryError, ...) when the file cannot be opened or its header read; a read "
        "of the file that fails while it is iterated raises OSError there, after the commands before it.");
}

}  // namespace xqpy
