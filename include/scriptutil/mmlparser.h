// The MML command parser: one command text into an MMLCmdStruct.
//
// AnalyseOneCommand accepts exactly the command grammar (":name:{a=1,b=x&y,c={d=2}};"),
// expands name lists and number ranges, and reports syntax errors on standard output as the
// script tools expect. It may be called from any thread; each call works on its own state.
#pragma once

#include <cstddef>
#include <string>

#include "scriptutil/mmlcmd.h"
#include "xqplatform/export.h"
#include "xqplatform/rwcstring.h"

namespace NSXQ_script {

// Longest token the scanner accepts.
constexpr size_t kMaxTokenLength = 65536;

// 0 when `text` (read up to its first zero byte) is a command, with `cmd` filled; 1 otherwise,
// after "Script parse error : syntax error \n" (or the token-length message) on standard
// output. The record of a rejected text holds what was assembled before the error.
XQ_API int AnalyseOneCommand(const RWCString& text, MMLCmdStruct& cmd);

// Why a text was refused, for tools that point at the place.
struct XQ_API MMLParseError {
    enum Kind { None = 0, Syntax, TokenTooLong, StackOverflow };
    Kind kind = None;
    size_t offset = 0;          // byte offset of the offending token in the text
    unsigned long line = 1;     // 1-based line of that token within the text
    unsigned long column = 1;   // 1-based byte column of that token within its line
    std::string unexpected;     // the token found ("end of text" at the end)
    std::string expected;       // what could have stood there, e.g. "\",\" or \"}\""
    std::string message;        // one line: "unexpected X, expected Y" or the length message
};

// As AnalyseOneCommand, but prints nothing and describes a refusal in `error`.
XQ_API int AnalyseOneCommandEx(const RWCString& text, MMLCmdStruct& cmd, MMLParseError& error);

// A check or rewrite applied to every parsed command by the script readers.
using PostAnalyseFunc = bool (*)(MMLCmdStruct& cmd);

// Constructing one registers the function (registration order is call order; no check for
// null or duplicates). Register at start-up, not while another thread reads scripts.
class XQ_API AutoRegisterPostAnalyseFunc {
public:
    explicit AutoRegisterPostAnalyseFunc(PostAnalyseFunc func);
    AutoRegisterPostAnalyseFunc& operator=(const AutoRegisterPostAnalyseFunc&) { return *this; }
};

// Runs the registered functions in order; false as soon as one returns false.
XQ_API bool RunPostAnalyseFuncs(MMLCmdStruct& cmd);

}  // namespace NSXQ_script
