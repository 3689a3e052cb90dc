// xqscript check FILE...: every command an import would refuse, with the place and reason;
// commands missing from the catalogue; the check code; the header facts with --verbose.
#include <CLI/CLI.hpp>

#include <scriptutil/scriptutil.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "catalogue.h"
#include "input_file.h"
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

void PrintHeader(const std::string& path, const ImportReader& reader, unsigned long commands) {
    const NSXQ_script::TScriptHeaderFacts& h = reader.Header();
    std::cout << path << ": script version " << VersionText(h.version);
    if (!h.declaredVersion.empty()) std::cout << " (header line: " << h.declaredVersion << ")";
    std::cout << ", encoding " << h.encoding << ", slot flag "
              << (h.hasSlotFlag ? (h.slotFlag11 ? "1.1" : "1.0") : "none") << ", " << commands << " command"
              << (commands == 1 ? "" : "s") << "\n";
}

// 0, 1 or 2 for one file.
int CheckFile(const std::string& arg, const CheckArgs& args, float share, ProgressBar& bar) {
    // Path() is where the bytes are read from and Name() is what messages show. The reference path
    // below points into input, so input has to live as long as the messages do.
    InputFile input;
    ImportReader reader;
    if (!input.Open(arg, "check") || !reader.Open(input)) return kExitError;
    const std::string& path = input.Name();
    NSXQ_script::TCheckCodeReport code;
    std::string why;
    if (!NSXQ_script::CheckScriptFile(input.Path(), code, why)) {
        Error("cannot read " + path + ": " + why);
        return kExitError;
    }
    // The total is kept at 1 or more, so an empty file does not hand the gauge a total of zero.
    // share is the part of the whole bar that this file fills.
    NSXQ_script::ResetTotalCount(static_cast<unsigned long>(std::max(reader.Size(), 1L)), share);
    NSXQ_script::TScriptCmd cmd;
    NSXQ_script::TSourcePlace place;
    unsigned long commands = 0;
    bool error = false;
    // The reader tells the findings in file order as it goes: each batch is printed at once.
    auto print = [&](std::vector<Finding> findings) {
        if (findings.empty()) return;
        bar.Finish();
        // PrintFindings stands first so that it still runs once error is set; the other way round,
        // the short circuit would drop every batch after the first error.
        error = PrintFindings(std::cout, path, std::move(findings)) || error;
    };
    while (!ProgressBar::Interrupted() && reader.Next(cmd, place)) {
        ++commands;
        // The findings taken here include those the reader gathered on its way to this command, so
        // they are printed before the next command is read.
        std::vector<Finding> findings = reader.TakeFindings();
        std::string name;
        NSXQ_script::CmdNameConvert::GetCorrespondCmdName(name, cmd.GetCmdCode());
        NoteUnknownCommand(name, place, findings);
        print(std::move(findings));
    }
    // Findings made after the last accepted command have no later command to carry them out of the
    // loop.
    print(reader.TakeFindings());
    // The reader knows the column of a zero byte inside a command in characters.
    NSXQ_script::TSourcePlace zero;
    // This waits until the loop is over, because the reader learns of a zero byte only as it
    // passes it. The column is taken over only when both name the same line; otherwise the one
    // from CheckScriptFile stays.
    if (code.zeroByte && reader.FirstZeroByte(zero) && zero.line == code.zeroLine) code.zeroColumn = zero.column;
    std::vector<Finding> sealing;
    for (const auto& f : CheckCodeFindings(code)) sealing.push_back({{f.line, f.column}, f.error, f.text});
    print(std::move(sealing));
    bar.Finish();
    if (args.verbose && !Options().quiet) {
        PrintHeader(path, reader, commands);
        if (code.state == NSXQ_script::CheckCodeState::kNone) std::cout << path << ": no check code\n";
        if (code.state == NSXQ_script::CheckCodeState::kMatches) std::cout << path << ": check code matches\n";
    }
    return error ? kExitFindings : kExitOk;
}

int RunCheck(const CheckArgs& args) {
    ProgressBar bar(!Options().noProgress);
    NSXQ_script::ResetGaugeData();
    int rc = kExitOk;
    // The files option is required, so the divisor is not zero. With four files each one fills 25
    // percent of the bar.
    const float share = 100.0f / static_cast<float>(args.files.size());
    for (const auto& file : args.files) {
        if (ProgressBar::Interrupted()) break;
        // The largest exit code wins, so a clean file later in the list does not hide an earlier
        // failure, and an unreadable file does not stop the rest.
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
    // The parser fills these fields after this function has returned; the callback's copy of the
    // pointer keeps them alive until then.
    auto args = std::make_shared<CheckArgs>();
    CLI::App* sub = app.add_subcommand("check", "Report the commands an import would refuse, and the check code");
    sub->add_option("files", args->files, "Script files")->required();
    sub->add_flag("-v,--verbose", args->verbose, "Also print the header facts and the check-code state");
    sub->callback([args, &exitCode] { exitCode = RunCheck(*args); });
}

}  // namespace xqscript
