/*
 * Erases the keys from a by-value copy; the caller's array stays unchanged.
 */
#include "dump_json.h"

namespace xqtool {

nlohmann::json WithoutKeys(nlohmann::json commands, std::initializer_list<const char*> keys) {
    for (auto& c : commands)
        for (const char* key : keys) c.erase(key);
    return commands;
}

}  // namespace xqtool
