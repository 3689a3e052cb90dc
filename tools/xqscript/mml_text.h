// The written forms of parsed values and commands.
//
// The parser keeps a quoted text without its quotes (escapes kept) and a bare word as the same
// kind of text, so the written form is chosen again: a text that the scanner would read back
// as the same bare word stays bare, every other text is quoted. Doubles always carry a point,
// so that each value reads back as the type it had.
#pragma once

#include <scriptutil/scriptutil.h>

#include <string>

namespace xqscript {

// The text of a value as it is written in a command (quoted as needed).
std::string WrittenValue(const XQValue& value);
// The values and names of `list`, read from a script of `fromVersion`, re-escaped (Reescaped)
// and made ready for the library's writer to write each in its written form (WrittenValue):
// the writer prints a bare text as it is and quotes any other, so a text is quoted here only
// when the writer would print it bare and the written form does not (a number, a list).
// Only the values that change are copied.
void ToWrittenForms(NSXQ_script::MMLParaList& list, unsigned long fromVersion);
// One command on one line: ":name:{a=1, b=x&y, c={d=2}&{d=3}};".
std::string CommandText(const std::string& name, const NSXQ_script::MMLParaList& list);
// The parameter list of a command on one line: "a=1, b=x&y, c={d=2}&{d=3}".
std::string ParaListText(const NSXQ_script::MMLParaList& list);
// The restored text of a stored text value under the script version's escaping scheme.
std::string RestoredText(const std::string& stored, unsigned long scriptVersion);
// `text` re-escaped by the writers' scheme after restoring it under `fromVersion`.
std::string Reescaped(const std::string& stored, unsigned long fromVersion);
// Every text value and name of `list` re-escaped (Reescaped).
void ReescapeAll(NSXQ_script::MMLParaList& list, unsigned long fromVersion);

}  // namespace xqscript
