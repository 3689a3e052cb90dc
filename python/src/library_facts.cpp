/*
 * Gathers header facts, the check-code state and the places of refused commands. Refusals take two
 * readings: the caller's results from the first say which commands failed, then RefusalPlacer
 * reads the file again with RefusalNotes observing, and the two lists are paired by end line.
 * Header facts come from a file that is already open, while the check code is worked out from the
 * path.
 */
#include "library_facts.h"

namespace xqpy {

namespace {

std::optional<std::string> Present(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

}  // namespace

std::unique_ptr<NSXQ_script::TScriptFileImpl> OpenScript(const std::string& path) {
    const size_t slash = path.rfind('/');
    // A slash at position 0 is kept as the directory, so "/a.txt" gives "/" and "a.txt", while
    // "d/a.txt" gives "d" and "a.txt".
    const std::string dir = slash == std::string::npos ? "" : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::unique_ptr<NSXQ_script::ScriptFile> any(NSXQ_script::OpenFileForRead(dir.c_str(), name.c_str()));
    std::unique_ptr<NSXQ_script::TScriptFileImpl> file(dynamic_cast<NSXQ_script::TScriptFileImpl*>(any.get()));
    // Both pointers hold the same object after a successful cast, so one must let go or it would
    // be deleted twice. After a failed cast `any` still owns the file and closes it.
    if (file) any.release();
    return file;
}

HeaderFacts HeaderOf(NSXQ_script::TScriptFileImpl& file, const std::string& path) {
    const NSXQ_script::TScriptHeaderFacts& h = file.GetHeaderFacts();
    HeaderFacts facts;
    facts.encoding = h.encoding;
    facts.version = h.version & 0xFFFFFFFFul;
    if (h.hasSlotFlag) facts.slotFlag = h.slotFlag11 ? "1.1" : "1.0";
    facts.declaredVersion = Present(h.declaredVersion);
    // Depends on the line being there, not on its value: a line with an empty value gives an empty
    // string, where Present would give none.
    if (!h.managementLine.empty()) facts.emsVersion = h.managementVersion;
    facts.title = Present(h.title);
    // Only a file the reader found closed by a check code is digested.
    facts.checkCode = h.closedByCheckCode ? CheckCodeState(path) : std::string("none");
    // An empty word means the file could not be read, which is reported as no value.
    if (facts.checkCode->empty()) facts.checkCode.reset();
    return facts;
}

std::string CheckCodeState(const std::string& path, std::string* reason) {
    NSXQ_script::TCheckCodeReport report;
    std::string error;
    if (!NSXQ_script::CheckScriptFile(path, report, error)) {
        if (reason) *reason = error;
        return "";
    }
    if (reason) *reason = report.reason;
    return NSXQ_script::SealStateWord(NSXQ_script::SealStateOf(report));
}

void RefusalNotes::OnCommandText(const RWCString& text, const NSXQ_script::TCommandTextPlaces& places,
                                 NSXQ_script::CommandTextOutcome outcome) {
    using NSXQ_script::CommandTextOutcome;
    if (outcome != CommandTextOutcome::kRefused && outcome != CommandTextOutcome::kTooLong) return;
    RefusedCommand note;
    // The start of the command is the fallback place; the branches below replace it when they know
    // a closer one.
    NSXQ_script::TSourcePlace place = places.First();
    if (outcome == CommandTextOutcome::kTooLong) {
        note.reason = "command text longer than " + std::to_string(NSXQ_script::kMaxCommandTextBytes) + " bytes";
    } else if (places.EndedInString()) {
        place = places.StringOpened();
        note.reason = "quoted text never closes: it runs to the end of the file";
    } else if (m_pFile) {
        // The reader's own reason, found under the bounds it applied.
        const NSXQ_script::MMLParseError& why = m_pFile->GetLastRefusal();
        // The parser's offset counts within the command text, so it is mapped back to a line and
        // column of the file.
        place = places.Locate(text.std(), why.offset);
        note.reason = why.message;
    }
    note.line = place.line;
    note.column = place.column;
    note.endLine = places.EndLine();
    m_notes.push_back(std::move(note));
}

std::vector<RefusedCommand> RefusalNotes::Refused(const std::vector<NSXQ_script::TScriptResult>& results) const {
    std::vector<RefusedCommand> out;
    size_t next = 0;  // both list the refused texts in file order; a note ends where its record does
    for (const NSXQ_script::TScriptResult& result : results) {
        const unsigned long line = static_cast<uint32_t>(result.lineNo);
        RefusedCommand r;
        // A note is used up only by a record with the same end line. With notes ending at 5 and 9
        // and records at 5, 7 and 9, the record at 7 falls back to its own line and description,
        // and 9 still gets its note.
        if (next < m_notes.size() && static_cast<uint32_t>(m_notes[next].endLine) == line) r = m_notes[next++];
        if (r.reason.empty()) r.reason = result.description.std();
        if (r.reason.empty()) r.reason = "command refused";
        if (r.line == 0) r.line = line;
        r.endLine = line;
        r.errorCode = result.errorCode;
        out.push_back(std::move(r));
    }
    return out;
}

// Matching starts from the first note on every call, so `results` must be the whole list so far,
// not just the records added since the last call.
std::vector<RefusedCommand> RefusalPlacer::Refused(const std::vector<NSXQ_script::TScriptResult>& results) {
    if (results.empty()) return {};
    ReadTo(results.size());
    return m_notes.Refused(results);
}

void RefusalPlacer::ReadTo(size_t count) {
    // The file is opened once, and later calls read on from where the last one stopped. If it
    // cannot be opened, no notes are made and the records keep their own descriptions.
    if (!m_bStarted) {
        m_bStarted = true;
        m_file = OpenScript(m_path);
        if (!m_file) return;
        m_notes.Watch(*m_file);
        if (m_bMemory) {
            m_file->GetAllCommands(m_memoryResults);  // budget refusals are the first reading's too
            m_file.reset();
            return;
        }
        m_file->GoToFirstCommand();
    }
    // After a call for 2 refusals, a call for 5 reads on until 3 more are recorded. A failed read
    // drops the file, which ends this loop and makes later calls read nothing.
    while (m_file && m_file->GetCmdAnalyzedResult().size() < count) {
        if (!m_file->GetOneCommand(m_cmd)) m_file.reset();
    }
}

}  // namespace xqpy
