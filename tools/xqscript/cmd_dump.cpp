// xqscript dump FILE: the commands an import gets, as JSON, JSON Lines or normalised MML.
#include <CLI/CLI.hpp>

#include <scriptutil/scriptutil.h>

#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "command_json.h"
#include "input_file.h"
#include "mml_text.h"
#include "progress_bar.h"
#include "script_source.h"
#include "tool.h"

namespace xqscript {
namespace {

struct DumpArgs {
    std::string file;
    std::string format = "json";
    bool jsonl = false;
};

std::string NameOf(unsigned long code) {
    std::string name;
    NSXQ_script::CmdNameConvert::GetCorrespondCmdName(name, code);
    return name;
}

int RunDump(const DumpArgs& args) {
    InputFile input;
    if (!input.Open(args.file)) return kExitError;
    ImportReader reader;
    if (!reader.Open(input.Path())) {
        Error(CannotOpen(input.Name()));
        return kExitError;
    }
    ProgressBar bar(!Options().noProgress);
    NSXQ_script::ResetGaugeData();
    NSXQ_script::ResetTotalCount(static_cast<unsigned long>(std::max(reader.Size(), 1L)), 100);
    const HeaderFacts& h = reader.Header();
    nlohmann::ordered_json doc = {{"file", input.Name()},
                          {"encoding", h.encoding},
                          {"script_version", VersionText(h.version)},
                          {"commands", nlohmann::ordered_json::array()}};
    NSXQ_script::TScriptCmd cmd;
    while (!ProgressBar::Interrupted() && reader.Next(cmd)) {
        std::string name = NameOf(cmd.GetCmdCode());
        if (args.format == "mml" || args.jsonl) bar.Finish();
        if (args.format == "mml") {
            NSXQ_script::MMLParaList list = cmd.GetParaList();
            ReescapeAll(list, h.version);
            std::cout << CommandText(name, list) << "\n";
        } else if (args.jsonl) {
            std::cout << CommandJson(name, cmd, h.version).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                      << "\n";
        } else {
            doc["commands"].push_back(CommandJson(name, cmd, h.version));
        }
    }
    bar.Finish();
    if (ProgressBar::Interrupted()) {
        Error("interrupted");
        return kExitInterrupted;
    }
    if (args.format == "json" && !args.jsonl)
        std::cout << doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    int rc = kExitOk;
    for (const auto& refused : reader.Refused()) {
        Error(input.Name() + ":" + std::to_string(refused.lineNo) + ": command refused (see xqscript check)");
        rc = kExitFindings;
    }
    return rc;
}

}  // namespace

void AddDumpCommand(CLI::App& app, int& exitCode) {
    auto args = std::make_shared<DumpArgs>();
    CLI::App* sub = app.add_subcommand("dump", "Print the commands as JSON or as normalised MML");
    sub->add_option("file", args->file, "Script file")->required();
    sub->add_option("--format", args->format, "json or mml")->check(CLI::IsMember({"json", "mml"}));
    sub->add_flag("--jsonl", args->jsonl, "One JSON object per command and line, streamed");
    sub->callback([args, &exitCode] {
        if (args->jsonl && args->format != "json") {
            Error("--jsonl goes with --format json");
            exitCode = kExitError;
            return;
        }
        exitCode = RunDump(*args);
    });
}

}  // namespace xqscript
