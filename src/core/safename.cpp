/*
 * Tests, joins and cleans file names as plain byte strings, without touching the file system.
 * JoinInsideDir relies on IsSafeFileName before it writes the path.
 */
#include "safename.h"

namespace NSXQ_script {

bool IsSafeFileName(const std::string& name) {
    if (name.empty() || name.size() > kMaxFileNameLength) return false;
    // The explicit length 3 keeps the zero byte in the searched set.
    if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return false;
    return name.find("..") == std::string::npos;
}

bool JoinInsideDir(const std::string& dir, const std::string& name, std::string& path) {
    if (!IsSafeFileName(name)) return false;
    path = dir;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return true;
}

std::string MakeSafeNamePart(const std::string& part, size_t maxLength) {
    std::string r = part;
    for (char& c : r)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    for (size_t pos = r.find(".."); pos != std::string::npos; pos = r.find("..", pos)) r.replace(pos, 2, "__");
    if (r.size() > maxLength) {
        // With maxLength 4 and "ab" followed by two three-byte characters, cut goes from 4 to 2,
        // leaving "ab".
        size_t cut = maxLength;
        // Back off over continuation bytes so that no character is split.
        while (cut > 0 && (static_cast<unsigned char>(r[cut]) & 0xC0) == 0x80) --cut;
        r.resize(cut);
    }
    return r;
}

}  // namespace NSXQ_script
