// xqscript convert, slot-convert, seal and verify: rewriting scripts through the library's
// writers, and their check codes.
//
// Output is written to a temporary file beside its final place and renamed over it only once
// it is complete, so a failure or Ctrl-C leaves no half-written file and the old one intact.
#include <CLI/CLI.hpp>

#include <scriptutil/scriptutil.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>

#include "check_code.h"
#include "mml_text.h"
#include "pending_file.h"
#include "progress_bar.h"
#include "script_source.h"
#include "tool.h"

namespace xqscript {
namespace {

struct ConvertArgs {
    std::string in, out, encoding, scriptVersion;
    bool seal = false, inPlace = false;
};

// The library's writer with the encoding of the output chosen by the tool.
class ScriptWriter : public NSXQ_script::TScriptFileImpl {
public:
    explicit ScriptWriter(unsigned int type) : TScriptFileImpl(type) {}
    void SetEncoding(const std::string& encoding) { m_strEncoding = encoding; }
};

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string UserName() {
    const passwd* pw = ::getpwuid(::getuid());
    return pw && pw->pw_name ? pw->pw_name : "unknown";
}

std::string Now() {
    std::time_t t = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&t, &local);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return buf;
}

// The title line of the source: its first "// " line that is none of the other header lines.
std::string TitleOf(const std::string& path) {
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) return "";
    char line[512];
    std::string title;
    static const char* const kOther[] = {"// SlotFlagVer=", "// EMS version = ", "//{{script_version=",
                                         "// encoding=", "// LUMEN NM version = "};
    for (int i = 0; i < 8 && std::fgets(line, sizeof line, fp); ++i) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (text.rfind("// ", 0) != 0 || text.find(" Created by ") != std::string::npos) continue;
        bool other = false;
        for (const char* marker : kOther) other = other || text.rfind(marker, 0) == 0;
        if (!other) {
            title = text.substr(3);
            break;
        }
    }
    std::fclose(fp);
    return title;
}

bool WriteHeader(ScriptWriter& out, const HeaderFacts& h, const std::string& title, const std::string& version) {
    std::string head = std::string("// SlotFlagVer=") + (h.hasSlotFlag && !h.slotFlag11 ? "1.0" : "1.1") + " \n";
    out.WriteAnnotationCommand(head.c_str());
    if (!h.emsLine.empty()) {
        out.WriteAnnotationCommand((h.emsLine + "\n").c_str());
    } else {
        NSXQ_script::WriteNMVersion(out.GetFileHandle());
    }
    std::string rest = "//{{script_version=" + version + "}}\n// " + title + "\n// " + Now() + " Created by " +
                       UserName() + "\n// encoding=\"" + out.GetEncoding() + "\"\n\n";
    out.WriteAnnotationCommand(rest.c_str());
    return NSXQ_script::XQScriptErrMgr::Instance()->m_errorCode == 0;
}

int Rewrite(const ConvertArgs& a, bool slotConvert) {
    std::string target = a.inPlace ? a.in : a.out;
    if (target.empty()) {
        Error("give the output with -o OUT, or --in-place");
        return kExitError;
    }
    if (!a.inPlace && SameFile(a.in, a.out)) {
        Error(a.out + " is the input; use --in-place to rewrite it");
        return kExitError;
    }
    unsigned long version = 0;
    if (!a.scriptVersion.empty() && !ParseVersionText(a.scriptVersion, version)) {
        Error("script version \"" + a.scriptVersion + "\" is not of the form a.b.c.d");
        return kExitError;
    }
    ImportReader reader;
    if (!reader.Open(a.in)) {
        Error("cannot open " + a.in);
        return kExitError;
    }
    const HeaderFacts& h = reader.Header();
    if (slotConvert) {
        NSXQ_script::XQScriptEnumMgr::Loader tables;
        int on = 0;
        if (!NSXQ_script::GetEnumSwitch(NSXQ_script::XQEnumSwitches::kSlotConvert, on) || on == 0)
            Info("xqscript: slot renumbering is off in this installation (\"cvtswitch\"); slots stay as they are");
    }
    PendingFile pending(target);
    if (!pending.Ok()) {
        Error("cannot create a file beside " + target + ": " + std::strerror(errno));
        return kExitError;
    }
    std::string versionText = !a.scriptVersion.empty() ? a.scriptVersion
                              : ParseVersionText(h.declaredVersion, version) ? h.declaredVersion
                                                                             : VersionText(h.version);
    ScriptWriter out(a.seal ? 1 : 8);
    out.SetEncoding(a.encoding.empty() ? h.encoding : a.encoding);
    NSXQ_script::XQScriptErrMgr::Instance()->m_errorCode = 0;
    if (!out.OpenForWriteNoHead(pending.Dir().c_str(), pending.Name().c_str(), true)) {
        Error("cannot write " + pending.Path());
        return kExitError;
    }
    ProgressBar bar(!Options().noProgress);
    NSXQ_script::ResetGaugeData();
    NSXQ_script::ResetTotalCount(static_cast<unsigned long>(std::max(reader.Size(), 1L)), 100);
    bool ok = WriteHeader(out, h, TitleOf(a.in), versionText);
    NSXQ_script::TScriptCmd cmd;
    while (ok && !ProgressBar::Interrupted() && reader.Next(cmd)) {
        ReescapeAll(cmd.m_paraList, h.version);
        ToWrittenForms(cmd.m_paraList);
        ok = out.WriteCommand(cmd);
    }
    if (ok && a.seal) ok = out.AddSHA256CheckCode();
    ok = ok && std::fflush(out.GetFileHandle()) == 0 && NSXQ_script::XQScriptErrMgr::Instance()->m_errorCode == 0;
    bar.Finish();
    if (ProgressBar::Interrupted()) {
        Error("interrupted; " + target + " is unchanged");
        return kExitInterrupted;
    }
    if (!ok) {
        Error("writing " + target + " failed; it is unchanged");
        return kExitError;
    }
    if (!pending.Commit()) {
        Error("cannot rename the new file to " + target + ": " + std::strerror(errno));
        return kExitError;
    }
    int rc = kExitOk;
    for (const auto& refused : reader.Refused()) {
        Error(a.in + ":" + std::to_string(refused.lineNo) + ": command refused and left out (see xqscript check)");
        rc = kExitFindings;
    }
    return rc;
}

