// xqscript diff A B: what differs between two scripts as commands an import gets.
//
// Both files are read through the library's reader, so formatting, comments, wrapping,
// escaping and the encoding are gone before anything is compared. Each command is held as a
// compact form: a digest of its content (parameters in the order of their names), a digest of
// its key (name and identifying parameters), its line and its key's text. The pairing is
// diff_match.h's: identical commands first, then the leftovers of each key by the smallest edit
// script; a pair whose contents differ is changed, a command without partner added or removed,
// and, unless --ignore-order, a pair out of the order both files share moved. Only the commands
// to be shown are held whole: B's leftovers as B is read, A's read again from where each starts.
#include <CLI/CLI.hpp>

#include <scriptutil/scriptutil.h>

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue.h"
#include "command_digest.h"
#include "command_json.h"
#include "diff_match.h"
#include "input_file.h"
#include "mml_text.h"
#include "progress_bar.h"
#include "script_source.h"
#include "standard_output.h"
#include "tool.h"

namespace xqscript {
namespace {

using nlohmann::ordered_json;

// Parameters whose values say which object a command is about rather than what it sets.
// Views, so that a name of another length is told apart without comparing its bytes.
constexpr std::string_view kIdentifyingNames[] = {"neid", "id", "slot", "subslot", "port", "index"};

// A command held whole, with the script version its texts are escaped by, and each
// parameter's name as it reads and content as compared (ParameterChanges pairs the commands
// of a key many times over).
struct WholeCommand {
    std::string name;
    NSXQ_script::MMLParaList list;
    unsigned long version = 0;
    std::vector<std::string> names, contents;
};

// One command in compact form.
struct Entry {
    uint64_t key;  // digest of the key's text (of B only for the commands held whole)
    unsigned long line;
    uint64_t keyAt;  // the key's text in Script::keys
    uint32_t keyLength;
    TextStart start;  // where the reader can read it again
};

struct Script {
    std::string file;
    NSXQ_script::TScriptHeaderFacts header;
    std::vector<CommandDigest> contents;
    std::vector<Entry> entries;
    std::string keys;
    std::map<size_t, WholeCommand> whole;  // the commands to be shown
    bool refused = false;

    std::string Key(size_t i) const { return keys.substr(entries[i].keyAt, entries[i].keyLength); }
};

std::string ParameterText(const NSXQ_script::MMLParaStruct& para, unsigned long version) {
    NSXQ_script::MMLParaList one{para};
    ReescapeAll(one, version);
    return ParaListText(one);
}

std::string NameText(const NSXQ_script::MMLParaStruct& para, unsigned long version) {
    return ReadText(para.paraName, TextsOf{true, version});
}

WholeCommand Whole(const std::string& name, const NSXQ_script::MMLParaList& list, unsigned long version) {
    WholeCommand whole{name, list, version, {}, {}};
    CanonicalForm form;
    for (const auto& para : list) {
        whole.names.push_back(NameText(para, version));
        form.Clear();
        form.AddContent(para, TextsOf{true, version});
        whole.contents.emplace_back(form.Bytes());
    }
    return whole;
}

// The first eight bytes of `s` as a number that orders as the bytes do (zeros after a shorter
// text): most names differ within them, so most comparisons of names are one of numbers.
uint64_t OrderPrefix(std::string_view s) {
    unsigned char bytes[8] = {};
    std::memcpy(bytes, s.data(), std::min<size_t>(s.size(), sizeof bytes));
    uint64_t prefix = 0;
    for (unsigned char b : bytes) prefix = prefix << 8 | b;
    return prefix;
}

// The restored names of a command's parameters, their order by name and which of them are
// identifying, made once a command for its key and its content digest.
class ParameterNames {
public:
    static constexpr size_t kNotIdentifying = SIZE_MAX;

