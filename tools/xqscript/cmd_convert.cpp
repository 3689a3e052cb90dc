// xqscript convert, slot-convert, seal and verify: rewriting scripts through the library's
// writers, and their check codes.
//
// Output goes through a PendingFile: a failure or Ctrl-C leaves no half-written file and the
// old one intact.
#include <CLI/CLI.hpp>

#include <scriptutil/scriptutil.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "catalogue.h"
#include "input_file.h"
#include "mml_text.h"
#include "pending_file.h"
#include "progress_bar.h"
#include "script_source.h"
#include "script_target.h"
#include "standard_output.h"
#include "seal_words.h"
#include "tool.h"

namespace xqscript {
namespace {

struct ConvertArgs {
    std::string in, out, encoding, scriptVersion;
    bool seal = false, noSeal = false, forceSeal = false, inPlace = false;
};

// Compares device and inode instead of the text of the paths, so links and different spellings of
// one file are recognised. A file that does not exist yet fails stat and counts as different,
// which lets a new output through.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The arguments before anything is read: the target, and the version to write. False, with
// the reason said.
bool CheckRewriteArgs(const ConvertArgs& a, std::string& target, unsigned long& version) {
    if (a.inPlace && !a.out.empty()) {
        Error("give either -o OUT or --in-place, not both");
        return false;
    }
    if (a.inPlace && a.in == "-") {
        Error("cannot rewrite <stdin> in place: it is no regular file");
        return false;
    }
    target = a.inPlace ? a.in : a.out;
    if (target.empty()) {
        Error("give the output with -o OUT, or --in-place");
        return false;
    }
    if (!a.scriptVersion.empty() && !ParseVersionText(a.scriptVersion, version)) {
        Error("script version \"" + a.scriptVersion + "\" is not of the form a.b.c.d");
        return false;
    }
    return true;
}

// Whether the output is sealed: on --seal, or when the input's code matched (unless
// --no-seal). Content whose code failed is sealed only with --force-seal: else false with
// `refused` set and the reason said.
bool SealsOutput(const ConvertArgs& a, const InputFile& input, bool& refused) {
    refused = false;
    NSXQ_script::TCheckCodeReport code;
    std::string why;
    const bool known = NSXQ_script::CheckScriptFile(input.Path(), code, why);
    bool ok = false;
    if (known && SealFailed(code) && (a.seal || a.forceSeal)) {
        if (a.forceSeal) return true;
        Error(input.Name() + ": " + VerifyVerdict(code, ok) +
              ": sealing its content would vouch for what the code no longer covers (--force-seal seals it anyway)");
        refused = true;
        return false;
    }
    if (a.seal || a.forceSeal) return true;
    if (a.noSeal || !known) return false;
    if (SealIntact(code)) return true;
    if (code.state != NSXQ_script::CheckCodeState::kNone)
        Info("xqscript: " + input.Name() + ": " + VerifyVerdict(code, ok) + "; the output is not sealed");
    return false;
}

// How copying the commands went.
struct CopyOutcome {
    bool ok = true;              // every write reached the file
    bool error = false;          // a refused command, or with --strict anything the reader had to guess
    bool strictRefused = false;  // ... of the latter: nothing is written then
    bool unwritable = false;     // a text the output's encoding cannot hold
    bool readFailed = false;     // a read of the input failed (said by the reader)
    int writeError = 0;          // errno of the failed write
};

// Reads every command of `reader` and writes it to `out`, re-escaped and in written forms;
// the reader's findings go to standard error as they come.
class CommandCopy {
public:
    CommandCopy(ImportReader& reader, NSXQ_script::TScriptFileImpl& out, const std::string& inName, ProgressBar& bar)
        : m_reader(reader), m_out(out), m_inName(inName), m_bar(bar) {}

