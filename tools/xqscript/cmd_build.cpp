// xqscript build IN -o OUT: a script made from the JSON forms that dump prints (one document,
// or JSON Lines of one command each), written through the library's writers.
//
// The input is read as a stream (json_commands.h) and each command written as soon as it is
// read: one command is held at a time. What was written is read back with the library's reader
// and compared, command by command, with a digest of what the input gave (kept in a temporary
// file, not in memory), so that a value the writer or the file's encoding cannot carry is
// reported at its line and JSON pointer instead of reaching a script that imports something
// else. On any error the output file is not created (or left as it was).
#include <CLI/CLI.hpp>

#include <scriptutil/scriptutil.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "catalogue.h"
#include "command_digest.h"
#include "input_file.h"
#include "json_commands.h"
#include "mml_text.h"
#include "progress_bar.h"
#include "script_source.h"
#include "script_target.h"
#include "standard_output.h"
#include "tool.h"
#include "tool_signals.h"

namespace xqscript {
namespace {

struct BuildArgs {
    std::string in, out, encoding;
    unsigned int type = 0;  // 0: from the output's file name, else 1
    bool seal = false, forceSeal = false;
};

// The steps from a command's parameter list down to one name or value, made into a JSON
// pointer only when something is refused there.
class ValuePath {
public:
    // From now on the steps below the "parameters" of the command at `command` (borrowed).
    void Start(const Place& command) {
        m_command = &command;
        m_nSteps = 0;  // the room of the steps is kept from one command to the next
    }
    void Push(const char* key, size_t index) {
        if (m_nSteps == m_steps.size()) m_steps.resize(2 * m_nSteps + 8);
        m_steps[m_nSteps++] = {key, index};
    }
    void Pop() { --m_nSteps; }
    void Last(size_t index) { m_steps[m_nSteps - 1].index = index; }
    Place Here(const char* last = nullptr) const {
        Place at = Below(*m_command, "parameters");
        for (size_t i = 0; i < m_nSteps; ++i) {
            const Step& step = m_steps[i];
            at = step.key ? Below(Below(at, step.key), step.index) : Below(at, step.index);
        }
        return last ? Below(at, last) : at;
    }

private:
    struct Step {
        const char* key;  // null for a parameter of a list
        size_t index;
    };
    const Place* m_command = nullptr;
    std::vector<Step> m_steps;  // the first m_nSteps
    size_t m_nSteps = 0;
};

// The written forms of the parameter names seen so far (up to kMost of them), in a table of
// open addressing on a hash of the name's bytes: names repeat from command to command, and
// most are a few bytes.
class KeptNames {
public:
    const XQValue* Find(const std::string& name) const {
        for (size_t at = Hash(name);; at = (at + 1) & (kSlots - 1)) {
            const Slot& slot = m_slots[at];
            if (!slot.used) return nullptr;
            if (slot.name == name) return &slot.written;
        }
    }
    // Keeps `written` for `name` (not kept yet) while there is room.
    void Keep(const std::string& name, const XQValue& written) {
        if (m_nKept == kMost) return;
        size_t at = Hash(name);
        while (m_slots[at].used) at = (at + 1) & (kSlots - 1);
        m_slots[at] = Slot{name, written, true};
        ++m_nKept;
    }

private:
    static constexpr size_t kMost = 4096;
    static constexpr size_t kSlots = 2 * kMost;  // half empty at most: a search ends soon
    struct Slot {
        std::string name;
        XQValue written;
        bool used = false;
    };
    // FNV-1a of the bytes.
    static size_t Hash(const std::string& name) {
        uint64_t h = 14695981039346656037ull;
        for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return static_cast<size_t>(h ^ (h >> 32)) & (kSlots - 1);
    }
    std::vector<Slot> m_slots = std::vector<Slot>(kSlots);
    size_t m_nKept = 0;
};

// Names and values as the writers take them, by the library's value rule: what reads back as
// exactly that value, or the rule's reason at the value's place. What the input gave goes
// into a canonical form on the way, before each name and value is made over.
class ScriptForms {
public:
    explicit ScriptForms(const NSXQ_script::TScriptTextTarget& target) : m_target(target) {}

