// Helpers for comparing what `xqscript dump` prints.
#pragma once

#include <initializer_list>
#include <nlohmann/json.hpp>

namespace xqtool {

// `commands` (a dump's "commands" array) with the keys `keys` taken out of every command, so
// that two files holding the same commands compare equal although their lines (or codes) differ.
nlohmann::json WithoutKeys(nlohmann::json commands, std::initializer_list<const char*> keys);

}  // namespace xqtool
