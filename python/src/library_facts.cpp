#include "library_facts.h"

namespace xqpy {

HeaderFacts HeaderOf(NSXQ_script::TScriptFileImpl& file, const std::string&) {
    HeaderFacts facts;
    facts.encoding = file.GetEncoding();
    facts.version = file.GetVersion() & 0xFFFFFFFFul;
    return facts;
}

std::string VersionText(unsigned long version) { return NSXQ_script::ScriptVersionText(version); }

bool ParseVersionText(const std::string& text, unsigned long& version) {
    return NSXQ_script::ParseScriptVersionText(text, version);
}

std::string CheckCodeState(const std::string&) { return ""; }

std::vector<RefusedCommand> RefusedOf(const std::vector<NSXQ_script::TScriptResult>& results, const std::string&) {
    std::vector<RefusedCommand> out;
    for (const auto& r : results)
        out.push_back({static_cast<unsigned long>(r.lineNo), 0, "command refused", r.errorCode});
    return out;
}

}  // namespace xqpy
