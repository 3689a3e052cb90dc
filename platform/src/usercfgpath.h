// Paths named by user configuration values (private to the host layer).
#pragma once

#include <string>

namespace NSXQ_util {
namespace detail {

// The value of `key` in section "TRANS" as a path: an absolute value as it is, a relative one
// below the installation root. Empty when the value is absent or empty and `defaultRelative`
// is empty; otherwise, when absent, `defaultRelative` below the root.
std::string TransPathSetting(const char* key, const char* defaultRelative);

}  // namespace detail
}  // namespace NSXQ_util
