// The command catalogue file: "name = code" lines registered with the name registry.
#include <mutex>
#include <fstream>

#include "scriptutil/cmdnameconvert.h"

namespace NSXQ_script {

// The path is relative: RegisterCommandCatalogue opens exactly the path it is given, so the caller
// has to put the root in front.
const char* const kCommandCatalogueFile = "cbb/trans/core/conf/xml/script/command_catalogue.txt";

namespace {

// Dropping '\r' as well lets files with CRLF line ends parse. A text of nothing but blanks returns
// early, because find_first_not_of then gives npos, which substr would reject with an exception.
std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

std::mutex g_unseenLock;  // taken only for a name without a code
// Read and advanced only under g_unseenLock, so no two new names draw the same number.
unsigned long g_nextUnseenCode = kUnseenNameCodeBase;

}  // namespace

// The whole text must be digits, and `code` is written only on success. "0x1F" gives 31; a bare
// "0x" is too short to count as hexadecimal, so its 'x' is refused as a decimal digit.
bool ParseCommandCode(const std::string& text, unsigned long& code) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const size_t digits = hex ? 2 : 0;
    if (text.size() == digits) return false;
    unsigned long long v = 0;
    for (size_t i = digits; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (hex && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else return false;
        v = v * (hex ? 16 : 10) + digit;
        // Checked after each digit, so `v` is at most 32 bits wide before the next multiplication
        // and cannot overflow its 64 bits.
        if (v > 0xFFFFFFFFull) return false;
    }
    code = static_cast<unsigned long>(v);
    return true;
}

// An unknown name is registered on the spot, so asking again for it finds the code it got the
// first time. The first lookup runs without g_unseenLock to keep known names from queueing.
unsigned long CodeOfCommandName(const std::string& name) {
    unsigned long code = 0;
    if (CmdNameConvert::GetCorrespondCmdID(name.c_str(), code)) return code;
    // Two threads meeting the same new name: the second finds the first's code.
    std::lock_guard<std::mutex> guard(g_unseenLock);
    if (CmdNameConvert::GetCorrespondCmdID(name.c_str(), code)) return code;
    code = g_nextUnseenCode++;
    CmdNameConvert::AddCmdNameIDMap(name.c_str(), code);
    return code;
}

// False means only that the file could not be opened; bad lines are skipped and reported by their
// number, counted from 1. Both lists may be null, and they are appended to, not cleared.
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
        // A line without '=' has an empty name, and the short circuit then keeps `eq + 1` from
        // wrapping round to 0 and parsing the whole line as a code.
        if (name.empty() || !ParseCommandCode(Trim(text.substr(eq + 1)), code)) {
            if (badLines) badLines->push_back(lineNo);
            continue;
        }
        CmdNameConvert::AddCmdNameIDMap(name.c_str(), code);
        if (names) names->push_back(name);
    }
    return true;
}

}  // namespace NSXQ_script
