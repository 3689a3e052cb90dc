#include "catalogue.h"

#include <scriptutil/scriptutil.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <string>

#include "tool.h"

namespace xqscript {

const char* const kCatalogueFile = "cbb/trans/core/conf/xml/script/command_catalogue.txt";

namespace {

bool g_bHaveCatalogue = false;
std::set<std::string> g_known;
unsigned long g_ulNextReserved = kReservedCodeBase;

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool ParseCode(const std::string& text, unsigned long& code) {
    if (text.empty()) return false;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (*end || v > 0xFFFFFFFFull) return false;
    code = static_cast<unsigned long>(v);
    return true;
}

// Every name without a code gets the next reserved one, so that no command is lost.
bool RegisterUnseenName(NSXQ_script::MMLCmdStruct& cmd) {
    unsigned long code = 0;
    if (!NSXQ_script::CmdNameConvert::GetCorrespondCmdID(cmd.cmdName.data(), code))
        NSXQ_script::CmdNameConvert::AddCmdNameIDMap(cmd.cmdName.data(), g_ulNextReserved++);
    return true;
}

bool ReadCatalogue(const std::string& path) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        std::string text = Trim(line);
        if (text.empty() || text[0] == '#') continue;
        size_t eq = text.find('=');
        unsigned long code = 0;
        std::string name = eq == std::string::npos ? "" : Trim(text.substr(0, eq));
        if (name.empty() || !ParseCode(Trim(text.substr(eq + 1)), code)) {
            Error(path + ":" + std::to_string(lineNo) + ": error: expected \"name = code\"");
            continue;
        }
        NSXQ_script::CmdNameConvert::AddCmdNameIDMap(name.c_str(), code);
        g_known.insert(name);
    }
    return true;
}

}  // namespace

void LoadCatalogue() {
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        g_bHaveCatalogue = ReadCatalogue(NSXQ_util::GetORBRootPath() + kCatalogueFile);
        static NSXQ_script::AutoRegisterPostAnalyseFunc s_register(RegisterUnseenName);
    });
}

bool HaveCatalogue() { return g_bHaveCatalogue; }

bool IsKnownCommand(const std::string& name) { return !g_bHaveCatalogue || g_known.count(name) > 0; }

bool NoteUnknownCommand(const std::string& file, const std::string& name, const NSXQ_script::TScriptCmd& cmd) {
    if (IsKnownCommand(name)) return true;
    const bool error = Options().strict;
    if (error || !Options().quiet)
        std::cerr << file << ":" << cmd.GetLineNO() << ": " << (error ? "error" : "warning") << ": unknown command \""
                  << name << "\" (not in the command catalogue), read under code " << cmd.GetCmdCode() << "\n";
    return !error;
}

bool ResolveCommandCode(const std::string& text, unsigned long& code) {
    if (ParseCode(text, code)) return true;
    return NSXQ_script::CmdNameConvert::GetCorrespondCmdID(text.c_str(), code);
}

}  // namespace xqscript
