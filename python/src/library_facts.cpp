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

std::string VersionText(unsigned long version) { return NSXQ_script::ScriptVersionText(version); }

bool ParseVersionText(const std::string& text, unsigned long& version) {
    return NSXQ_script::ParseScriptVersionText(text, version);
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

std::vector<RefusedCommand> RefusedOf(const std::vector<NSXQ_script::TScriptResult>& results, const std::string&) {
    std::vector<RefusedCommand> out;
    for (const auto& r : results)
        out.push_back({static_cast<unsigned long>(r.lineNo), 0, "command refused", r.errorCode});
    return out;
}

}  // namespace xqpy
