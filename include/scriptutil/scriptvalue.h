// The one value rule of writing: the script text of a number or a text that the reader gives
// back as exactly that value, or the reason why no script text can.
//
// - Whole numbers: signed 32-bit (-2147483648 to 2147483647), as their decimal text. A larger
//   one would read back as a text or another number: refused.
// - Fractions: the shortest decimal text (digits, a point, digits; no exponent, which the
//   scanner does not read) that reads back as the same double; 2.5 gives "2.5", 1e-10 gives
//   "0.0000000001", 3.0 gives "3.0". NaN and the infinities have no script text: refused.
// - Texts (UTF-8): in double quotes, a backslash before every backslash and double quote. A text
//   holding a zero byte (which ends it) or a carriage return (which the reader skips), one that
//   is no well-formed UTF-8, one whose quoted form passes the reader's token limit
//   (kMaxTokenLength), one the file's encoding cannot hold, and a non-ASCII text in a file
//   whose header names no encoding (a script type without a header title: the reader would take
//   the text in its default encoding) are refused.
//
// The texts are the stored forms the writer (TScriptFileImpl::WriteCommand) writes so that they
// read back. TScriptCmdRef::AddPara keeps its own forms ("%f" for a float) for its callers. All
// functions may be called from any thread.
#pragma once

#include <string>

#include "xqplatform/export.h"
#include "xqplatform/xqvalue.h"

namespace NSXQ_script {

// What a text must fit: the file's encoding and whether its header names it.
struct XQ_API TScriptTextTarget {
    std::string encoding = "UTF-8";  // "UTF-8", "GBK" or "ISO8859-1"
    bool encodingNamed = true;       // the header has an "// encoding=..." line
};

// The target of a new file of `scriptType` in `encoding`: the header names the encoding when
// the type has a header title (ScriptTypeTitle).
XQ_API TScriptTextTarget ScriptTextTargetFor(unsigned int scriptType, const std::string& encoding);

// True when a whole number has a script text (it is within signed 32 bits): what
// ScriptValueText and MakeScriptValue decide for it, asked without making the text. A caller
// with millions of numbers asks this first; MakeScriptValue of such a number gives it back as
// the same whole number.
inline bool ScriptHoldsWholeNumber(long long value) { return value >= -2147483648LL && value <= 2147483647LL; }

// The script text of a value; false with the reason (a phrase such as "whole number beyond
// signed 32 bits") and `text` unchanged when there is none.
XQ_API bool ScriptValueText(long long value, std::string& text, std::string& reason);
XQ_API bool ScriptValueText(double value, std::string& text, std::string& reason);
XQ_API bool ScriptValueText(const std::string& utf8, const TScriptTextTarget& target, std::string& text,
                            std::string& reason);
// The script text of a text appended to `out` (whose room a caller with millions of texts
// keeps from one to the next); false with the reason and `out` as it was when there is none.
XQ_API bool AppendScriptValueText(const std::string& utf8, const TScriptTextTarget& target, std::string& out,
                                  std::string& reason);

// The same as a value for a command record: whole numbers as numbers, fractions as texts
// marked to be written as they stand, texts as one quoted string that the writer converts into
// the file's encoding.
XQ_API bool MakeScriptValue(long long value, XQValue& out, std::string& reason);
XQ_API bool MakeScriptValue(double value, XQValue& out, std::string& reason);
XQ_API bool MakeScriptValue(const std::string& utf8, const TScriptTextTarget& target, XQValue& out,
                            std::string& reason);

}  // namespace NSXQ_script
