// xqscript diff A B: what differs between two scripts as commands an import gets.
//
// Both files are read through the library's reader, so formatting, comments, wrapping,
// escaping and the encoding are gone before anything is compared. Commands are matched by
// name and identifying parameters (the n-th command of one key in A with the n-th of that key
// in B); a matched pair whose parameters differ is changed, a command without partner added
// or removed, and, unless --ignore-order, a matched command out of the common order moved.
#include <CLI/CLI.hpp>

#include <scriptutil/scriptutil.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "catalogue.h"
#include "command_json.h"
#include "input_file.h"
#include "mml_text.h"
#include "script_source.h"
#include "tool.h"

namespace xqscript {
namespace {

using nlohmann::ordered_json;

// Parameters whose values say which object a command is about rather than what it sets.
const char* const kIdentifyingNames[] = {"neid", "id", "slot", "subslot", "port", "index"};

struct Parameter {
    std::string name;
    ordered_json value;  // the dump form without the name: "values" and "groups"
    std::string text;    // "name=value&value"
};

struct Command {
    std::string name;
    unsigned long line = 0;
    std::string key;   // name and identifying parameters, as text
    std::string text;  // the whole command in normalised MML
    std::vector<Parameter> parameters;
};

struct Script {
    std::string file;
    NSXQ_script::TScriptHeaderFacts header;
    std::vector<Command> commands;
    bool refused = false;
};

// In the order of the table, so that the order of the parameters does not change the key.
std::string Key(const Command& c) {
    std::string key = c.name;
    for (const char* name : kIdentifyingNames)
        for (const auto& p : c.parameters)
            if (p.name == name) key += " " + p.text;
    return key;
}

Command CommandOf(const NSXQ_script::TScriptCmd& cmd, unsigned long version) {
    Command c;
    NSXQ_script::CmdNameConvert::GetCorrespondCmdName(c.name, cmd.GetCmdCode());
    c.line = cmd.GetLineNO();
    ordered_json params = CommandJson(c.name, cmd, version)["parameters"];
    NSXQ_script::MMLParaList list = cmd.GetParaList();
    ReescapeAll(list, version);
    c.text = CommandText(c.name, list);
    for (size_t i = 0; i < list.size(); ++i) {
        Parameter p;
        p.name = params[i]["name"].get<std::string>();
        p.value = params[i];
        p.value.erase("name");
        p.text = ParaListText({list[i]});
        c.parameters.push_back(std::move(p));
    }
    c.key = Key(c);
    return c;
}

// The findings of the reader (refused commands, bytes the encoding does not hold, commands
// missing from the catalogue) go to standard error; an error among them means the script
// cannot be compared whole.
bool ReadScript(const std::string& arg, Script& out) {
    InputFile input;
    ImportReader reader;
    if (!input.Open(arg, "diff") || !reader.Open(input)) return false;
    const std::string& file = input.Name();
    out.file = file;
    out.header = reader.Header();
    NSXQ_script::TScriptCmd cmd;
    NSXQ_script::TSourcePlace place;
    std::vector<Finding> findings;
    while (reader.Next(cmd, place)) {
        out.commands.push_back(CommandOf(cmd, out.header.version));
        NoteUnknownCommand(out.commands.back().name, place, findings);
    }
    std::vector<Finding> last = reader.TakeFindings();
    findings.insert(findings.end(), last.begin(), last.end());
    out.refused = PrintFindings(std::cerr, file, std::move(findings));
    return !reader.ReadFailed();
}

struct Pair {
    size_t a, b;
};

// The n-th item of a key in `a` matched with the n-th of that key in `b`, in the order of `a`;
// the items without partner, in their own order.
struct Matching {
    std::vector<Pair> pairs;
    std::vector<size_t> onlyA, onlyB;
};

Matching MatchByKey(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    Matching out;
    std::map<std::string, std::vector<size_t>> inB;
    for (size_t i = 0; i < b.size(); ++i) inB[b[i]].push_back(i);
    std::map<std::string, size_t> used;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto& partners = inB[a[i]];
        size_t& n = used[a[i]];
        if (n < partners.size()) out.pairs.push_back({i, partners[n]});
        else out.onlyA.push_back(i);
        ++n;
    }
    for (const auto& [key, partners] : inB)
        for (size_t n = used[key]; n < partners.size(); ++n) out.onlyB.push_back(partners[n]);
    std::sort(out.onlyB.begin(), out.onlyB.end());
    return out;
}

// One parameter that differs in a changed command; a side without it is null.
struct ParameterChange {
    const Parameter* a = nullptr;
    const Parameter* b = nullptr;
};

std::vector<std::string> ParameterNames(const Command& c) {
    std::vector<std::string> names;
    for (const auto& p : c.parameters) names.push_back(p.name);
    return names;
}

// Parameters matched by name, whatever their order.
std::vector<ParameterChange> ParameterChanges(const Command& a, const Command& b) {
    Matching m = MatchByKey(ParameterNames(a), ParameterNames(b));
    std::vector<ParameterChange> out;
    for (const auto& p : m.pairs)
        if (a.parameters[p.a].value != b.parameters[p.b].value) out.push_back({&a.parameters[p.a], &b.parameters[p.b]});
    for (size_t i : m.onlyA) out.push_back({&a.parameters[i], nullptr});
    for (size_t i : m.onlyB) out.push_back({nullptr, &b.parameters[i]});
    return out;
}

struct Comparison {
    std::vector<size_t> removed, added;  // indexes into A and B
    std::vector<Pair> changed, moved;
    std::vector<std::string> header;  // header facts that differ, as "fact: a -> b"
    bool Same() const { return removed.empty() && added.empty() && changed.empty() && moved.empty() && header.empty(); }
};

// Pairs in A order whose B positions are not in the longest increasing run keep their
// partners but stand elsewhere: those are the moved ones.
std::vector<Pair> Moved(const std::vector<Pair>& pairs) {
    std::vector<size_t> tails, tailAt, previous(pairs.size(), SIZE_MAX);
    for (size_t i = 0; i < pairs.size(); ++i) {
        auto at = std::lower_bound(tails.begin(), tails.end(), pairs[i].b);
        size_t k = static_cast<size_t>(at - tails.begin());
        if (at == tails.end()) {
            tails.push_back(pairs[i].b);
            tailAt.push_back(i);
        } else {
            *at = pairs[i].b;
            tailAt[k] = i;
        }
        if (k > 0) previous[i] = tailAt[k - 1];
    }
    std::vector<bool> inOrder(pairs.size(), false);
    for (size_t i = tailAt.empty() ? SIZE_MAX : tailAt.back(); i != SIZE_MAX; i = previous[i]) inOrder[i] = true;
    std::vector<Pair> out;
    for (size_t i = 0; i < pairs.size(); ++i)
        if (!inOrder[i]) out.push_back(pairs[i]);
    return out;
}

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

std::vector<std::string> Keys(const Script& s) {
    std::vector<std::string> keys;
    for (const auto& c : s.commands) keys.push_back(c.key);
    return keys;
}

Comparison Compare(const Script& a, const Script& b, bool ignoreOrder, bool header) {
    Comparison out;
    Matching m = MatchByKey(Keys(a), Keys(b));
    out.removed = m.onlyA;
    out.added = m.onlyB;
    for (const auto& p : m.pairs)
        if (!ParameterChanges(a.commands[p.a], b.commands[p.b]).empty()) out.changed.push_back(p);
    if (!ignoreOrder) out.moved = Moved(m.pairs);
    if (header)
        for (const auto& fact : kHeaderFacts)
            if (fact.of(a.header) != fact.of(b.header))
                out.header.push_back(std::string(fact.name) + ": " + fact.of(a.header) + " -> " + fact.of(b.header));
    return out;
}

std::string At(const Script& s, const Command& c) { return s.file + ":" + std::to_string(c.line); }

void PrintText(const Script& a, const Script& b, const Comparison& d) {
    for (const auto& fact : d.header) std::cout << "! header " << fact << "\n";
    for (size_t i : d.removed) std::cout << "- " << At(a, a.commands[i]) << ": " << a.commands[i].text << "\n";
    for (size_t i : d.added) std::cout << "+ " << At(b, b.commands[i]) << ": " << b.commands[i].text << "\n";
    for (const auto& p : d.changed) {
        const Command& ca = a.commands[p.a];
        const Command& cb = b.commands[p.b];
        std::cout << "~ " << At(a, ca) << " " << At(b, cb) << ": " << ca.key << "\n";
        for (const auto& change : ParameterChanges(ca, cb))
            std::cout << "    " << (change.a ? change.a->text : "(none)") << " -> "
                      << (change.b ? change.b->text : "(none)") << "\n";
    }
    for (const auto& p : d.moved)
        std::cout << "> " << At(a, a.commands[p.a]) << " " << At(b, b.commands[p.b]) << ": " << a.commands[p.a].key
                  << " (moved)\n";
}

ordered_json CommandEntry(const Script& s, const Command& c) {
    ordered_json params = ordered_json::array();
    for (const auto& p : c.parameters) {
        ordered_json one = {{"name", p.name}};
        one.update(p.value);
        params.push_back(std::move(one));
    }
    return {{"file", s.file}, {"line", c.line}, {"name", c.name}, {"parameters", std::move(params)}};
}

ordered_json ParameterEntry(const Parameter* p) { return p ? p->value : ordered_json(nullptr); }

void PrintJson(const Script& a, const Script& b, const Comparison& d) {
    ordered_json out = {{"same", d.Same()},
                        {"removed", ordered_json::array()},
                        {"added", ordered_json::array()},
                        {"changed", ordered_json::array()},
                        {"moved", ordered_json::array()},
                        {"header", d.header}};
    for (size_t i : d.removed) out["removed"].push_back(CommandEntry(a, a.commands[i]));
    for (size_t i : d.added) out["added"].push_back(CommandEntry(b, b.commands[i]));
    for (const auto& p : d.changed) {
        ordered_json params = ordered_json::array();
        for (const auto& change : ParameterChanges(a.commands[p.a], b.commands[p.b]))
            params.push_back({{"name", (change.a ? change.a : change.b)->name},
                              {"a", ParameterEntry(change.a)},
                              {"b", ParameterEntry(change.b)}});
        out["changed"].push_back({{"name", a.commands[p.a].name},
                                  {"key", a.commands[p.a].key},
                                  {"a_line", a.commands[p.a].line},
                                  {"b_line", b.commands[p.b].line},
                                  {"parameters", std::move(params)}});
    }
    for (const auto& p : d.moved)
        out["moved"].push_back({{"name", a.commands[p.a].name},
                                {"key", a.commands[p.a].key},
                                {"a_line", a.commands[p.a].line},
                                {"b_line", b.commands[p.b].line}});
    std::cout << out.dump(2, ' ', false, ordered_json::error_handler_t::replace) << "\n";
}

struct DiffArgs {
    std::string a, b, format = "text";
    bool ignoreOrder = false, header = false;
};

int RunDiff(const DiffArgs& args) {
    Script a, b;
    if (!ReadScript(args.a, a) || !ReadScript(args.b, b)) return kExitError;
    Comparison d = Compare(a, b, args.ignoreOrder, args.header);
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
