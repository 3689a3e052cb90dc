// xqscript dump FILE: the commands an import gets, as JSON, JSON Lines or normalised MML.
#include <CLI/CLI.hpp>

#include <scriptutil/scriptutil.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "catalogue.h"
#include "command_json_writer.h"
#include "input_file.h"
#include "mml_text.h"
#include "progress_bar.h"
#include "script_source.h"
#include "seal_words.h"
#include "standard_output.h"
#include "tool.h"

namespace xqscript {
namespace {

// CLI11 fills these fields while it parses. The pair jsonl with format "mml" is refused in
// AddDumpCommand before RunDump is called.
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

// True when `input` carries a check code that fails: said as a warning, and its commands are
// marked so that build seals them only when forced.
bool FromFailedSeal(const InputFile& input) {
    NSXQ_script::TCheckCodeReport code;
    std::string why;
    // A file that CheckScriptFile cannot report on counts as not failed here, with no warning. The
    // dump then goes on without the mark.
    if (!NSXQ_script::CheckScriptFile(input.Path(), code, why) || !SealFailed(code)) return false;
    bool ok = false;
    Warning(input.Name() + ": " + VerifyVerdict(code, ok) + "; its commands are marked \"check_code_failed\"");
    return true;
}

// The output of one dump: a text flushed to standard output in blocks.
class DumpOutput {
public:
    // Format mml is tested first, then jsonl. The document form gives the JSON writer an indent of
    // 2, because each command sits two levels deep, inside the "commands" array of the outer
    // object; the line form gives -1, which keeps a command on one line.
    DumpOutput(const DumpArgs& args, bool failedSeal)
        : m_format(args.format == "mml" ? Format::kMml
                   : args.jsonl         ? Format::kLines
                                        : Format::kDocument),
          m_json(m_format == Format::kDocument ? 2 : -1),
          m_bFailedSeal(failedSeal) {}

    // The document's head, before its commands.
    void Begin(const std::string& file, const NSXQ_script::TScriptHeaderFacts& h) {
        if (m_format != Format::kDocument) return;
        m_text += "{\n  \"file\": ";
        CommandJsonWriter::AppendText(m_text, file);
        m_text += ",\n  \"encoding\": ";
        CommandJsonWriter::AppendText(m_text, h.encoding);
        m_text += ",\n  \"script_version\": ";
        CommandJsonWriter::AppendText(m_text, VersionText(h.version));
        if (m_bFailedSeal) m_text += ",\n  \"check_code_failed\": true";
        m_text += ",\n  \"commands\": [";
    }

    // Takes the command by non-const reference because the MML form re-escapes its parameters in
    // place. After the call the list may no longer be as it was read, so anything that needs the
    // read form has to run before.
    void Add(const std::string& name, NSXQ_script::TScriptCmd& cmd, unsigned long version) {
        switch (m_format) {
        case Format::kMml:
            ReescapeAll(cmd.m_paraList, version);
            m_text += CommandText(name, cmd.GetParaList());
            m_text += '\n';
            break;
        case Format::kLines:
            // Each line stands alone, so the failed check code is marked on every command; the
            // document form says it once in its head instead.
            m_json.Append(m_text, name, cmd, version, m_bFailedSeal);
            m_text += '\n';
            break;
        case Format::kDocument:
            // The separator goes before a command, not after it, so the last one leaves no
            // trailing comma. The four spaces match the writer's level 2, at which it also closes
            // the command's brace.
            m_text += m_nCommands ? ",\n    " : "\n    ";
            m_json.Append(m_text, name, cmd, version);
            break;
        }
        ++m_nCommands;
        // Tested only after a whole command was added, so a block is never cut inside one; the
        // text can pass 65536 bytes by the size of that last command.
        if (m_text.size() >= kBlock) Flush();
    }

    // The document's end.
    void End() {
        // Without commands the bracket opened by Begin closes on the same line, giving "commands":
        // []. Otherwise it gets a line of its own.
        if (m_format == Format::kDocument) m_text += m_nCommands ? "\n  ]\n}\n" : "]\n}\n";
        Flush();
    }

    void Flush() {
        StandardOutput::Get().Append(m_text);
        StandardOutput::Get().Flush();
        m_text.clear();
    }

private:
    enum class Format { kDocument, kLines, kMml };
    static constexpr size_t kBlock = size_t(1) << 16;

    // Must stay declared before m_json: members are initialised in declaration order, and m_json's
    // indent is computed from m_format.
    Format m_format;
    CommandJsonWriter m_json;
    bool m_bFailedSeal;
    std::string m_text;
    size_t m_nCommands = 0;
};

int RunDump(const DumpArgs& args) {
    InputFile input;
    ImportReader reader;
    if (!input.Open(args.file, "dump") || !reader.Open(input)) return kExitError;
    ProgressBar bar(!Options().noProgress);
    NSXQ_script::ResetGaugeData();
    // An empty file still gives a total of 1, never 0.
    NSXQ_script::ResetTotalCount(static_cast<unsigned long>(std::max(reader.Size(), 1L)), 100);
    const NSXQ_script::TScriptHeaderFacts& h = reader.Header();
    // The seal is checked while the output is being constructed, so its warning comes before any
    // of the dump is written.
    DumpOutput out(args, FromFailedSeal(input));
    // Interrupted, the document stays unfinished (and the exit code says so).
    out.Begin(input.Name(), h);
    bool error = false;
    NSXQ_script::TScriptCmd cmd;
    NSXQ_script::TSourcePlace place;
    // The stop test comes first, so that no further command is read once a stop was asked for.
    while (!StopRequested() && reader.Next(cmd, place)) {
        std::string name = NameOf(cmd.GetCmdCode());
        std::vector<Finding> findings = reader.TakeFindings();
        NoteUnknownCommand(name, place, findings);
        // The bar is ended and the earlier commands are flushed before the findings are printed,
        // so that on a shared terminal the messages appear after those commands and before the one
        // they belong to.
        if (!findings.empty()) {
            bar.Finish();
            out.Flush();
            // PrintFindings stands left of the ||: the other way round, an earlier error would
            // keep later findings from being printed.
            error = PrintFindings(std::cerr, input.Name(), std::move(findings)) || error;
        }
        out.Add(name, cmd, h.version);
    }
    bar.Finish();
    // Comes before the plain StopRequested test so that an interruption gets its own exit code.
    // The commands collected so far are still written, but End is not called.
    if (Interrupted()) {
        out.Flush();
        Error("interrupted");
        return kExitInterrupted;
    }
    if (StopRequested()) return kExitError;  // standard output failed: said at the end
    out.End();
    // Takes what the reader reported after the last command, which the loop had no chance to
    // print.
    error = PrintFindings(std::cerr, input.Name(), reader.TakeFindings()) || error;
    // A failed read outranks findings in the exit code. The document was already closed by End, so
    // well-formed output alone does not prove that the whole file was read.
    if (reader.ReadFailed()) return kExitError;
    return error ? kExitFindings : kExitOk;
}

}  // namespace

void AddDumpCommand(CLI::App& app, int& exitCode) {
    // Shared with the callback, because the options write into these arguments when the command
    // line is parsed, after this function has returned. exitCode is held by reference and must
    // live as long.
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