    void Take(const NSXQ_script::MMLParaList& list, unsigned long version) {
        if (m_names.size() < list.size()) m_names.resize(list.size());
        m_prefixes.resize(list.size());
        m_identifying.resize(list.size());
        m_order.resize(list.size());
        m_anyIdentifying = false;
        for (size_t i = 0; i < list.size(); ++i) {
            const XQValue& name = list[i].paraName;
            const std::string& text = name.text();
            // A name without a backslash reads as it stands.
            if (name.type() != RWDBValue::String) m_names[i] = name.asString().std();
            else if (!std::memchr(text.data(), '\\', text.size())) m_names[i].assign(text);
            else NSXQ_script::UnConvertSpecialCharInStrForVersion(m_names[i], text, version);
            m_prefixes[i] = OrderPrefix(m_names[i]);
            m_identifying[i] = name.type() == RWDBValue::String ? IdentifyingIndex(i) : kNotIdentifying;
            m_anyIdentifying = m_anyIdentifying || m_identifying[i] != kNotIdentifying;
            m_order[i] = i;
        }
        const auto byName = [this](size_t x, size_t y) {
            return m_prefixes[x] != m_prefixes[y] ? m_prefixes[x] < m_prefixes[y] : m_names[x] < m_names[y];
        };
        // Most commands have a few parameters: an insertion sort, stable, and without the
        // temporary buffer std::stable_sort takes each call. Past a few, a sort that breaks
        // ties by position: the order of a stable sort, without its buffer either.
        if (m_order.size() > kFewParameters) {
            std::sort(m_order.begin(), m_order.end(), [&](size_t x, size_t y) {
                if (m_prefixes[x] != m_prefixes[y]) return m_prefixes[x] < m_prefixes[y];
                const int c = m_names[x].compare(m_names[y]);
                return c != 0 ? c < 0 : x < y;
            });
            return;
        }
        for (size_t i = 1; i < m_order.size(); ++i)
            for (size_t j = i; j > 0 && byName(m_order[j], m_order[j - 1]); --j) std::swap(m_order[j], m_order[j - 1]);
    }
    const std::string& Name(size_t i) const { return m_names[i]; }
    const std::vector<size_t>& ByName() const { return m_order; }
    // The place in kIdentifyingNames of parameter i's name (a text name), or kNotIdentifying.
    size_t Identifying(size_t i) const { return m_identifying[i]; }
    bool AnyIdentifying() const { return m_anyIdentifying; }

private:
    static constexpr size_t kFewParameters = 16;

    size_t IdentifyingIndex(size_t i) const {
        static const std::vector<uint64_t> s_prefixes = [] {
            std::vector<uint64_t> prefixes;
            for (std::string_view id : kIdentifyingNames) prefixes.push_back(OrderPrefix(id));
            return prefixes;
        }();
        for (size_t k = 0; k < s_prefixes.size(); ++k)
            if (m_prefixes[i] == s_prefixes[k] && m_names[i] == kIdentifyingNames[k]) return k;
        return kNotIdentifying;
    }

    std::vector<std::string> m_names;
    std::vector<uint64_t> m_prefixes;
    std::vector<size_t> m_identifying;
    std::vector<size_t> m_order;
    bool m_anyIdentifying = false;
};

// Appends the key's text to `keys`: name and identifying parameters, in the order of the
// table, so that the order of the parameters does not change the key.
void AppendKeyText(std::string& keys, const std::string& name, const NSXQ_script::MMLParaList& list,
                   const ParameterNames& names, unsigned long version) {
    keys += name;
    if (!names.AnyIdentifying()) return;
    for (size_t k = 0; k < std::size(kIdentifyingNames); ++k)
        for (size_t i = 0; i < list.size(); ++i)
            if (names.Identifying(i) == k) keys += " " + ParameterText(list[i], version);
}

// The content digest of a command (parameters in the order of their names, so that their order does not
// count), and the restored names for its key.
CommandDigest ContentDigest(const std::string& name, const NSXQ_script::MMLParaList& list, unsigned long version,
                            ParameterNames& names, CanonicalForm& form) {
    names.Take(list, version);
    form.Clear();
    form.AddName(name);
    for (size_t i : names.ByName()) form.AddParameter(list[i], TextsOf{true, version}, names.Name(i));
    return form.Digest();
}

// Reads one script: every command's compact form; `keep(index, digest)` says which are held
// whole. The reader's findings go to standard error as they come; an error among them means
// the script cannot be compared whole.
class ScriptReading {
public:
    ScriptReading(InputFile& input, float share) : m_input(input), m_share(share) {}

