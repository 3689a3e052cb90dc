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

// True when texts of a script of `scriptVersion` are restored by the current scheme: the
// version, compared as a signed 32-bit number, is at least kCurrentEscapeVersion.
XQ_API bool UsesCurrentEscapeScheme(unsigned long scriptVersion);
// Replaces `out` by `in` restored under the scheme `scriptVersion` selects (no task flag read).
// Both schemes give back a text without a backslash as it stands.
XQ_API void UnConvertSpecialCharInStrForVersion(std::string& out, const std::string& in, unsigned long scriptVersion);
// True when `stored`, restored under the scheme `scriptVersion` selects and escaped again
// (ConvertSpecialCharInStr), is `stored` itself: one look at its bytes, for a rewriter that
// copies only the texts whose escapes change.
XQ_API bool ReescapesToItself(const std::string& stored, unsigned long scriptVersion);

// Written forms. The writer (TScriptFileImpl::WriteCommand) prints a stored text bare when the
// reader scans it back as the same text, and quotes it otherwise.
enum class ScriptTextForm {
    kWord,    // bare: a word of small letters, digits, "-" and "_" (capitals too for a name)
    kNumber,  // bare, but read back as a number: a whole number in int32 range in its
              // shortest form, or a decimal fraction
    kQuoted,  // anything else: only a quoted string gives it back
};
// The form of one text (no "&" lists); `name` allows capitals, which the reader folds in names.
XQ_API ScriptTextForm ClassifyScriptText(const std::string& text, bool name);
// The writer's rule: true when `text` is written bare. A value text (`valueList`) may be
// several bare pieces joined by "&" (values) or "&&" (a range); a name is one bare piece.
XQ_API bool IsBareScriptText(const std::string& text, bool valueList);

}  // namespace NSXQ_script
