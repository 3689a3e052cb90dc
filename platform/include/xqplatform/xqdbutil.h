// Lookups of the framework's common database utility: the name of a management user.
// All functions may be called from any thread.
#pragma once

#include <string>

#include "xqplatform/export.h"

namespace OrbCommonDBUtility {

// Fallback name when the host knows no user.
inline constexpr const char kUnknownUserName[] = "unknown";

// The name of user `userId` through the current host. True when the host knows the user; false
// otherwise, with `name` set to what the host gives in that case (kUnknownUserName by default).
XQ_API bool OrbGetUserName(int userId, std::string& name);

// The same into a caller's buffer: the name is cut to `bufLen - 1` bytes and always
// zero-terminated. False when the buffer is null or empty (nothing written) or the host knows
// no user (the fallback name is written).
XQ_API bool OrbGetUserName(int userId, char* buffer, unsigned long bufLen);

}  // namespace OrbCommonDBUtility