    // With `allKeys` every command's key is kept (A's are shown), else only the keys of those
    // held whole (only B's leftovers are paired by their keys).
    template <class Keep>
    bool Read(Script& out, const Keep& keep, bool allKeys) {
        ImportReader reader;
        if (!reader.Open(m_input)) return false;
        NSXQ_script::ResetTotalCount(static_cast<unsigned long>(std::max(reader.Size(), 1L)), m_share);
        out.file = m_input.Name();
        out.header = reader.Header();
        const unsigned long version = out.header.version;
        NSXQ_script::TScriptCmd cmd;
        NSXQ_script::TSourcePlace place;
        CanonicalForm form;
        CommandDigest digest;
        ParameterNames names;
        std::string name;
        for (size_t index = 0; !StopRequested() && reader.Next(cmd, place); ++index) {
            NSXQ_script::CmdNameConvert::GetCorrespondCmdName(name, cmd.GetCmdCode());
            std::vector<Finding> findings = reader.TakeFindings();
            NoteUnknownCommand(name, place, findings);
            Report(out, std::move(findings));
            const NSXQ_script::MMLParaList& list = cmd.GetParaList();
            digest = ContentDigest(name, list, version, names, form);
            const bool whole = keep(index, digest);
            const size_t keyAt = out.keys.size();
            if (allKeys || whole) AppendKeyText(out.keys, name, list, names, version);
            const size_t keyLength = out.keys.size() - keyAt;
            out.contents.push_back(digest);
            out.entries.push_back({XXH3_64bits(out.keys.data() + keyAt, keyLength), cmd.GetLineNO(), keyAt,
                                   static_cast<uint32_t>(keyLength), reader.Start()});
            if (whole) out.whole[index] = Whole(name, cmd.GetParaList(), version);
        }
        Report(out, reader.TakeFindings());
        return !reader.ReadFailed();
    }

    // The commands `wanted` (ascending indexes of `out`, read before) held whole, read again from
    // where each starts; the rest of the file is not read.
    bool ReadAgain(Script& out, const std::vector<size_t>& wanted) {
        ImportReader reader;
        if (!reader.Open(m_input)) return false;
        NSXQ_script::ResetTotalCount(static_cast<unsigned long>(std::max(reader.Size(), 1L)), m_share);
        const unsigned long version = reader.Header().version;
        NSXQ_script::TScriptCmd cmd;
        NSXQ_script::TSourcePlace place;
        CanonicalForm form;
        ParameterNames names;
        std::string name;
        bool started = false;
        size_t previous = 0;
        for (size_t i : wanted) {
            if (StopRequested()) return false;
            // Neighbours follow one another; a reading goes on from where a command starts only over a gap.
            const bool next = started && i == previous + 1;
            bool got = (next || reader.ResumeAt(out.entries[i].start)) && reader.Next(cmd, place);
            reader.TakeFindings();  // said in the first reading
            if (got) {
                NSXQ_script::CmdNameConvert::GetCorrespondCmdName(name, cmd.GetCmdCode());
                got = ContentDigest(name, cmd.GetParaList(), version, names, form) == out.contents[i];
            }
            if (!got) {
                if (!reader.ReadFailed()) Error(out.file + " changed while it was compared");
                return false;
            }
            out.whole[i] = Whole(name, cmd.GetParaList(), version);
            started = true;
            previous = i;
        }
        return true;
    }

private:
    static void Report(Script& out, std::vector<Finding> findings) {
        if (findings.empty()) return;
        StandardOutput::Get().Flush();
        out.refused = PrintFindings(std::cerr, out.file, std::move(findings)) || out.refused;
    }

