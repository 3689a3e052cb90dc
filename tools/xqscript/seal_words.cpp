/*
 * Turns the library's report on a check code into the tool's words and decisions.
 * CheckCodeFindings reads the report's fields and lists findings with their places; the other
 * functions go through the library's SealStateOf or SealVerdict. No state is kept between calls.
 */
#include "seal_words.h"

namespace xqscript {

using NSXQ_script::CheckCodeState;

namespace {

std::string MalformedText(const NSXQ_script::TCheckCodeReport& report) {
    return "malformed check code (" + report.reason + ")";
}

}  // namespace

std::vector<CodeFinding> CheckCodeFindings(const NSXQ_script::TCheckCodeReport& report) {
    std::vector<CodeFinding> out;
    if (report.zeroByte) out.push_back({report.zeroLine, report.zeroColumn, true, "zero byte in the script"});
    switch (report.state) {
    case CheckCodeState::kMismatch:
        out.push_back({report.line, 1, true, "check code does not match the content"});
        break;
    case CheckCodeState::kMalformed: out.push_back({report.line, 1, true, MalformedText(report)}); break;
    default: break;
    }
    // Checked apart from the state above, so one report can give both a mismatch and content after
    // the code. The line feed is named only when no such content is reported, and it is the one
    // finding that is not an error.
    if (report.contentAfter)
        out.push_back({report.contentAfterLine, 1, true, "content after the check code (not covered by it)"});
    else if (report.lineFeedAfter)
        out.push_back({report.line, 1, false, "a line feed follows the check code (it should end the file)"});
    return out;
}

std::string VerifyVerdict(const NSXQ_script::TCheckCodeReport& report, bool& ok) {
    ok = NSXQ_script::SealStateOf(report) == NSXQ_script::SealState::kIntact;
    return NSXQ_script::SealVerdict(report);
}

bool SealIntact(const NSXQ_script::TCheckCodeReport& report) {
    return NSXQ_script::SealStateOf(report) == NSXQ_script::SealState::kIntact;
}

bool SealFailed(const NSXQ_script::TCheckCodeReport& report) {
    const NSXQ_script::SealState state = NSXQ_script::SealStateOf(report);
    // A file without a check code is neither intact nor failed, so this is not the negation of
    // SealIntact.
    return state != NSXQ_script::SealState::kNone && state != NSXQ_script::SealState::kIntact;
}

}  // namespace xqscript
