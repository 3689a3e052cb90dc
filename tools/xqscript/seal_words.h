// What the tool says of a file's check code (the library's report, scriptcheckcode.h).
#pragma once

#include <scriptutil/scriptutil.h>

#include <string>
#include <vector>

namespace xqscript {

// One finding about the check code or the bytes it covers, with its place.
struct CodeFinding {
    unsigned long line, column;
    bool error;
    std::string text;
};

// The findings of `report`: a stale or malformed code, content after it, a line feed after it,
// a zero byte in the file. Empty for an intact sealed file and for a file without code and
// without zero byte.
std::vector<CodeFinding> CheckCodeFindings(const NSXQ_script::TCheckCodeReport& report);

// The one-line verdict of `verify` (the library's SealVerdict) and whether it is a success
// (SealState::kIntact).
std::string VerifyVerdict(const NSXQ_script::TCheckCodeReport& report, bool& ok);

// True when the file was sealed and its code matched all it holds.
bool SealIntact(const NSXQ_script::TCheckCodeReport& report);
// True when the file carries a check code that fails (stale, malformed, content after it):
// sealing what it holds again needs --force-seal.
bool SealFailed(const NSXQ_script::TCheckCodeReport& report);

}  // namespace xqscript
