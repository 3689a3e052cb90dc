/*
 * Loads the command catalogue once and tells from it which command names are known. LoadCatalogue
 * fills the name set and the flag that the queries read, so it has to run first: until then, or
 * when the file cannot be read, every name passes as known. Codes are left to the library.
 */
#include "catalogue.h"

#include <scriptutil/scriptutil.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "tool.h"

namespace xqscript {

const char* const kCatalogueFile = NSXQ_script::kCommandCatalogueFile;

namespace {

bool g_bHaveCatalogue = false;
std::unordered_set<std::string> g_known;  // looked up for every command read

}  // namespace

unsigned long CodeOfName(const std::string& name) { return NSXQ_script::CodeOfCommandName(name); }

namespace {

bool ReadCatalogue(const std::string& path) {
    std::vector<std::string> names;
    std::vector<unsigned long> badLines;
    if (!NSXQ_script::RegisterCommandCatalogue(path, &names, &badLines)) return false;
    // Malformed lines are reported but do not fail the load; the names that were read still count.
    for (unsigned long lineNo : badLines)
        Error(path + ":" + std::to_string(lineNo) + ": error: expected \"name = code\"");
    g_known.insert(names.begin(), names.end());
    return true;
}

}  // namespace

void LoadCatalogue() {
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        g_bHaveCatalogue = ReadCatalogue(NSXQ_util::GetORBRootPath() + kCatalogueFile);
        // Comes second, so that catalogue names have their own codes before unseen names are given
        // reserved ones.
        NSXQ_script::RegisterUnseenCommandNames();
    });
}

bool HaveCatalogue() { return g_bHaveCatalogue; }

size_t CatalogueSize() { return g_known.size(); }

std::vector<std::string> CatalogueNames() {
    std::vector<std::string> names(g_known.begin(), g_known.end());
    std::sort(names.begin(), names.end());
    return names;
}

bool IsKnownCommand(const std::string& name) { return !g_bHaveCatalogue || g_known.count(name) > 0; }

bool NoteUnknownCommand(const std::string& name, const NSXQ_script::TSourcePlace& place, std::vector<Finding>& out) {
    if (IsKnownCommand(name)) return false;
    out.push_back({place, Options().strict, "unknown command \"" + name + "\" (not in the command catalogue)"});
    return true;
}

// A code is tried first, so "0x10002" is taken as a number and "cfg-board" goes on to the name
// lookup.
bool ResolveCommandCode(const std::string& text, unsigned long& code) {
    if (NSXQ_script::ParseCommandCode(text, code)) return true;
    return NSXQ_script::CmdNameConvert::GetCorrespondCmdID(text.c_str(), code);
}

}  // namespace xqscript
