// Locations and configuration of the installation.
//
// The root comes from the environment variable XQ_ROOT when it is set, else from the current
// host. The default host looks where an installation keeps the root beside the loaded library
// file (<prefix>/share/xq_scriptutil/ from <prefix>/lib/ or <prefix>/lib/<multiarch>/), then
// at the root configured when the library was built; it answers the first that holds the
// tables directory (kRootTablesDir), else the configured one, and then traces once every
// place it tried. So a package moved to any prefix finds its own tables. It always ends in
// "/". Below it:
//   conf/orb.cfg      main configuration, `key = value` lines ("VER")
//   conf/ems.cfg      management-system configuration, `key = value` lines ("script_path")
//   conf/usercfg.ini  user configuration, INI sections ("[TRANS]") of `key = value` lines
// Lines starting with "#" or ";" are comments. All functions may be called from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "xqplatform/export.h"

namespace NSXQ_util {

XQ_API std::string GetORBRootPath();
// The directory of the library's tables below the root, ending in "/".
XQ_API extern const char* const kRootTablesDir;
// The places the default host tries for the root, in order (each ending in "/"): beside the
// library file, then the configured root. Never empty. The same list for the whole process.
XQ_API std::vector<std::string> GetDefaultRootCandidates();
XQ_API bool GetOrbCfgFile(std::string& path);
XQ_API bool GetEmsCfgFile(std::string& path);

// Path text helpers: backslashes become slashes / a relative path is made absolute against
// the current directory. Both change the text in place.
XQ_API void ConvertPathtoUnixMode(std::string& path);
XQ_API void ConvertAbsolutePath(std::string& path);

}  // namespace NSXQ_util

// Looks `key` up in the `key = value` file at `cfgFile`. Non-zero when found: the value is in
// `buffer`, cut to `bufLen - 1` bytes and zero-terminated, and `bufLen` becomes its length.
// 0 when the file or the key is missing (or the buffer is null or empty); nothing is written.
XQ_API int OrbGetRegString(const char* key, char* buffer, unsigned long& bufLen, const char* cfgFile);

namespace FrameUtil {
// The user configuration value `key` of `section` as text: 0 on success, -1 when absent.
XQ_API int GetUserCfgInfo(const std::string& section, const std::string& key, std::string& value);
}  // namespace FrameUtil

namespace NSXQ_util {
// Reads `key = value` lines (and, when `section` is not empty, only those of "[section]")
// from a file through the current host. Used by the lookups above and by hosts that keep
// their settings in the same forms.
XQ_API bool ReadConfigValue(const std::string& file, const std::string& section, const std::string& key,
                            std::string& value);
}  // namespace NSXQ_util
