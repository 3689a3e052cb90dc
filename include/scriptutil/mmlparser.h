// The MML command parser: one command text into an MMLCmdStruct.
//
// AnalyseOneCommand accepts exactly the command grammar (":name:{a=1,b=x&y,c={d=2}};"),
// expands name lists and number ranges, and reports syntax errors as one message through the
// host's message sink (standard output with the default host, as the script tools expect;
// xqplatform/xqhost.h). Nothing after the closing semicolon is read.
//
// Threads: any thread may call the parser, and parses of different threads run at the same
// time: each call keeps its scanner and parser state to itself and the tables it reads are
// constant, so no lock is taken. The record and error passed in belong to the caller's thread.
//
// Bounds against hostile input (a text beyond them is refused, see each constant):
// kMaxTokenLength, kMaxNestingDepth, kMaxRangeValues, kMaxCommandValues.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "scriptutil/mmlcmd.h"
#include "xqplatform/export.h"
#include "xqplatform/rwcstring.h"

namespace NSXQ_script {

// Characters one scan may examine, counted from the first character of a token up to the last
// one looked at (the character that ends the match included). One more makes the scan fail
// with "Input string too long, limit 65536\n". A bracketed string is examined up to the next
// double quote or the end of the text, a run of blanks as a whole.
constexpr size_t kMaxTokenLength = 65536;

// Object groups may nest this deep below the command's parameter list. The records are
// destroyed and copied recursively, so deeper texts are refused ("yacc stack overflow") rather
// than built into a tree that could exhaust a thread's stack later.
constexpr size_t kMaxNestingDepth = 1000;

// A number range a&&b may expand to at most this many values; a larger one is a syntax error.
// Both bounds of a range must be the numbers written: a bound beyond the signed 32-bit range
// ("1&&4000000000", "4294967295&&1", "0x80000000&&1") is a syntax error ("range bound out of
// the 32-bit range"), never a range of the truncated numbers. A single number keeps atoi's
// truncation.
constexpr size_t kMaxRangeValues = 1000000;

// A command may hold at most this many names and values once ranges and name lists are
// expanded (each name of "a&b=1&2" carries its own copy of the values); beyond it the text is
// a syntax error. Real commands hold a few hundred; the bound keeps a 35-byte text such as
// ":c:{1&&999999=1};" from taking a hundred megabytes. The script readers take the bound from
// the setting "ScriptMaxCommandValues" (see ReadScriptLimits in scriptutil/scriptlimits.h).
constexpr size_t kMaxCommandValues = 65536;

// 0 when `text` (read up to its first zero byte) is a command, with `cmd` filled; 1 otherwise,
// after one message to the host's message sink: "Script parse error : syntax error \n", "Script parse
// error : yacc stack overflow \n" (nesting too deep, or memory exhausted) or "Input string too
// long, limit 65536\n". `cmd` is emptied first; the record of a rejected text holds what was
// assembled before the error (its contents are not meant to be used).
XQ_API int AnalyseOneCommand(const RWCString& text, MMLCmdStruct& cmd);

// Why a text was refused, for tools that point at the place.
struct XQ_API MMLParseError {
    enum Kind { None = 0, Syntax, TokenTooLong, StackOverflow };
    Kind kind = None;
    size_t offset = 0;         // byte offset of the offending token in the text
    unsigned long line = 1;    // 1-based line of that token within the text
    unsigned long column = 1;  // 1-based byte column of that token within its line
    std::string unexpected;    // the token found ("end of text" at the end)
    std::string expected;      // what could have stood there, e.g. "\",\" or \"}\""; empty
                               // exactly when a bound (or memory) refused the text
    std::string message;       // one line: "unexpected X, expected Y", or what bound was hit
};

// As AnalyseOneCommand, but prints nothing and describes a refusal in `error` (reset to kind
// None when the text is accepted). A range or command beyond its bound is kind Syntax with
// the range as `unexpected`; nesting beyond kMaxNestingDepth is StackOverflow.
XQ_API int AnalyseOneCommandEx(const RWCString& text, MMLCmdStruct& cmd, MMLParseError& error);

// As AnalyseOneCommandEx with a bound of `maxCommandValues` names and values instead of
// kMaxCommandValues (0 stands for kMaxCommandValues).
XQ_API int AnalyseOneCommandEx(const RWCString& text, MMLCmdStruct& cmd, MMLParseError& error, size_t maxCommandValues);

// One piece of a command text as the parser read it, for editors and checkers that point at
// the words of a command: its name, each parameter name, each value.
struct XQ_API MMLTextItem {
    enum Role { CommandName, ParaName, Value };
    Role role = CommandName;
    size_t offset = 0;  // first byte in the text
    size_t length = 0;  // bytes it covers (a range "1&&4" as a whole; a string with its quotes)
    // Object groups around it: 0 in the command's own parameter list.
    size_t depth = 0;
    // For a ParaName and a Value: the index (in the item list) of the first name of its
    // parameter, the name under which the record keeps it (see "a&b=1" in the grammar).
    size_t paraItem = 0;
    // The token: a plain word, a double-quoted or bracketed string (quotes included in the
    // place), a whole number, a fraction, or a number range.
    enum Kind { Word, String, Number, Fraction, Range };
    Kind kind = Word;
};

// What the grammar would take next where a refused text stopped (the end of a text cut short
// by an editor's cursor, say): MMLParseError::expected as a kind.
enum class MMLExpected { Nothing, CommandName, ParaName, Value, Other };

// As AnalyseOneCommandEx, and appends to `items` every name and value read, in text order, up
// to the end of the command or the place of the refusal; `next` tells what would have been
// taken there (Nothing for an accepted text). `items` is emptied first.
XQ_API int ListCommandItems(const RWCString& text, std::vector<MMLTextItem>& items, MMLParseError& error,
                            MMLExpected& next);

// A check or rewrite applied to every parsed command by the script readers.
using PostAnalyseFunc = bool (*)(MMLCmdStruct& cmd);

// Constructing one registers the function (registration order is call order; no check for
// null or duplicates). Register at start-up, not while another thread reads scripts.
class XQ_API AutoRegisterPostAnalyseFunc {
public:
    explicit AutoRegisterPostAnalyseFunc(PostAnalyseFunc func);
    AutoRegisterPostAnalyseFunc& operator=(const AutoRegisterPostAnalyseFunc&) { return *this; }
};

// Lets the script readers read every command the parser accepts: registers (once per process;
// further calls do nothing) a post-analysis function that gives each name without a code one of
// the reserved range (CodeOfCommandName, cmdnameconvert.h). For callers without handlers (tools,
// scripting); call at start-up.
XQ_API void RegisterUnseenCommandNames();

// Runs the registered functions in order; false as soon as one returns false (the later ones
// are not called), true when all return true or none is registered. A null entry is skipped.
XQ_API bool RunPostAnalyseFuncs(MMLCmdStruct& cmd);

}  // namespace NSXQ_script