    CopyOutcome Run(CopyOutcome result) {
        m_result = result;
        std::string unheld;  // a text the output's encoding cannot hold: the library would write it otherwise
        if (m_result.ok && m_out.GetEncodingFallback(unheld)) {
            Error(m_inName + ": error: the header text " + unheld + " cannot be written in " + m_out.GetEncoding());
            m_result.ok = false;
            m_result.unwritable = true;
        }
        const unsigned long version = m_reader.Header().version;
        NSXQ_script::TScriptCmd cmd;
        NSXQ_script::TSourcePlace place;
        while (m_result.ok && !StopRequested() && m_reader.Next(cmd, place)) {
            std::string name;
            NSXQ_script::CmdNameConvert::GetCorrespondCmdName(name, cmd.GetCmdCode());
            std::vector<Finding> findings = m_reader.TakeFindings();
            NoteUnknownCommand(name, place, findings);
            Report(std::move(findings));
            ToWrittenForms(cmd.m_paraList, version);
            errno = 0;
            m_result.ok = m_out.WriteCommand(cmd);
            if (!m_result.ok) m_result.writeError = errno;
            if (m_result.ok && m_out.GetEncodingFallback(unheld)) {
                Report({Finding{place, true, "the text " + unheld + " cannot be written in " + m_out.GetEncoding()}});
                m_result.ok = false;
                m_result.unwritable = true;
            }
        }
        Report(m_reader.TakeFindings());
        m_result.readFailed = m_reader.ReadFailed();
        return m_result;
    }

private:
    void Report(std::vector<Finding> findings) {
        if (findings.empty()) return;
        m_bar.Finish();
        for (const auto& f : findings) m_result.strictRefused = m_result.strictRefused || (f.error && Options().strict);
        m_result.error = PrintFindings(std::cerr, m_inName, std::move(findings)) || m_result.error;
    }

