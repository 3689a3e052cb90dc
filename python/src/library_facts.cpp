#include "library_facts.h"

namespace xqpy {

HeaderFacts HeaderOf(NSXQ_script::TScriptFileImpl& file, const std::string&) {
    HeaderFacts facts;
    facts.encoding = file.GetEncoding();
    facts.version = file.GetVersion() & 0xFFFFFFFFul;
    return facts;
}

std::string VersionText(unsigned long version) {
    version &= 0xFFFFFFFFul;
    return std::to_string((version >> 24) & 0xFF) + "." + std::to_string((version >> 16) & 0xFF) + "." +
           std::to_string((version >> 8) & 0xFF) + "." + std::to_string(version & 0xFF);
}

bool ParseVersionText(const std::string& text, unsigned long& version) {
    unsigned long v = 0;
    size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && (pos >= text.size() || text[pos++] != '.')) return false;
        const size_t start = pos;
        unsigned long n = 0;
        while (pos < text.size() && pos - start < 3 && text[pos] >= '0' && text[pos] <= '9')
            n = n * 10 + static_cast<unsigned long>(text[pos++] - '0');
        if (pos == start || n > 255) return false;
        v = (v << 8) | n;
    }
    if (pos != text.size()) return false;
    version = v;
    return true;
}

std::string CheckCodeState(const std::string&) { return ""; }

std::vector<RefusedCommand> RefusedOf(const std::vector<NSXQ_script::TScriptResult>& results, const std::string&) {
    std::vector<RefusedCommand> out;
    for (const auto& r : results)
        out.push_back({static_cast<unsigned long>(r.lineNo), 0, "command refused", r.errorCode});
    return out;
}

}  // namespace xqpy
