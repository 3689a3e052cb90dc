/*
 * Answers editor requests about a script as JSON: hover texts, completion lists, symbols and
 * folds. Symbols and folds come straight from the commands of the last analysis. Hover and
 * completion turn the cursor into a reader's place, find the command around it in that analysis,
 * and cut this command again from the document's text with the help of the scratch file; hover
 * takes it whole, completion only up to the cursor. The items of the cut then tell whether a
 * command name, a parameter or a value is meant, and the catalogue and enumeration tables supply
 * the words. Without an analysis, hover gives null and completion falls back to the command names.
 */
#include "lsp/features.h"

#include <scriptutil/scriptutil.h>

#include <algorithm>
#include <cstdio>

#include "catalogue.h"
#include "lsp/command_cut.h"
#include "lsp/diagnostics.h"
#include "script_check.h"
#include "script_source.h"

namespace xqscript::lsp {

namespace {

using nlohmann::json;
using NSXQ_script::MMLTextItem;
using NSXQ_script::TSourcePlace;

// Strict order by line, then column: equal places are not before each other, which the boundary
// tests in CutContaining, Hover and Completion depend on.
bool Before(const TSourcePlace& a, const TSourcePlace& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
}

TSourcePlace PlaceOf(const FeatureContext& ctx, const Position& pos) {
    TSourcePlace p;
    ctx.doc.ToPlace(pos, ctx.enc, p.line, p.column);
    return p;
}

// The last command that starts at or before `at`.
const CommandPlace* CommandBefore(const Analysis& a, const TSourcePlace& at) {
    // The binary search relies on the commands being sorted by their start. It finds the first
    // command that starts after `at`, so the one before it is the answer; a cursor ahead of the
    // first command gives null.
    auto it =
        std::upper_bound(a.commands.begin(), a.commands.end(), at, [](const TSourcePlace& p, const CommandPlace& c) {
            return Before(p, TSourcePlace{c.firstLine, c.firstColumn});
        });
    return it == a.commands.begin() ? nullptr : &*(it - 1);
}

json RangeOf(const FeatureContext& ctx, const TSourcePlace& from, const TSourcePlace& to) {
    return {{"start", ToJson(ctx.doc.FromPlace(from.line, from.column, ctx.enc))},
            {"end", ToJson(ctx.doc.FromPlace(to.line, to.column, ctx.enc))}};
}

std::string CodeText(unsigned long code) {
    char hex[16];
    // Code 26 reads "0x1a (26)".
    std::snprintf(hex, sizeof hex, "0x%lx", code);
    return std::string(hex) + " (" + std::to_string(code) + ")";
}

unsigned long CodeOfCommand(const std::string& name, bool& known) {
    unsigned long code = 0;
    known = NSXQ_script::CmdNameConvert::GetCorrespondCmdID(name.c_str(), code);
    return code;
}

// Stops at the first thing that cannot be established: a name without a code, then a missing
// catalogue, then a name the catalogue lacks. Only a name that passes all three gets its
// enumerated parameters listed.
std::string CommandHover(const std::string& name) {
    bool known = false;
    const unsigned long code = CodeOfCommand(name, known);
    std::string out = "**" + name + "**";
    if (!known) return out + ": no command code";
    out += ": command code " + CodeText(code);
    if (!HaveCatalogue()) return out + "\n\n(no command catalogue installed)";
    if (!IsKnownCommand(name)) return out + "\n\nnot in the command catalogue (an import skips it)";
    const std::vector<std::string> enums = NSXQ_script::GetEnumParaNames(code);
    out += "\n\ncatalogue: `" + name + " = " + std::to_string(code) + "`";
    if (!enums.empty()) {
        out += "\n\nenumerated parameters:";
        for (const auto& e : enums) out += " " + e;
    }
    return out;
}

// `except` drops the text already shown, so that ValueHover can list the others beside it. A list
// with nothing left reads "none" instead of ending in a bare colon.
std::string PairsText(const NSXQ_script::XQEnumPairList& pairs, const std::string& except) {
    std::string out;
    for (const auto& p : pairs) {
        if (p.str == except) continue;
        out += (out.empty() ? "" : ", ") + ("`" + p.str + "` (" + std::to_string(p.num) + ")");
    }
    return out.empty() ? "none" : out;
}

// An empty result means there is nothing to show, because the command has no code or the
// enumeration lookup for `para` fails; Hover turns it into null. A value that is missing from an
// existing enumeration is different: it gets a text with the allowed ones.
std::string ValueHover(const std::string& command, const std::string& para, const std::string& value, bool isPara) {
    bool known = false;
    const unsigned long code = CodeOfCommand(command, known);
    NSXQ_script::XQEnumPairList pairs;
    if (!known || !NSXQ_script::GetEnumPairs(pairs, code, para, 0)) return std::string();
    if (isPara) return "**" + para + "**: enumerated; texts " + PairsText(pairs, std::string());
    for (const auto& p : pairs)
        if (p.str == value)
            return "`" + value + "` converts to code **" + std::to_string(p.num) + "** (parameter " + para +
                   ")\n\nother texts: " + PairsText(pairs, value);
    return "`" + value + "` is not a text of parameter " + para +
           " in the enumeration table\n\nallowed: " + PairsText(pairs, std::string());
}

std::string HeaderHover(const NSXQ_script::TScriptHeaderFacts& h) {
    std::string out = "**script header**, as the reader takes it\n\n";
    out +=
        "- encoding: " + h.encoding + (h.encodingDeclared ? " (declared)" : " (not declared: the configured default)");
    out += "\n- script version: " + NSXQ_script::ScriptVersionText(h.version);
    if (!h.declaredVersion.empty()) out += " (header line: " + h.declaredVersion + ")";
    out += "\n- slot flag: " + std::string(h.hasSlotFlag ? (h.slotFlag11 ? "1.1" : "1.0") : "none");
    if (!h.managementLine.empty()) out += "\n- management system: " + h.managementLine;
    if (!h.title.empty()) out += "\n- title: " + h.title;
    return out;
}

// A null `range` is left out of the answer, as the protocol makes it optional; the header hover
// passes none.
json Markdown(const std::string& text, const json& range) {
    json out = {{"contents", {{"kind", "markdown"}, {"value", text}}}};
    if (!range.is_null()) out["range"] = range;
    return out;
}

bool CutContaining(const FeatureContext& ctx, const TSourcePlace& at, bool stopAtCursor, CutCommand& cut) {
    const CommandPlace* c = ctx.analysis ? CommandBefore(*ctx.analysis, at) : nullptr;
    // CommandBefore looks at starts alone, so a cursor in the gap behind a command has to be
    // turned away here. A cursor exactly at the end still counts as inside, which lets completion
    // work right behind the last typed character.
    if (!c || Before(TSourcePlace{c->endLine, c->endColumn}, at)) return false;
    return CutCommandAt(ctx.doc, c->firstLine, c->firstColumn, stopAtCursor ? at.line : c->endLine,
                        stopAtCursor ? at.column : 0, ctx.scratch, cut);
}

json Items(const std::vector<std::string>& labels, int kind, const std::string& detail) {
    json out = json::array();
    for (const auto& l : labels) out.push_back({{"label", l}, {"kind", kind}, {"detail", detail}});
    return out;
}

// The catalogue's names; `opening` also writes the colons and brace around the name, for a
// word typed where a command starts without its ":".
json CommandNames(bool opening = false) {
    json out = Items(CatalogueNames(), 3, "command");
    if (opening)
        for (auto& item : out) item["insertText"] = ":" + item["label"].get<std::string>() + ":{";
    return out;
}

}  // namespace

json Hover(const FeatureContext& ctx, const Position& pos) {
    const TSourcePlace at = PlaceOf(ctx, pos);
    if (!ctx.analysis) return nullptr;
    const auto& cmds = ctx.analysis->commands;
    // Places count lines from 1, Line counts them from 0.
    const std::string line = ctx.doc.Line(at.line - 1);
    // A "//" line is taken for the header only ahead of the first command; further down it goes
    // through the cut like other text.
    if ((cmds.empty() || at.line < cmds.front().firstLine) && line.compare(0, 2, "//") == 0)
        return Markdown(HeaderHover(ctx.analysis->header), nullptr);
    CutCommand cut;
    if (!CutContaining(ctx, at, false, cut)) return nullptr;
    for (size_t i = 0; i < cut.items.size(); ++i) {
        const MMLTextItem& item = cut.items[i];
        const TSourcePlace start = cut.starts[i].second;
        // An item covers its start but not its end, so a cursor between two touching items belongs
        // to the later one.
        if (Before(at, start) || !Before(at, cut.itemEnds[i])) continue;
        const json range = RangeOf(ctx, start, cut.itemEnds[i]);
        const std::string command = ItemText(cut.text, cut.items[0]);
        if (item.role == MMLTextItem::CommandName) return Markdown(CommandHover(command), range);
        // The lookups below are made for items of depth 0, so a deeper item gets no hover. The
        // command name has been answered before this test.
        if (item.depth != 0) return nullptr;
        const std::string para = ItemText(cut.text, cut.items[item.paraItem]);
        const std::string text =
            ValueHover(command, para, ItemText(cut.text, item), item.role == MMLTextItem::ParaName);
        return text.empty() ? json(nullptr) : Markdown(text, range);
    }
    return nullptr;
}

json Completion(const FeatureContext& ctx, const Position& pos) {
    const TSourcePlace at = PlaceOf(ctx, pos);
    CutCommand cut;
    // With no command cut at the cursor, a new one can begin, so the names are offered.
    if (!CutContaining(ctx, at, true, cut)) return CommandNames();
    using NSXQ_script::MMLExpected;
    // A word where a command starts, without its colon: the command names, colon and all.
    if (cut.next == MMLExpected::Other && cut.errorOffset == 0 && cut.text.find_first_of(":{; ") == std::string::npos)
        return CommandNames(true);
    // Text before the cursor that the grammar already refuses: nothing fits there.
    if (cut.next != MMLExpected::Nothing && cut.errorOffset < cut.text.size()) return json::array();
    MMLExpected want = cut.next;
    const MMLTextItem* last = cut.items.empty() ? nullptr : &cut.items.back();
    // A word being typed: complete that word.
    if (want == MMLExpected::Other && last && !Before(cut.itemEnds.back(), cut.end))
        want = last->role == MMLTextItem::CommandName ? MMLExpected::CommandName
               : last->role == MMLTextItem::ParaName  ? MMLExpected::ParaName
                                                      : MMLExpected::Value;
    if (want == MMLExpected::CommandName) return CommandNames();
    if (cut.items.empty()) return json::array();
    bool known = false;
    const unsigned long code = CodeOfCommand(ItemText(cut.text, cut.items[0]), known);
    if (!known) return json::array();
    if (want == MMLExpected::ParaName) return Items(NSXQ_script::GetEnumParaNames(code), 10, "enumerated parameter");
    // The value's parameter is found through the last item; directly after the command name there
    // is no parameter to look up.
    if (want != MMLExpected::Value || !last || last->role == MMLTextItem::CommandName) return json::array();
    const std::string para = ItemText(cut.text, cut.items[last->paraItem]);
    NSXQ_script::XQEnumPairList pairs;
    json out = json::array();
    if (last->depth != 0 || !NSXQ_script::GetEnumPairs(pairs, code, para, 0)) return out;
    std::vector<std::string> seen;
    for (const auto& p : pairs) {
        // Several pairs can carry the same text; the label is offered once, with the code of the
        // first such pair.
        if (std::find(seen.begin(), seen.end(), p.str) != seen.end()) continue;
        seen.push_back(p.str);
        out.push_back({{"label", p.str}, {"kind", 20}, {"detail", "code " + std::to_string(p.num)}});
    }
    return out;
}

json DocumentSymbols(const FeatureContext& ctx) {
    json out = json::array();
    if (!ctx.analysis) return out;
    for (const auto& c : ctx.analysis->commands) {
        if (out.size() >= kMaxSymbols) break;
        const std::string& name = ctx.analysis->NameOf(c);
        const json range = RangeOf(ctx, {c.firstLine, c.firstColumn}, {c.endLine, c.endColumn});
        // The protocol does not allow an empty symbol name, so a nameless command is listed as
        // "(refused)". A command that has a name but was not built keeps it and is marked through
        // the detail.
        json symbol = {{"name", name.empty() ? std::string("(refused)") : name},
                       {"kind", 12},
                       {"range", range},
                       {"selectionRange", range}};
        if (!c.built) symbol["detail"] = "refused";
        out.push_back(std::move(symbol));
    }
    return out;
}

json FoldingRanges(const FeatureContext& ctx) {
    json out = json::array();
    if (!ctx.analysis) return out;
    for (const auto& c : ctx.analysis->commands)
        if (c.endLine > c.firstLine) out.push_back({{"startLine", c.firstLine - 1}, {"endLine", c.endLine - 1}});
    return out;
}

}  // namespace xqscript::lsp
