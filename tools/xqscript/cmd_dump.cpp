// xqscript dump FILE: the commands an import gets, as JSON, JSON Lines or normalised MML.
#include <CLI/CLI.hpp>

#include <scriptutil/scriptutil.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "catalogue.h"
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

// The one JSON document of the whole file, written as the commands come, in the layout of
// nlohmann's dump with an indent of 2: memory stays flat whatever the number of commands.
class StreamedDocument {
public:
    explicit StreamedDocument(std::ostream& out) : m_out(out) {}
    void Begin(const std::string& file, const NSXQ_script::TScriptHeaderFacts& h) {
        m_out << "{\n  \"file\": " << Text(file) << ",\n  \"encoding\": " << Text(h.encoding)
              << ",\n  \"script_version\": " << Text(VersionText(h.version)) << ",\n  \"commands\": [";
    }
    void Add(const nlohmann::ordered_json& command) {
        m_out << (m_bAny ? ",\n" : "\n");
        m_bAny = true;
        const std::string text = command.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        // A dumped text holds no raw line feed: every line feed is one of the layout.
        size_t begin = 0;
        for (;;) {
            size_t end = text.find('\n', begin);
            m_out << "    " << text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
            if (end == std::string::npos) break;
            m_out << "\n";
            begin = end + 1;
        }
    }
    void End() { m_out << (m_bAny ? "\n  ]\n}\n" : "]\n}\n"); }

private:
    static std::string Text(const std::string& s) {
        return nlohmann::ordered_json(s).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
    std::ostream& m_out;
    bool m_bAny = false;
};

int RunDump(const DumpArgs& args) {
    InputFile input;
    ImportReader reader;
    if (!input.Open(args.file, "dump") || !reader.Open(input)) return kExitError;
    ProgressBar bar(!Options().noProgress);
    NSXQ_script::ResetGaugeData();
    NSXQ_script::ResetTotalCount(static_cast<unsigned long>(std::max(reader.Size(), 1L)), 100);
    const NSXQ_script::TScriptHeaderFacts& h = reader.Header();
    const bool document = args.format == "json" && !args.jsonl;
    // Interrupted, the document stays unfinished (and the exit code says so).
    StreamedDocument doc(std::cout);
    if (document) doc.Begin(input.Name(), h);
    bool error = false;
    NSXQ_script::TScriptCmd cmd;
    NSXQ_script::TSourcePlace place;
    while (!ProgressBar::Interrupted() && reader.Next(cmd, place)) {
        std::string name = NameOf(cmd.GetCmdCode());
        bar.Finish();
        std::vector<Finding> findings = reader.TakeFindings();
        NoteUnknownCommand(name, place, findings);
        if (!findings.empty()) {
            std::cout.flush();
            error = PrintFindings(std::cerr, input.Name(), std::move(findings)) || error;
        }
        if (args.format == "mml") {
            NSXQ_script::MMLParaList list = cmd.GetParaList();
            ReescapeAll(list, h.version);
            std::cout << CommandText(name, list) << "\n";
        } else if (args.jsonl) {
            std::cout << CommandJson(name, cmd, h.version)
                             .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                      << "\n";
        } else {
            doc.Add(CommandJson(name, cmd, h.version));
        }
    }
    bar.Finish();
    if (ProgressBar::Interrupted()) {
        std::cout.flush();
        Error("interrupted");
        return kExitInterrupted;
    }
    if (document) doc.End();
    std::cout.flush();
    error = PrintFindings(std::cerr, input.Name(), reader.TakeFindings()) || error;
    if (reader.ReadFailed()) return kExitError;
    return error ? kExitFindings : kExitOk;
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