    InputFile& m_input;
    float m_share;
};

// One parameter that differs in a changed command; a side without it is null.
struct ParameterChange {
    const NSXQ_script::MMLParaStruct* a = nullptr;
    const NSXQ_script::MMLParaStruct* b = nullptr;
};

// Parameters matched by name (the n-th of a name with the n-th of that name), whatever their
// order: those whose values differ, then those of A alone, then those of B alone.
std::vector<ParameterChange> ParameterChanges(const WholeCommand& a, const WholeCommand& b) {
    std::vector<ParameterChange> changed, onlyA, onlyB;
    std::vector<bool> used(b.list.size(), false);
    for (size_t i = 0; i < a.list.size(); ++i) {
        const auto& pa = a.list[i];
        size_t j = 0;
        while (j < b.list.size() && (used[j] || b.names[j] != a.names[i])) ++j;
        if (j == b.list.size()) {
            onlyA.push_back({&pa, nullptr});
            continue;
        }
        used[j] = true;
        if (a.contents[i] != b.contents[j]) changed.push_back({&pa, &b.list[j]});
    }
    for (size_t j = 0; j < b.list.size(); ++j)
        if (!used[j]) onlyB.push_back({nullptr, &b.list[j]});
    changed.insert(changed.end(), onlyA.begin(), onlyA.end());
    changed.insert(changed.end(), onlyB.begin(), onlyB.end());
    return changed;
}

struct Comparison {
    std::vector<size_t> removed, added;  // indexes into A and B
    std::vector<DiffPair> changed, moved;
    std::vector<std::string> header;  // header facts that differ, as "fact: a -> b"
    bool Same() const { return removed.empty() && added.empty() && changed.empty() && moved.empty() && header.empty(); }
};

struct HeaderFact {
    const char* name;
    std::string (*of)(const NSXQ_script::TScriptHeaderFacts&);
};

using Facts = NSXQ_script::TScriptHeaderFacts;
const HeaderFact kHeaderFacts[] = {
    {"encoding", [](const Facts& h) { return h.encoding; }},
    {"script version", [](const Facts& h) { return VersionText(h.version); }},
    {"slot flag", [](const Facts& h) { return std::string(!h.hasSlotFlag ? "none"
                                                          : h.slotFlag11 ? "1.1"
                                                                         : "1.0"); }},
    {"EMS version line", [](const Facts& h) { return h.managementLine; }},
    {"title", [](const Facts& h) { return h.title; }},
    {"check code", [](const Facts& h) { return std::string(h.closedByCheckCode ? "present" : "none"); }},
};

// The leftovers of each key paired (diff_match.h); A's and B's leftovers are held whole.
void PairLeftovers(const Script& a, const Script& b, const std::vector<size_t>& leftA, const std::vector<size_t>& leftB,
                   Comparison& out, std::vector<DiffPair>& pairs) {
    std::map<uint64_t, std::pair<std::vector<size_t>, std::vector<size_t>>> byKey;
    for (size_t i : leftA) byKey[a.entries[i].key].first.push_back(i);
    for (size_t j : leftB) byKey[b.entries[j].key].second.push_back(j);
    std::vector<bool> pairedA(a.entries.size(), false), pairedB(b.entries.size(), false);
    for (const auto& [key, sides] : byKey) {
        // Named references, not bindings: the lambda below takes them.
        const std::vector<size_t>& as = sides.first;
        const std::vector<size_t>& bs = sides.second;
        auto differing = [&](size_t i, size_t j) {
            return ParameterChanges(a.whole.at(as[i]), b.whole.at(bs[j])).size();
        };
        for (const DiffPair& p : xqscript::PairLeftovers(as.size(), bs.size(), differing)) {
            pairs.push_back({as[p.a], bs[p.b]});
            out.changed.push_back({as[p.a], bs[p.b]});
            pairedA[as[p.a]] = pairedB[bs[p.b]] = true;
        }
    }
    for (size_t i : leftA)
        if (!pairedA[i]) out.removed.push_back(i);
    for (size_t j : leftB)
        if (!pairedB[j]) out.added.push_back(j);
    auto byA = [](const DiffPair& x, const DiffPair& y) { return x.a < y.a; };
    std::sort(out.changed.begin(), out.changed.end(), byA);
}

// Reads both scripts and pairs their commands; false when one cannot be read.
bool Compare(InputFile& inA, InputFile& inB, Script& a, Script& b, bool ignoreOrder, Comparison& out) {
    const auto none = [](size_t, const CommandDigest&) { return false; };
    if (!ScriptReading(inA, 45).Read(a, none, true)) return false;
    IdenticalMatcher identical(a.contents);
    std::vector<size_t> partnerOfA(a.contents.size(), kNoPartner);
    std::vector<size_t> leftB;
    const auto matchB = [&](size_t j, const CommandDigest& digest) {
        const size_t i = identical.Take(digest);
        if (i != kNoPartner) partnerOfA[i] = j;
        else leftB.push_back(j);
        return i == kNoPartner;
    };
    if (StopRequested() || !ScriptReading(inB, 45).Read(b, matchB, false)) return false;
    std::vector<size_t> leftA;
    for (size_t i = 0; i < partnerOfA.size(); ++i)
        if (partnerOfA[i] == kNoPartner) leftA.push_back(i);
    if (!leftA.empty()) {
        if (StopRequested() || !ScriptReading(inA, 10).ReadAgain(a, leftA)) return false;
    } else {
        // No second reading: its share of the gauge is done at once.
        NSXQ_script::ResetTotalCount(1, 10);
        NSXQ_script::SendIncreaseGauge(1, b.file.c_str());
    }
    std::vector<DiffPair> pairs;
    for (size_t i = 0; i < partnerOfA.size(); ++i)
        if (partnerOfA[i] != kNoPartner) pairs.push_back({i, partnerOfA[i]});
    PairLeftovers(a, b, leftA, leftB, out, pairs);
    if (!ignoreOrder) {
        std::sort(pairs.begin(), pairs.end(), [](const DiffPair& x, const DiffPair& y) { return x.a < y.a; });
        out.moved = MovedPairs(pairs);
    }
    return true;
}

void CompareHeaders(const Script& a, const Script& b, Comparison& out) {
    for (const auto& fact : kHeaderFacts)
        if (fact.of(a.header) != fact.of(b.header))
            out.header.push_back(std::string(fact.name) + ": " + fact.of(a.header) + " -> " + fact.of(b.header));
}

std::string At(const Script& s, size_t i) { return s.file + ":" + std::to_string(s.entries[i].line); }

std::string CommandLine(const WholeCommand& c) {
    NSXQ_script::MMLParaList list = c.list;
    ReescapeAll(list, c.version);
    return CommandText(c.name, list);
}

void PrintText(const Script& a, const Script& b, const Comparison& d) {
    std::ostream& out = std::cout;
    for (const auto& fact : d.header) out << "! header " << fact << "\n";
    for (size_t i : d.removed) out << "- " << At(a, i) << ": " << CommandLine(a.whole.at(i)) << "\n";
    for (size_t j : d.added) out << "+ " << At(b, j) << ": " << CommandLine(b.whole.at(j)) << "\n";
    for (const auto& p : d.changed) {
        const WholeCommand& ca = a.whole.at(p.a);
        const WholeCommand& cb = b.whole.at(p.b);
        out << "~ " << At(a, p.a) << " " << At(b, p.b) << ": " << a.Key(p.a) << "\n";
        for (const auto& change : ParameterChanges(ca, cb))
            out << "    " << (change.a ? ParameterText(*change.a, ca.version) : "(none)") << " -> "
                << (change.b ? ParameterText(*change.b, cb.version) : "(none)") << "\n";
    }
    for (const auto& p : d.moved) out << "> " << At(a, p.a) << " " << At(b, p.b) << ": " << a.Key(p.a) << " (moved)\n";
}

ordered_json CommandEntry(const Script& s, size_t i) {
    const WholeCommand& c = s.whole.at(i);
    ordered_json params = ordered_json::array();
    for (const auto& p : c.list) params.push_back(ParameterJson(p, c.version));
    return {{"file", s.file}, {"line", s.entries[i].line}, {"name", c.name}, {"parameters", std::move(params)}};
}

ordered_json ParameterEntry(const NSXQ_script::MMLParaStruct* p, unsigned long version) {
    if (!p) return nullptr;
    ordered_json out = ParameterJson(*p, version);
    out.erase("name");
    return out;
}

std::string NameOf(const Script& s, size_t i) {
    const std::string key = s.Key(i);
    return key.substr(0, key.find(' '));
}

void PrintJson(const Script& a, const Script& b, const Comparison& d) {
    ordered_json out = {{"same", d.Same()},
                        {"removed", ordered_json::array()},
                        {"added", ordered_json::array()},
                        {"changed", ordered_json::array()},
                        {"moved", ordered_json::array()},
                        {"header", d.header}};
    for (size_t i : d.removed) out["removed"].push_back(CommandEntry(a, i));
    for (size_t j : d.added) out["added"].push_back(CommandEntry(b, j));
    for (const auto& p : d.changed) {
        const WholeCommand& ca = a.whole.at(p.a);
        const WholeCommand& cb = b.whole.at(p.b);
        ordered_json params = ordered_json::array();
        for (const auto& change : ParameterChanges(ca, cb))
            params.push_back({{"name", change.a ? NameText(*change.a, ca.version) : NameText(*change.b, cb.version)},
                              {"a", ParameterEntry(change.a, ca.version)},
                              {"b", ParameterEntry(change.b, cb.version)}});
        out["changed"].push_back({{"name", ca.name},
                                  {"key", a.Key(p.a)},
                                  {"a_line", a.entries[p.a].line},
                                  {"b_line", b.entries[p.b].line},
                                  {"parameters", std::move(params)}});
    }
    for (const auto& p : d.moved)
        out["moved"].push_back({{"name", NameOf(a, p.a)},
                                {"key", a.Key(p.a)},
                                {"a_line", a.entries[p.a].line},
                                {"b_line", b.entries[p.b].line}});
    std::cout << out.dump(2, ' ', false, ordered_json::error_handler_t::replace) << "\n";
}

struct DiffArgs {
    std::string a, b, format = "text";
    bool ignoreOrder = false, header = false;
};

int RunDiff(const DiffArgs& args) {
    InputFile inA, inB;
    if (!inA.Open(args.a, "diff") || !inB.Open(args.b, "diff")) return kExitError;
    ProgressBar bar(!Options().noProgress);
    NSXQ_script::ResetGaugeData();
    Script a, b;
    Comparison d;
    const bool read = Compare(inA, inB, a, b, args.ignoreOrder, d);
    bar.Finish();
    if (Interrupted()) {
        Error("interrupted");
        return kExitInterrupted;
    }
    if (!read) return kExitError;
    if (args.header) CompareHeaders(a, b, d);
    if (args.format == "json") PrintJson(a, b, d);
    else PrintText(a, b, d);
    if (a.refused || b.refused) return kExitError;
    return d.Same() ? kExitOk : kExitFindings;
}

}  // namespace

void AddDiffCommand(CLI::App& app, int& exitCode) {
    auto args = std::make_shared<DiffArgs>();
    CLI::App* sub = app.add_subcommand("diff", "Compare two scripts command by command");
    sub->add_option("a", args->a, "First script")->required();
    sub->add_option("b", args->b, "Second script")->required();
    sub->add_option("--format", args->format, "text or json")->check(CLI::IsMember({"text", "json"}));
    sub->add_flag("--ignore-order", args->ignoreOrder, "Commands in another order are the same");
    sub->add_flag("--header", args->header, "Compare the header facts too (encoding, versions, slot flag)");
    sub->callback([args, &exitCode] { exitCode = RunDiff(*args); });
}

}  // namespace xqscript