    void Apply(NSXQ_script::MMLParaList& list, ValuePath& path, CanonicalForm& given) {
        path.Push(nullptr, 0);
        for (size_t i = 0; i < list.size(); ++i) {
            path.Last(i);
            NSXQ_script::MMLParaStruct& para = list[i];
            given.OpenParameter(para.paraName, kRestoredTexts);
            Name(para.paraName, path);
            path.Push("values", 0);
            for (size_t v = 0; v < para.paraValues.size(); ++v) {
                path.Last(v);
                given.AddValue(para.paraValues[v], kRestoredTexts);
                Value(para.paraValues[v], path);
            }
            path.Pop();
            if (!para.objectGroups.empty()) {
                path.Push("groups", 0);
                for (size_t g = 0; g < para.objectGroups.size(); ++g) {
                    path.Last(g);
                    given.OpenGroup();
                    Apply(para.objectGroups[g], path, given);
                    given.Close();
                }
                path.Pop();
            }
            given.Close();
        }
        path.Pop();
    }

private:
    // The value in its written form; `m_text` and `m_reason` keep their room from one value
    // to the next.
    void Value(XQValue& value, const ValuePath& path) {
        bool made = false;
        switch (value.type()) {
        case RWDBValue::Int:
            // A whole number the script holds stays as it is.
            if (NSXQ_script::ScriptHoldsWholeNumber(value.wholeNumber())) return;
            made = NSXQ_script::MakeScriptValue(static_cast<long long>(value.wholeNumber()), m_out, m_reason);
            break;
        case RWDBValue::Double: made = NSXQ_script::MakeScriptValue(value.asDouble(), m_out, m_reason); break;
        default:
            // The quoted text made in kept room, then into the value's own room.
            m_text.clear();
            if (!NSXQ_script::AppendScriptValueText(value.text(), m_target, m_text, m_reason))
                throw InputFault(path.Here(), m_reason);
            value.AssignText(m_text.data(), m_text.size());  // converted as it is written
            return;
        }
        if (!made) throw InputFault(path.Here(), m_reason);
        value = std::move(m_out);
    }

    // A parameter's name in its written form; names repeat from command to command, so the
    // forms of those seen are kept.
    void Name(XQValue& name, const ValuePath& path) {
        if (const XQValue* known = m_names.Find(name.text())) {
            name = *known;
            return;
        }
        std::string text, reason;
        if (!NSXQ_script::ScriptValueText(name.text(), m_target, text, reason))
            throw InputFault(path.Here("name"), reason);
        std::string escaped;
        NSXQ_script::ConvertSpecialCharInStr(escaped, name.text());
        XQValue written(WrittenValue(XQValue(std::move(escaped), false)), false);
        m_names.Keep(name.text(), written);
        name = std::move(written);
    }

    const NSXQ_script::TScriptTextTarget& m_target;
    KeptNames m_names;
    XQValue m_out;
    std::string m_text, m_reason;
};

// The code of the command's name. A name the catalogue lacks is read back under a code of the
// reserved range, as any script holding it is (a warning, an error with --strict); the
// script holds names only, so a "code" of the input is not used.
unsigned long CodeOf(const JsonCommand& c, const std::string& file) {
    if (!IsKnownCommand(c.name)) {
        InputFault unknown(Below(c.place, "name"), "command \"" + c.name + "\" is not in the catalogue");
        if (Options().strict) throw unknown;
        Info(unknown.Text(file, "warning"));
    }
    return CodeOfName(c.name);
}

// The script type of the header: given, else the one the output's file name says, else 1.
unsigned int ScriptTypeFor(const BuildArgs& a) {
    if (a.type != 0) return a.type;
    NSXQ_script::TFileName name;
    size_t slash = a.out.rfind('/');
    std::string base = slash == std::string::npos ? a.out : a.out.substr(slash + 1);
    if (name.SetFileName(base.c_str()) && NSXQ_script::ScriptTypeTitle(name.GetScriptType()))
        return name.GetScriptType();
    return 1;
}

// Thrown when the output or a temporary file cannot be written (exit 2), unlike a refused input.
struct WriteFault {
    std::string text;
};

// What the read-back needs of one written command, in an unnamed temporary file.
struct WrittenRecord {
    CommandDigest digest;
    uint64_t offset;
    uint64_t line;
    uint64_t index;
};

class WrittenLog {
public:
    WrittenLog() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/xqscript-build-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int fd = -1;
        int reason = 0;
        {
            // Named only inside the section, so that no signal ends the tool in between; then
            // gone with the descriptor, however the tool ends.
            SignalSafeSection section;
            fd = ::mkstemp(name.data());
            reason = errno;
            if (fd >= 0) ::unlink(name.data());
        }
        if (fd < 0) throw WriteFault{"cannot make a temporary file: " + SystemReason(reason)};
        m_file = ::fdopen(fd, "w+b");
        if (!m_file) {
            reason = errno;
            ::close(fd);
            throw WriteFault{"cannot make a temporary file: " + SystemReason(reason)};
        }
    }
    ~WrittenLog() {
        if (m_file) std::fclose(m_file);
    }
    WrittenLog(const WrittenLog&) = delete;
    WrittenLog& operator=(const WrittenLog&) = delete;