    ImportReader& m_reader;
    NSXQ_script::TScriptFileImpl& m_out;
    const std::string& m_inName;
    ProgressBar& m_bar;
    CopyOutcome m_result;
};

// Seals and flushes what was written; the errno of a failure in `result`.
void CloseOutput(NSXQ_script::TScriptFileImpl& out, bool seal, CopyOutcome& result) {
    errno = 0;
    if (result.ok && seal) result.ok = out.AddSHA256CheckCode();
    if (result.ok) result.ok = NSXQ_script::XQScriptErrMgr::Instance()->m_errorCode == 0;
    result.ok = out.FinishWrite() && result.ok;
    if (!result.ok && !result.writeError && !result.unwritable) result.writeError = errno;
}

// The exit code of a copy, the target put in place when all went well.
int Conclude(const ConvertArgs& a, ScriptTarget& target, const InputFile& input, bool seal, const CopyOutcome& r) {
    // A device or pipe is written as the commands go: only a file replaced at the end is kept.
    const std::string kept = target.Direct() ? " may hold part of the output" : " is unchanged";
    const std::string& shown = target.Shown();
    if (Interrupted()) {
        Error("interrupted; " + shown + kept);
        return kExitInterrupted;
    }
    if (r.unwritable) {
        Error(shown + (target.Direct() ? kept : " is not written"));
        return kExitFindings;
    }
    if (r.readFailed) {  // a part of a script is no converted script
        Error(shown + (target.Direct() ? kept : " is not written"));
        return kExitError;
    }
    if (!r.ok) {
        Error("writing " + shown + " failed: " + SystemReason(r.writeError) + "; it" + kept);
        return kExitError;
    }
    if (StopRequested()) return kExitError;  // standard output failed: said at the end
    if (r.strictRefused) {
        Error("--strict: " + input.Name() + " has errors; " + shown + " is not written");
        return kExitFindings;
    }
    if (!target.Commit()) {
        Error(target.Error());
        return kExitError;
    }
    if (seal && !a.seal && !a.forceSeal)
        Info("xqscript: " + shown + " is sealed, as " + input.Name() + " was (--no-seal leaves it unsealed)");
    if (r.error) Info("xqscript: the commands " + input.Name() + " refused are left out of " + shown);
    return r.error ? kExitFindings : kExitOk;
}

void SayWhenSlotsStay() {
    NSXQ_script::XQScriptEnumMgr::Loader tables;
    int on = 0;
    if (!NSXQ_script::GetEnumSwitch(NSXQ_script::XQEnumSwitches::kSlotConvert, on) || on == 0)
        Info("xqscript: slot renumbering is off in this installation (\"cvtswitch\"); slots stay as they are");
}

int Rewrite(const ConvertArgs& a, bool slotConvert) {
    std::string targetArg;
    unsigned long version = 0;
    if (!CheckRewriteArgs(a, targetArg, version)) return kExitError;
    InputFile input;
    if (!input.Open(a.in, slotConvert ? "slot-convert" : "convert")) return kExitError;
    if (a.inPlace && input.Spooled()) {
        Error("cannot rewrite " + input.Name() + " in place: it is no regular file");
        return kExitError;
    }
    if (!a.inPlace && !ScriptTarget::IsStandardOutput(a.out) && SameFile(input.Path(), a.out)) {
        Error(a.out + " is the input; use --in-place to rewrite it");
        return kExitError;
    }
    ImportReader reader;
    if (!reader.Open(input)) return kExitError;
    const NSXQ_script::TScriptHeaderFacts& h = reader.Header();
    bool refused = false;
    const bool seal = SealsOutput(a, input, refused);
    if (refused) return kExitFindings;
    if (slotConvert) SayWhenSlotsStay();
    ScriptTarget target(targetArg);
    if (!target.Ok()) {
        Error(target.Error());
        return kExitError;
    }
    // The header keeps the input's slot flag, management-system line, version and title.
    NSXQ_script::TScriptFileImpl out(seal ? 1 : 8);
    out.SetWriteEncoding(a.encoding.empty() ? h.encoding : a.encoding);
    if (!a.scriptVersion.empty()) out.SetWriteVersion(version);
    NSXQ_script::XQScriptErrMgr::Instance()->m_errorCode = 0;
    errno = 0;
    if (!out.OpenForWriteNoHead(target.Replacement())) {
        Error("cannot write " + target.Path() + ": " + SystemReason(errno));
        return kExitError;
    }
    ProgressBar bar(!Options().noProgress);
    NSXQ_script::ResetGaugeData();
    NSXQ_script::ResetTotalCount(static_cast<unsigned long>(std::max(reader.Size(), 1L)), 100);
    CopyOutcome begun;
    errno = 0;
    begun.ok = out.WriteHeader(h, static_cast<int>(::getuid()));
    if (!begun.ok) begun.writeError = errno;
    CopyOutcome result = CommandCopy(reader, out, input.Name(), bar).Run(begun);
    CloseOutput(out, seal, result);
    bar.Finish();
    return Conclude(a, target, input, seal, result);
}

// The check code of `file`; false, with "cannot VERB FILE: reason" said, when it cannot be read.
bool ReadCheckCode(const std::string& file, const char* verb, NSXQ_script::TCheckCodeReport& code) {
    std::string why;
    if (NSXQ_script::CheckScriptFile(file, code, why)) return true;
    Error(std::string("cannot ") + verb + " " + file + ": " + why);
    return false;
}

int RunVerify(const std::string& arg) {
    InputFile input;
    if (!input.Open(arg, "verify")) return kExitError;
    const std::string& file = input.Name();
    NSXQ_script::TCheckCodeReport code;
    if (!ReadCheckCode(input.Path(), "verify", code)) return kExitError;
    bool ok = false;
    // The verdict call also sets ok, which decides the exit code: 0 only for a code that it
    // accepts.
    std::cout << file << ": " << VerifyVerdict(code, ok) << "\n";
    return ok ? kExitOk : kExitFindings;
}

// Copies the bytes [from, to) of `in` to `out` in blocks; false on a read or write failure.
bool CopyBytes(FILE* in, uint64_t from, uint64_t to, FILE* out) {
    // An empty range succeeds without touching either file.
    if (from >= to) return true;
    if (::fseeko(in, static_cast<off_t>(from), SEEK_SET) != 0) return false;
    std::vector<char> block(65536);
    // Each round asks for no more than is left: 70000 bytes are copied as 65536 and then 4464.
    // Reaching the end of the file early is a failure, so a file that shrank meanwhile is not
    // sealed as if it were whole.
    for (uint64_t left = to - from; left > 0;) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
        size_t got = std::fread(block.data(), 1, want, in);
        if (got == 0 || std::fwrite(block.data(), 1, got, out) != got) return false;
        left -= got;
    }
    return true;
}

// Seals the file as it is: its bytes without an old check-code line (what followed that line
// is kept) and a new check-code line.
int RunSeal(const std::string& file) {
    NSXQ_script::TCheckCodeReport code;
    if (!ReadCheckCode(file, "seal", code)) return kExitError;
    if (SealIntact(code) && !code.lineFeedAfter) {
        Info(file + ": already sealed");
        return kExitOk;
    }
    FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) {
        Error("cannot open " + file + ": " + SystemReason(errno));
        return kExitError;
    }
    struct stat st {};
    const uint64_t size = ::fstat(::fileno(in), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    const bool hadCode = code.state != NSXQ_script::CheckCodeState::kNone;
    // The old code line ends after the marker, the stored text and its line feed.
    const uint64_t before = hadCode ? code.contentBytes : size;
    const uint64_t after =
        hadCode
            ? std::min<uint64_t>(size, code.contentBytes + NSXQ_script::kCheckCodeMarkerLength + code.stored.size() + 1)
            : size;
    PendingFile pending(file);
    NSXQ_script::TScriptFileImpl out(1);
    NSXQ_script::XQScriptErrMgr::Instance()->m_errorCode = 0;
    errno = 0;
    bool ok = pending.Ok() && out.OpenForWriteNoHead(pending.Replacement()) &&
              CopyBytes(in, 0, before, out.GetFileHandle()) &&
              (!code.contentAfter ||
               (std::fputc('\n', out.GetFileHandle()) != EOF && CopyBytes(in, after, size, out.GetFileHandle()))) &&
              out.AddSHA256CheckCode() && out.FinishWrite() &&
              NSXQ_script::XQScriptErrMgr::Instance()->m_errorCode == 0;
    const int why = errno;
    std::fclose(in);
    if (!ok || !pending.Commit()) {
        Error(!pending.Ok() || ok ? pending.Error()
                                  : "sealing " + file + " failed: " + SystemReason(why) + "; it is unchanged");
        return kExitError;
    }
    if (code.contentAfter) Info(file + ": the old check code was removed and what followed it is sealed too");
    else if (code.state == NSXQ_script::CheckCodeState::kMalformed)
        Info(file + ": the malformed check code was replaced");
    else if (code.state == NSXQ_script::CheckCodeState::kMismatch)
        Info(file + ": the old check code did not match and was replaced");
    else if (code.lineFeedAfter) Info(file + ": the line feed after the check code was removed");
    return kExitOk;
}

void AddRewriteOptions(CLI::App* sub, ConvertArgs& args, bool full) {
    sub->add_option("in", args.in, "Script to read")->required();
    sub->add_option("-o,--output", args.out, "Script to write");
    sub->add_flag("--in-place", args.inPlace, "Replace IN (through a temporary file and a rename)");
    sub->add_flag("--no-seal", args.noSeal, "Leave the output unsealed even when IN was sealed");
    if (!full) return;
    sub->add_option("--encoding", args.encoding, "Encoding of the output (default: that of IN)")
        ->check(CLI::IsMember({"UTF-8", "GBK", "ISO8859-1"}));
    sub->add_option("--script-version", args.scriptVersion, "Script version a.b.c.d written into the header");
    auto* seal = sub->add_flag("--seal", args.seal, "Close the output with a SHA-256 check code");
    auto* force = sub->add_flag("--force-seal", args.forceSeal,
                                "Seal the output even when the check code of IN does not match what it holds");
    seal->excludes("--no-seal");
    force->excludes("--no-seal");
}

}  // namespace

