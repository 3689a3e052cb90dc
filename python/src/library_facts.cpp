#include "library_facts.h"

namespace xqpy {

HeaderFacts HeaderOf(NSXQ_script::TScriptFileImpl& file, const std::string& path) {
    const NSXQ_script::TScriptHeaderFacts& read = file.GetHeaderFacts();
    HeaderFacts facts;
    facts.encoding = file.GetEncoding();
    facts.version = file.GetVersion() & 0xFFFFFFFFul;
    if (read.hasSlotFlag) facts.slotFlag = read.slotFlag11 ? "1.1" : "1.0";
    if (!read.declaredVersion.empty()) facts.declaredVersion = read.declaredVersion;
    const size_t value = read.managementLine.find(" = ");
    if (value != std::string::npos) facts.emsVersion = read.managementLine.substr(value + 3);
    if (!read.title.empty()) facts.title = read.title;
    const std::string state = CheckCodeState(path);
    if (!state.empty()) facts.checkCode = state;
    return facts;
}

std::string VersionText(unsigned long version) { return NSXQ_script::ScriptVersionText(version); }

bool ParseVersionText(const std::string& text, unsigned long& version) {
    return NSXQ_script::ParseScriptVersionText(text, version);
}

std::string CheckCodeState(const std::string& path) {
    NSXQ_script::TCheckCodeReport report;
    std::string error;
    if (!NSXQ_script::CheckScriptFile(path, report, error)) return "";
    switch (report.state) {
    case NSXQ_script::CheckCodeState::kNone: return "none";
    case NSXQ_script::CheckCodeState::kMatches: return "matches";
    case NSXQ_script::CheckCodeState::kMismatch: return "mismatch";
    case NSXQ_script::CheckCodeState::kMalformed: return "malformed";
    }
    return "";
}

std::vector<RefusedCommand> RefusedOf(const std::vector<NSXQ_script::TScriptResult>& results, const std::string&) {
    std::vector<RefusedCommand> out;
    for (const auto& r : results)
        out.push_back({static_cast<unsigned long>(r.lineNo), 0, "command refused", r.errorCode});
    return out;
}

}  // namespace xqpy
