/*
 * Resolves a path from user configuration, falling back to the caller's default.
 */
#include "usercfgpath.h"

#include "xqplatform/xqconfig.h"

namespace NSXQ_util {
namespace detail {

std::string TransPathSetting(const char* key, const char* defaultRelative) {
    std::string value;
    if (FrameUtil::GetUserCfgInfo("TRANS", key, value) != 0 || value.empty()) {
        if (!defaultRelative || !*defaultRelative) return std::string();
        value = defaultRelative;
    }
    // Converted before the test below, which recognises an absolute path by its leading slash.
    ConvertPathtoUnixMode(value);
    if (value[0] == '/') return value;
    return GetORBRootPath() + value;
}

}  // namespace detail
}  // namespace NSXQ_util
