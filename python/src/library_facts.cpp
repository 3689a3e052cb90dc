#include "library_facts.h"

namespace xqpy {

namespace {

std::optional<std::string> Present(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

// The words of the check-code states, as the module gives them.
struct StateWord {
    NSXQ_script::CheckCodeState state;
    const char* word;
};
const StateWord kStateWords[] = {
    {NSXQ_script::CheckCodeState::kNone, "none"},
    {NSXQ_script::CheckCodeState::kMatches, "matches"},
    {NSXQ_script::CheckCodeState::kMismatch, "mismatch"},
    {NSXQ_script::CheckCodeState::kMalformed, "malformed"},
};

const char* WordOf(NSXQ_script::CheckCodeState state) {
    for (const auto& w : kStateWords)
        if (w.state == state) return w.word;
    return "malformed";
}

}  // namespace

HeaderFacts HeaderOf(NSXQ_script::TScriptFileImpl& file, const std::string& path) {
    const NSXQ_script::TScriptHeaderFacts& h = file.GetHeaderFacts();
    HeaderFacts facts;
    facts.encoding = h.encoding;
    facts.version = h.version & 0xFFFFFFFFul;
    if (h.hasSlotFlag) facts.slotFlag = h.slotFlag11 ? "1.1" : "1.0";
    facts.declaredVersion = Present(h.declaredVersion);
    static const char kManagementMarker[] = "// EMS version = ";
    if (h.managementLine.rfind(kManagementMarker, 0) == 0)
        facts.emsVersion = h.managementLine.substr(sizeof kManagementMarker - 1);
    facts.title = Present(h.title);
    // Only a file the reader found closed by a check code is digested.
    facts.checkCode = h.closedByCheckCode ? CheckCodeState(path) : std::string("none");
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
    return WordOf(report.state);
}

void RefusalNotes::OnCommandText(const RWCString& text, const NSXQ_script::TCommandTextPlaces& places,
                                 NSXQ_script::CommandTextOutcome outcome) {
    using NSXQ_script::CommandTextOutcome;
    if (outcome != CommandTextOutcome::kRefused && outcome != CommandTextOutcome::kTooLong) return;
    RefusedCommand note;
    NSXQ_script::TSourcePlace place = places.First();
    if (outcome == CommandTextOutcome::kTooLong) {
        note.reason = "command text longer than " + std::to_string(NSXQ_script::kMaxCommandTextBytes) + " bytes";
    } else if (places.EndedInString()) {
        place = places.StringOpened();
        note.reason = "quoted text never closes: it runs to the end of the file";
    } else if (m_pFile) {
        // The reader's own reason, found under the bounds it applied.
        const NSXQ_script::MMLParseError& why = m_pFile->GetLastRefusal();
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
    for (size_t i = 0; i < results.size(); ++i) {
        // Both list the refused texts in file order.
        RefusedCommand r = i < m_notes.size() ? m_notes[i] : RefusedCommand{};
        if (r.reason.empty()) r.reason = "command refused";
        if (r.line == 0) r.line = static_cast<unsigned long>(results[i].lineNo);
        r.endLine = static_cast<unsigned long>(results[i].lineNo);
        r.errorCode = results[i].errorCode;
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace xqpy