    void Add(const WrittenRecord& r) {
        if (m_nHeld == kBlock) Flush();
        m_block[m_nHeld++] = r;
        ++m_nCount;
    }
    uint64_t Count() const { return m_nCount; }
    // From the first record again: every record added before is read; none is added after.
    void Rewind() {
        if (!m_bReading) Flush();
        m_bReading = true;
        if (std::fflush(m_file) != 0 || ::fseeko(m_file, 0, SEEK_SET) != 0)
            throw WriteFault{"cannot read a temporary file: " + SystemReason(errno)};
        m_nHeld = m_nNext = 0;
    }
    bool Next(WrittenRecord& r) {
        if (m_nNext == m_nHeld) {
            m_nHeld = std::fread(m_block.data(), sizeof r, kBlock, m_file);
            m_nNext = 0;
            if (m_nHeld == 0) return false;
        }
        r = m_block[m_nNext++];
        return true;
    }

private:
    // Records go to the file and come from it a block at a time: one call of the stream per
    // command was a fiftieth of the time.
    static constexpr size_t kBlock = 1024;
    void Flush() {
        if (m_nHeld != 0 && std::fwrite(m_block.data(), sizeof(WrittenRecord), m_nHeld, m_file) != m_nHeld)
            throw WriteFault{"cannot write a temporary file: " + SystemReason(errno)};
        m_nHeld = 0;
    }

    FILE* m_file = nullptr;
    uint64_t m_nCount = 0;
    std::vector<WrittenRecord> m_block = std::vector<WrittenRecord>(kBlock);
    size_t m_nHeld = 0;  // records in m_block: to be written, or read and not taken yet
    size_t m_nNext = 0;  // the next record of m_block to take, when reading
    bool m_bReading = false;
};

// The first place at which `got` (read back) differs from `want` (given).
bool FirstDifference(const NSXQ_script::MMLParaList& want, const NSXQ_script::MMLParaList& got, TextsOf gotTexts,
                     const Place& at, Place& where) {
    CanonicalForm a, b;
    for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
        const Place here = Below(at, i);
        if (i >= want.size() || i >= got.size()) {
            where = here;
            return true;
        }
        const auto& w = want[i];
        const auto& g = got[i];
        if (w.paraName.text() != ReadText(g.paraName, gotTexts)) {
            where = Below(here, "name");
            return true;
        }
        for (size_t v = 0; v < std::max(w.paraValues.size(), g.paraValues.size()); ++v) {
            a.Clear();
            b.Clear();
            if (v < w.paraValues.size())
                a.AddList({NSXQ_script::MMLParaStruct{XQValue(), {w.paraValues[v]}, {}}}, kRestoredTexts);
            if (v < g.paraValues.size())
                b.AddList({NSXQ_script::MMLParaStruct{XQValue(), {g.paraValues[v]}, {}}}, gotTexts);
            if (a.Bytes() != b.Bytes()) {
                where = Below(Below(here, "values"), v);
                return true;
            }
        }
        for (size_t n = 0; n < std::max(w.objectGroups.size(), g.objectGroups.size()); ++n) {
            const Place group = Below(Below(here, "groups"), n);
            if (n >= w.objectGroups.size() || n >= g.objectGroups.size()) {
                where = group;
                return true;
            }
            if (FirstDifference(w.objectGroups[n], g.objectGroups[n], gotTexts, group, where)) return true;
        }
    }
    return false;
}