int RunVerify(const std::string& file) {
    CheckCodeState code;
    if (!ReadCheckCode(file, code)) {
        Error("cannot open " + file);
        return kExitError;
    }
    const char* verdict = !code.present      ? "no check code"
                          : !code.wellFormed ? "malformed check code"
                          : code.matches     ? "check code matches"
                                             : "check code does not match the content";
    std::cout << file << ": " << verdict << "\n";
    return code.matches ? kExitOk : kExitFindings;
}

// Seals the file as it is: its bytes (without an old check code) and a new check-code line.
int RunSeal(const std::string& file) {
    CheckCodeState code;
    if (!ReadCheckCode(file, code)) {
        Error("cannot open " + file);
        return kExitError;
    }
    if (code.matches) {
        Info(file + ": already sealed");
        return kExitOk;
    }
    std::string bytes;
    {
        FILE* fp = std::fopen(file.c_str(), "rb");
        char buf[65536];
        size_t n;
        while (fp && (n = std::fread(buf, 1, sizeof buf, fp)) > 0) bytes.append(buf, n);
        if (fp) std::fclose(fp);
    }
    if (code.present) bytes.erase(bytes.rfind("\n// FileCheckCode = "));
    PendingFile pending(file);
    ScriptWriter out(1);
    NSXQ_script::XQScriptErrMgr::Instance()->m_errorCode = 0;
    bool ok = pending.Ok() && out.OpenForWriteNoHead(pending.Dir().c_str(), pending.Name().c_str(), true) &&
              std::fwrite(bytes.data(), 1, bytes.size(), out.GetFileHandle()) == bytes.size() &&
              out.AddSHA256CheckCode() && std::fflush(out.GetFileHandle()) == 0 &&
              NSXQ_script::XQScriptErrMgr::Instance()->m_errorCode == 0;
    if (!ok || !pending.Commit()) {
        Error("sealing " + file + " failed; it is unchanged");
        return kExitError;
    }
    if (code.present) Info(file + ": the old check code did not match and was replaced");
    return kExitOk;
}

void AddRewriteOptions(CLI::App* sub, ConvertArgs& args, bool full) {
    sub->add_option("in", args.in, "Script to read")->required();
    sub->add_option("-o,--output", args.out, "Script to write");
    sub->add_flag("--in-place", args.inPlace, "Replace IN (through a temporary file and a rename)");
    if (!full) return;
    sub->add_option("--encoding", args.encoding, "Encoding of the output (default: that of IN)")
        ->check(CLI::IsMember({"UTF-8", "GBK", "ISO8859-1"}));
    sub->add_option("--script-version", args.scriptVersion, "Script version a.b.c.d written into the header");
    sub->add_flag("--seal", args.seal, "Close the output with a SHA-256 check code");
}

}  // namespace

void AddConvertCommands(CLI::App& app, int& exitCode) {
    auto conv = std::make_shared<ConvertArgs>();
    CLI::App* sub = app.add_subcommand("convert", "Rewrite a script: new header, encoding, escaping, wrapping, check code");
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
