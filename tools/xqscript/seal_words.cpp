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
    if (report.contentAfter)
        out.push_back({report.contentAfterLine, 1, true, "content after the check code (not covered by it)"});
    else if (report.lineFeedAfter)
        out.push_back({report.line, 1, false, "a line feed follows the check code (it should end the file)"});
    return out;
}

std::string VerifyVerdict(const NSXQ_script::TCheckCodeReport& report, bool& ok) {
    ok = false;
    std::string verdict;
    switch (report.state) {
    case CheckCodeState::kNone: return "no check code";
    case CheckCodeState::kMalformed: return MalformedText(report);
    case CheckCodeState::kMismatch: verdict = "check code does not match the content"; break;
    case CheckCodeState::kMatches:
        ok = !report.contentAfter;
        verdict = "check code matches";
        break;
    }
    if (report.contentAfter)
        verdict += "; line " + std::to_string(report.contentAfterLine) + " and on come after it and are not covered";
    else if (report.lineFeedAfter) verdict += "; a line feed follows it";
    return verdict;
}

bool SealIntact(const NSXQ_script::TCheckCodeReport& report) {
    return report.state == CheckCodeState::kMatches && !report.contentAfter;
}

bool SealFailed(const NSXQ_script::TCheckCodeReport& report) {
    return report.state != NSXQ_script::CheckCodeState::kNone && !SealIntact(report);
}

}  // namespace xqscript