// The text of a command that the writer refused (a text it will not write in this script,
// such as one holding the board-info marker), found by writing each name and value alone.
Place RefusedText(const NSXQ_script::TScriptCmd& cmd, unsigned int type, const std::string& encoding,
                  const NSXQ_script::MMLParaList& list, const Place& at) {
    NSXQ_script::TFileReplacement nowhere("/dev/null");
    NSXQ_script::TScriptFileImpl probe(type);
    probe.SetWriteEncoding(encoding);
    if (!probe.OpenForWrite(type, nowhere, static_cast<int>(::getuid()), true)) return at;
    for (size_t i = 0; i < list.size(); ++i) {
        const Place here = Below(at, i);
        NSXQ_script::MMLParaStruct named{list[i].paraName, {XQValue(1L)}, {}};
        NSXQ_script::TScriptCmd alone(cmd.GetCmdCode(), NSXQ_script::MMLParaList{named}, 0);
        if (!probe.WriteCommand(alone)) return Below(here, "name");
        for (size_t v = 0; v < list[i].paraValues.size(); ++v) {
            NSXQ_script::MMLParaStruct valued{XQValue("p", false), {list[i].paraValues[v]}, {}};
            NSXQ_script::TScriptCmd one(cmd.GetCmdCode(), NSXQ_script::MMLParaList{valued}, 0);
            if (!probe.WriteCommand(one)) return Below(Below(here, "values"), v);
        }
        for (size_t g = 0; g < list[i].objectGroups.size(); ++g) {
            const Place group = Below(Below(here, "groups"), g);
            const Place found = RefusedText(cmd, type, encoding, list[i].objectGroups[g], group);
            if (found.pointer != group.pointer) return found;
        }
    }
    return at;
}

// One run of build: the input, the writer opened at the first command, the log of what it
// wrote.
class Build {
public:
    // Thrown at Ctrl-C, or when standard output no longer takes the script.
    struct Stop {};

    Build(const BuildArgs& args, unsigned int type, const InputFile& input, FILE* in, ScriptTarget& target)
        : m_args(args), m_type(type), m_name(input.Name()), m_input(in, !args.encoding.empty()), m_target(target) {}

    int Run(uint64_t inputSize) {
        NSXQ_script::ResetGaugeData();
        NSXQ_script::ResetTotalCount(static_cast<unsigned long>(std::max<uint64_t>(inputSize, 1)), 50);
        m_input.ReadAll([this](JsonCommand& c) { Write(c); });
        Progress(std::max<uint64_t>(inputSize, 1));
        if (Stopped()) return Interrupted() ? kExitInterrupted : kExitError;
        if (!m_bOpen) Open();
        if (m_args.seal && !m_args.forceSeal && m_input.DocumentFromFailedSeal())
            throw InputFault(Place{0, "/check_code_failed"}, kFailedSeal);
        errno = 0;
        bool ok = !m_args.seal || m_out->AddSHA256CheckCode();
        ok = ok && NSXQ_script::XQScriptErrMgr::Instance()->m_errorCode == 0;
        ok = m_out->FinishWrite() && ok;
        if (!ok) return WriteFailed(errno);
        ReadBack();
        if (Stopped()) return Interrupted() ? kExitInterrupted : kExitError;
        if (!m_target.Commit()) {
            Error(m_target.Error());
            return kExitError;
        }
        return kExitOk;
    }

private:
    static constexpr const char* kFailedSeal =
        "the commands come from a script whose check code failed: sealing them would vouch for what that code no "
        "longer covers (--force-seal seals them anyway)";

    bool Stopped() const { return StopRequested(); }

    std::string Encoding() const {
        if (!m_args.encoding.empty()) return m_args.encoding;
        if (!m_input.DocumentEncoding().empty()) return m_input.DocumentEncoding();
        return NSXQ_script::kScriptEncodingUTF8;
    }

