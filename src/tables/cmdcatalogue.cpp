// The command catalogue file: "name = code" lines registered with the name registry.
#include <cstdlib>
#include <fstream>

#include "scriptutil/cmdnameconvert.h"

namespace NSXQ_script {

const char* const kCommandCatalogueFile = "cbb/trans/core/conf/xml/script/command_catalogue.txt";

namespace {

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

bool ParseCode(const std::string& text, unsigned long& code) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (*end || v > 0xFFFFFFFFull) return false;
    code = static_cast<unsigned long>(v);
    return true;
}

}  // namespace

bool RegisterCommandCatalogue(const std::string& path, std::vector<std::string>* names,
                              std::vector<unsigned long>* badLines) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    unsigned long lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const std::string text = Trim(line);
        if (text.empty() || text[0] == '#') continue;
        const size_t eq = text.find('=');
        const std::string name = eq == std::string::npos ? "" : Trim(text.substr(0, eq));
        unsigned long code = 0;
        if (name.empty() || !ParseCode(Trim(text.substr(eq + 1)), code)) {
            if (badLines) badLines->push_back(lineNo);
            continue;
        }
        CmdNameConvert::AddCmdNameIDMap(name.c_str(), code);
        if (names) names->push_back(name);
    }
    return true;
}

}  // namespace NSXQ_script
