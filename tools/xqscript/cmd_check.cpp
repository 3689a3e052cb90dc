// xqscript check FILE...: every command an import would refuse, with the place and reason;
// commands missing from the catalogue; the check code; the header facts with --verbose.
#include <CLI/CLI.hpp>

#include <scriptutil/scriptutil.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalogue.h"
#include "progress_bar.h"
#include "script_source.h"
#include "seal_words.h"
#include "tool.h"

namespace xqscript {
namespace {

struct CheckArgs {
    std::vector<std::string> files;
    bool verbose = false;
};

struct Finding {
    unsigned long line, column;
    bool error;
    std::string text;
    unsigned long endLine;  // line of the command's end, as the reader records it
    bool unknown = false;   // a command missing from the catalogue (the reader skips it)
};

// What the parser and the post-analysis make of each command text, with its place.
std::vector<Finding> Examine(const std::string& path, const std::string& encoding) {
    std::vector<Finding> out;
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) return out;
    CommandTextCursor cursor(fp, encoding);
    RWCString text;
    unsigned long endLine;
    while ((endLine = cursor.Next(text)) != 0 && !ProgressBar::Interrupted()) {
        NSXQ_script::MMLCmdStruct cmd;
        NSXQ_script::MMLParseError why;
        Finding f{0, 0, true, "", endLine};
        if (cursor.LastWasTooLong()) {
            cursor.Locate(text.std(), 0, f.line, f.column);
            f.text = "command text longer than " + std::to_string(NSXQ_script::kMaxCommandTextBytes) + " bytes";
        } else if (NSXQ_script::AnalyseOneCommandEx(text, cmd, why) != 0) {
            cursor.Locate(text.std(), why.offset, f.line, f.column);
            f.text = why.message;
        } else if (!NSXQ_script::RunPostAnalyseFuncs(cmd)) {
            cursor.Locate(text.std(), 0, f.line, f.column);
            f.text = "command \"" + cmd.cmdName.std() + "\" refused by a post-analysis check";
        } else if (!IsKnownCommand(cmd.cmdName.std())) {
            cursor.Locate(text.std(), 0, f.line, f.column);
            f.error = Options().strict;
            f.unknown = true;
            f.text = "unknown command \"" + cmd.cmdName.std() + "\" (not in the command catalogue)";
        } else {
            continue;
        }
        out.push_back(f);
    }
    std::fclose(fp);
    return out;
}

void PrintHeader(const std::string& path, const ImportReader& reader, unsigned long commands) {
    const NSXQ_script::TScriptHeaderFacts& h = reader.Header();
    std::cout << path << ": script version " << VersionText(h.version);
    if (!h.declaredVersion.empty()) std::cout << " (header line: " << h.declaredVersion << ")";
    std::cout << ", encoding " << h.encoding << ", slot flag "
              << (h.hasSlotFlag ? (h.slotFlag11 ? "1.1" : "1.0") : "none") << ", " << commands << " command"
              << (commands == 1 ? "" : "s") << "\n";
}

// 0, 1 or 2 for one file.
int CheckFile(const std::string& path, const CheckArgs& args, float share, ProgressBar& bar) {
    ImportReader reader;
    if (!reader.Open(path)) {
        Error("cannot open " + path);
        return kExitError;
    }
    NSXQ_script::ResetTotalCount(static_cast<unsigned long>(std::max(reader.Size(), 1L)), share);
    NSXQ_script::TScriptCmd cmd;
    unsigned long commands = 0;
    while (!ProgressBar::Interrupted() && reader.Next(cmd)) ++commands;

    // The reader's records decide what was refused; the texts say where and why.
    std::vector<Finding> findings = Examine(path, reader.Header().encoding);
    std::vector<Finding> shown;
    for (const auto& refused : reader.Refused()) {
        auto it = std::find_if(findings.begin(), findings.end(), [&](const Finding& f) {
            return !f.unknown && f.endLine == static_cast<unsigned long>(refused.lineNo);
        });
        if (it != findings.end()) {
            shown.push_back(*it);
            it->endLine = 0;  // each finding answers one record
        } else {
            shown.push_back({static_cast<unsigned long>(refused.lineNo), 1, true, "command refused", 0});
        }
    }
    for (const auto& f : findings)
        if (f.unknown) shown.push_back(f);
    NSXQ_script::TCheckCodeReport code;
    std::string why;
    if (!NSXQ_script::CheckScriptFile(path, code, why)) {
        Error("cannot read " + path + ": " + why);
        return kExitError;
    }
    for (const auto& f : CheckCodeFindings(code)) shown.push_back({f.line, f.column, f.error, f.text, 0});
    std::stable_sort(shown.begin(), shown.end(), [](const Finding& a, const Finding& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });

    int rc = kExitOk;
    bar.Finish();
    if (args.verbose && !Options().quiet) PrintHeader(path, reader, commands);
    for (const auto& f : shown) {
        if (f.error) rc = kExitFindings;
        if (!f.error && Options().quiet) continue;
        std::cout << path << ":" << f.line << ":" << f.column << ": " << (f.error ? "error" : "warning") << ": "
                  << f.text << "\n";
    }

    if (args.verbose && !Options().quiet) {
        if (code.state == NSXQ_script::CheckCodeState::kNone) std::cout << path << ": no check code\n";
        if (code.state == NSXQ_script::CheckCodeState::kMatches) std::cout << path << ": check code matches\n";
    }
    return rc;
}

int RunCheck(const CheckArgs& args) {
    ProgressBar bar(!Options().noProgress);
    NSXQ_script::ResetGaugeData();
    int rc = kExitOk;
    const float share = 100.0f / static_cast<float>(args.files.size());
    for (const auto& file : args.files) {
        if (ProgressBar::Interrupted()) break;
        rc = std::max(rc, CheckFile(file, args, share, bar));
    }
    bar.Finish();
    if (ProgressBar::Interrupted()) {
        Error("interrupted");
        return kExitInterrupted;
    }
    return rc;
}

}  // namespace

void AddCheckCommand(CLI::App& app, int& exitCode) {
    auto args = std::make_shared<CheckArgs>();
    CLI::App* sub = app.add_subcommand("check", "Report the commands an import would refuse, and the check code");
    sub->add_option("files", args->files, "Script files")->required();
    sub->add_flag("-v,--verbose", args->verbose, "Also print the header facts and the check-code state");
    sub->callback([args, &exitCode] { exitCode = RunCheck(*args); });
}

}  // namespace xqscript
