// Escaping of special characters in parameter texts.
//
// Writers escape a value before storing it in a command record; readers restore it. Scripts
// of version 3.8.0.0 and later use the current scheme (a backslash takes the next character
// whatever it is); older scripts used a looser one, where a backslash escapes only quotes and
// pairs of backslashes. Restoring picks the scheme from the calling task's "Script_Version"
// flag, which opening a script for reading sets. Without a task context, or with a missing or
// non-decimal flag, the default script version 2.1.3.2 applies, which selects the old scheme.
// All functions may be called from any thread.
#pragma once

#include <string>

#include "xqplatform/export.h"

namespace NSXQ_script {

// First script version of the current escaping scheme (3.8.0.0).
constexpr unsigned long kCurrentEscapeVersion = 0x03080000;
// Script version of a file that names none (2.1.3.2).
constexpr unsigned long kDefaultScriptVersion = 0x02010302;

// Appends `in` to `out` with a backslash before every backslash and double quote.
XQ_API void ConvertSpecialCharInStr(std::string& out, const std::string& in);
// Replaces `out` by `in` restored under the scheme the task's script version selects.
XQ_API void UnConvertSpecialCharInStr(std::string& out, const std::string& in);
// Replaces `out` by `in` restored under the old scheme.
XQ_API void UnConvertSpecialCharInStrForOld(std::string& out, const std::string& in);
// Replaces `out` by `in` restored under the current scheme.
XQ_API void UnConvertSpecialCharInStrForCurrent(std::string& out, const std::string& in);

}  // namespace NSXQ_script
