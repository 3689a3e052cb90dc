/*
 * Looks up user names through the current host; the buffer form cuts the string form's result to
 * fit.
 */
#include "xqplatform/xqdbutil.h"

#include <cstring>

#include "xqplatform/xqhost.h"

namespace OrbCommonDBUtility {

bool OrbGetUserName(int userId, std::string& name) {
    std::string found;
    bool known = NSXQ_util::CurrentHost()->UserName(userId, found);
    // The placeholder needs both an unknown user and an empty name; a known user's empty name
    // stays empty.
    name = found.empty() && !known ? std::string(kUnknownUserName) : found;
    return known;
}

bool OrbGetUserName(int userId, char* buffer, unsigned long bufLen) {
    if (!buffer || bufLen == 0) return false;
    std::string name;
    bool known = OrbGetUserName(userId, name);
    // One byte is kept for the terminator.
    size_t n = name.size() < bufLen - 1 ? name.size() : static_cast<size_t>(bufLen - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return known;
}

}  // namespace OrbCommonDBUtility