    // The writer as an export opens it: the header of the script type, the installation's slot
    // renumbering, the encoding chosen now (the document's, when it came before the commands).
    void Open() {
        m_encoding = Encoding();
        m_out = std::make_unique<NSXQ_script::TScriptFileImpl>(m_type);
        if (!m_out->SetWriteEncoding(m_encoding))
            throw InputFault(Place{0, "/encoding"}, "unknown encoding \"" + m_encoding + "\"");
        m_texts = NSXQ_script::ScriptTextTargetFor(m_type, m_encoding);
        m_forms = std::make_unique<ScriptForms>(m_texts);
        NSXQ_script::XQScriptErrMgr::Instance()->m_errorCode = 0;
        errno = 0;
        if (!m_out->OpenForWrite(m_type, m_target.Replacement(), static_cast<int>(::getuid()), true))
            Fail("cannot write " + m_target.Shown() + ": " + SystemReason(errno));
        m_bOpen = true;
    }

    [[noreturn]] static void Fail(const std::string& text) { throw WriteFault{text}; }

    void Write(JsonCommand& c) {
        if (Stopped()) throw Stop{};
        if (!m_bOpen) Open();
        if (c.fromFailedSeal && m_args.seal && !m_args.forceSeal)
            throw InputFault(Below(c.place, "check_code_failed"), kFailedSeal);
        m_form.Clear();
        m_form.AddName(c.name);
        m_path.Start(c.place);
        m_forms->Apply(c.parameters, m_path, m_form);
        const WrittenRecord record{m_form.Digest(), c.offset, c.place.line, m_log.Count()};
        NSXQ_script::TScriptCmd cmd(CodeOf(c, m_name), std::move(c.parameters), 0);
        errno = 0;
        if (!m_out->WriteCommand(cmd)) {
            const int why = errno;
            if (why != 0) Fail("writing " + m_target.Shown() + " failed: " + SystemReason(why) + "; it is not written");
            throw InputFault(RefusedText(cmd, m_type, m_encoding, cmd.GetParaList(), Below(c.place, "parameters")),
                             "the writer refuses this text in a script of this kind (see --trace for why)");
        }
        m_log.Add(record);
        c.parameters = std::move(cmd.m_paraList);  // its room serves the next line (json_line.h)
        Progress(m_input.BytesRead());
    }

    void Progress(uint64_t at) {
        if (at <= m_reported) return;
        NSXQ_script::SendIncreaseGauge(static_cast<unsigned long>(at - m_reported), m_name.c_str());
        m_reported = at;
    }

    int WriteFailed(int why) {
        Error("writing " + m_target.Shown() + " failed: " + SystemReason(why) + "; it is not written");
        return kExitError;
    }

    // The written file read back: each command against the digest of what the input gave. The
    // first reading keeps no source places; at the first sign of a fault the file is read again
    // with them, and that reading says what and where.
    void ReadBack() {
        if (!ReadBackWith(false) && !Stopped()) ReadBackWith(true);
    }

    // True when every command read back as given (or the reading was stopped). Without
    // `places`, false at the first fault; with them, the fault is thrown.
    bool ReadBackWith(bool places) {
        ImportReader reader;
        if (!reader.Open(m_target.Path(), places))
            Fail("cannot read back " + m_target.Path() + ": " + SystemReason(errno));
        NSXQ_script::ResetTotalCount(static_cast<unsigned long>(std::max(reader.Size(), 1L)), 50);
        m_log.Rewind();
        const TextsOf texts{true, reader.Header().version};
        NSXQ_script::TScriptCmd cmd;
        NSXQ_script::TSourcePlace place;
        WrittenRecord want{};
        CanonicalForm form;
        std::string name;
        while (!Stopped() && reader.Next(cmd, place)) {
            const bool refused = Refused(reader);
            if (!m_log.Next(want)) {
                if (!places) return false;
                Fail("the written script holds more commands than the input");
            }
            if (refused)
                throw InputFault(PlaceOf(want), "the written command is refused when read back (see xqscript check)");
            NSXQ_script::CmdNameConvert::GetCorrespondCmdName(name, cmd.GetCmdCode());
            form.Clear();
            form.AddName(name);
            form.AddList(cmd.GetParaList(), texts);
            if (form.Digest() == want.digest) continue;
            if (!places) return false;
            Differs(want, name, cmd, texts);
        }
        if (Stopped()) return true;
        if (reader.ReadFailed()) Fail("");  // the reader said why
        if (m_log.Next(want) || Refused(reader) || reader.RefusedAny()) {
            if (!places) return false;
            throw InputFault(PlaceOf(want), "the written command is refused when read back (see xqscript check)");
        }
        return true;
    }