// Each callback holds its own shared pointer, which keeps the option values alive after this
// function returns. exitCode is captured by reference and has to exist until parsing is done.
void AddConvertCommands(CLI::App& app, int& exitCode) {
    auto conv = std::make_shared<ConvertArgs>();
    CLI::App* sub =
        app.add_subcommand("convert", "Rewrite a script: new header, encoding, escaping, wrapping, check code");
    AddRewriteOptions(sub, *conv, true);
    sub->callback([conv, &exitCode] { exitCode = Rewrite(*conv, false); });

    auto slot = std::make_shared<ConvertArgs>();
    sub = app.add_subcommand("slot-convert", "Rewrite a script with its slots renumbered for the other generation");
    AddRewriteOptions(sub, *slot, false);
    sub->callback([slot, &exitCode] { exitCode = Rewrite(*slot, true); });

    auto sealFile = std::make_shared<std::string>();
    sub = app.add_subcommand("seal", "Add (or renew) the SHA-256 check code of a script");
    sub->add_option("file", *sealFile, "Script file")->required();
    sub->callback([sealFile, &exitCode] { exitCode = RunSeal(*sealFile); });

    auto verifyFile = std::make_shared<std::string>();
    sub = app.add_subcommand("verify", "Verify the SHA-256 check code of a script");
    sub->add_option("file", *verifyFile, "Script file")->required();
    sub->callback([verifyFile, &exitCode] { exitCode = RunVerify(*verifyFile); });
}

}  // namespace xqscript
