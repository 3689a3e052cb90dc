// xqscript check FILE...: every command an import would refuse, with the place and reason;
// commands missing from the catalogue; enumerated texts the tables lack; the check code; the
// header facts with --verbose.
#include <CLI/CLI.hpp>

#include <scriptutil/scriptutil.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "input_file.h"
#include "progress_bar.h"
#include "script_check.h"
#include "tool.h"

namespace xqscript {
namespace {

struct CheckArgs {
    std::vector<std::string> files;
    bool verbose = false;
};

void PrintHeader(const std::string& path, const NSXQ_script::TScriptHeaderFacts& h, unsigned long commands) {
    std::cout << path << ": script version " << VersionText(h.version);
    if (!h.declaredVersion.empty()) std::cout << " (header line: " << h.declaredVersion << ")";
    std::cout << ", encoding " << h.encoding << ", slot flag "
              << (h.hasSlotFlag ? (h.slotFlag11 ? "1.1" : "1.0") : "none") << ", " << commands << " command"
              << (commands == 1 ? "" : "s") << "\n";
}

// Prints each batch of findings as it comes, after the progress bar.
class PrintingObserver : public CheckObserver {
public:
    PrintingObserver(const std::string& path, ProgressBar& bar) : m_path(path), m_bar(bar) {}
    void OnFindings(std::vector<Finding> findings) override {
        m_bar.Finish();
        m_bError = PrintFindings(std::cout, m_path, std::move(findings)) || m_bError;
    }
    bool Stop() override { return ProgressBar::Interrupted(); }
    bool Error() const { return m_bError; }

private:
    const std::string& m_path;
    ProgressBar& m_bar;
    bool m_bError = false;
};

// 0, 1 or 2 for one file.
int CheckFile(const std::string& arg, const CheckArgs& args, float share, ProgressBar& bar) {
    InputFile input;
    if (!input.Open(arg, "check")) return kExitError;
    const std::string& path = input.Name();
    PrintingObserver observer(path, bar);
    CheckSummary summary;
    if (!CheckScript(input, observer, summary, share)) return kExitError;
    bar.Finish();
    if (args.verbose && !Options().quiet) {
        PrintHeader(path, summary.header, summary.commands);
        if (summary.code.state == NSXQ_script::CheckCodeState::kNone) std::cout << path << ": no check code\n";
        if (summary.code.state == NSXQ_script::CheckCodeState::kMatches) std::cout << path << ": check code matches\n";
    }
    return observer.Error() ? kExitFindings : kExitOk;
}

int RunCheck(const CheckArgs& args) {
    // Enumerated texts are checked against the installed tables when they load.
    NSXQ_script::XQScriptEnumMgr::Loader tables;
    if (tables.Result() != 0)
        Info(std::string("cannot load the enumeration table ") + NSXQ_util::GetORBRootPath() +
             NSXQ_script::XQScriptEnumMgr::kDefaultEnumFile + ": enumerated texts are not checked");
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
    // The parser fills these fields after this function has returned; the callback's copy of the
    // pointer keeps them alive until then.
    auto args = std::make_shared<CheckArgs>();
    CLI::App* sub = app.add_subcommand("check", "Report the commands an import would refuse, and the check code");
    sub->add_option("files", args->files, "Script files")->required();
    sub->add_flag("-v,--verbose", args->verbose, "Also print the header facts and the check-code state");
    sub->callback([args, &exitCode] { exitCode = RunCheck(*args); });
}

}  // namespace xqscript