    static bool Refused(ImportReader& reader) {
        for (const auto& f : reader.TakeFindings())
            if (f.error) return true;
        return false;
    }

    Place PlaceOf(const WrittenRecord& r) const {
        Place at{static_cast<unsigned long>(r.line), ""};
        return m_input.InDocument() ? Below(Below(at, "commands"), static_cast<size_t>(r.index)) : at;
    }

    [[noreturn]] void Differs(const WrittenRecord& want, const std::string& name, const NSXQ_script::TScriptCmd& got,
                              TextsOf texts) {
        JsonCommand seen;
        seen.offset = want.offset;
        seen.place = PlaceOf(want);
        JsonCommand given = m_input.ReadAgain(seen);
        Place where = Below(seen.place, "name");
        if (given.name == name) {
            where = Below(seen.place, "parameters");
            FirstDifference(given.parameters, got.GetParaList(), texts, where, where);
        }
        throw InputFault(where,
                         "the written command does not read back as given (its encoding or the script form "
                         "cannot carry this value)");
    }

    const BuildArgs& m_args;
    const unsigned int m_type;
    std::string m_name;
    JsonCommands m_input;
    ScriptTarget& m_target;
    WrittenLog m_log;
    CanonicalForm m_form;  // its room kept from one command to the next
    ValuePath m_path;      // the same
    std::string m_encoding;
    NSXQ_script::TScriptTextTarget m_texts;
    std::unique_ptr<ScriptForms> m_forms;
    std::unique_ptr<NSXQ_script::TScriptFileImpl> m_out;
    bool m_bOpen = false;
    uint64_t m_reported = 0;
};

int RunBuild(const BuildArgs& a) {
    const unsigned int type = ScriptTypeFor(a);
    if ((a.seal || a.forceSeal) && type != 1) {
        Error("--seal needs script type 1 (only NE configuration data scripts are sealed)");
        return kExitError;
    }
    InputFile input;
    if (!input.Open(a.in, "build")) return kExitError;
    FILE* in = std::fopen(input.Path().c_str(), "rb");
    if (!in) {
        Error(CannotOpen(input.Name()));
        return kExitError;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> closing(in, std::fclose);
    ScriptTarget target(a.out);
    if (!target.Ok()) {
        Error(target.Error());
        return kExitError;
    }
    // What is written is read back before it takes the target's place.
    if (target.Direct()) {
        Error(a.out + " is not a regular file; build writes script files only");
        return kExitError;
    }
    ProgressBar bar(!Options().noProgress);
    struct stat st {};
    const uint64_t size = ::fstat(::fileno(in), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    BuildArgs args = a;
    args.seal = a.seal || a.forceSeal;
    try {
        return Build(args, type, input, in, target).Run(size);
    } catch (const InputFault& fault) {
        bar.Finish();
        std::cerr << fault.Text(input.Name()) << "\n";
        return kExitFindings;
    } catch (const WriteFault& fault) {
        bar.Finish();
        if (!fault.text.empty()) Error(fault.text);
        return kExitError;
    } catch (const Build::Stop&) {
        bar.Finish();
        if (Interrupted()) Error("interrupted; " + target.Shown() + " is not written");
        return Interrupted() ? kExitInterrupted : kExitError;
    }
}

}  // namespace

void AddBuildCommand(CLI::App& app, int& exitCode) {
    auto args = std::make_shared<BuildArgs>();
    CLI::App* sub =
        app.add_subcommand("build", "Write a script from the JSON that dump prints (document or JSON Lines)");
    sub->add_option("in", args->in, "JSON input, - for standard input")->required();
    sub->add_option("-o,--output", args->out, "Script to write, - for standard output")->required();
    sub->add_option("--type", args->type, "Script type of the header (default: from OUT's name, else 1)")
        ->check(CLI::Range(1u, 255u));
    sub->add_option("--encoding", args->encoding, "Encoding of the output (default: the document's, else UTF-8)")
        ->check(CLI::IsMember({"UTF-8", "GBK", "ISO8859-1"}));
    sub->add_flag("--seal", args->seal, "Close the output with a SHA-256 check code (script type 1)");
    sub->add_flag("--force-seal", args->forceSeal,
                  "Seal the output even when the commands come from a script whose check code failed");
    sub->callback([args, &exitCode] { exitCode = RunBuild(*args); });
}

}  // namespace xqscript
