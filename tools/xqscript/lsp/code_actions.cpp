#include "lsp/code_actions.h"

#include <scriptutil/scriptutil.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "catalogue.h"
#include "lsp/diagnostics.h"
#include "name_distance.h"

namespace xqscript::lsp {

namespace {

using nlohmann::json;

// Longer texts get no fix: an edit distance costs their length times each candidate's.
constexpr size_t kMaxFixWordBytes = 256;

bool Before(const Position& a, const Position& b) {
    return a.line != b.line ? a.line < b.line : a.character < b.character;
}

// One text a fix may write, as the document would hold it, and what the action says of it.
struct Replacement {
    std::string text;
    std::string title;
    size_t edits;
};

// The script text of an enumerated text: bare when the value was bare and the reader scans
// the bare word back as that text, else the library's quoted form (none when the file's
// encoding cannot hold it).
bool ValueText(const std::string& value, bool quoted, const NSXQ_script::TScriptHeaderFacts& header, std::string& out) {
    if (!quoted && NSXQ_script::ClassifyScriptText(value, false) == NSXQ_script::ScriptTextForm::kWord) {
        out = value;
        return true;
    }
    const NSXQ_script::TScriptTextTarget target{header.encoding, header.encodingDeclared};
    std::string reason;
    return NSXQ_script::ScriptValueText(value, target, out, reason);
}

std::vector<Replacement> EnumReplacements(const FindingFix& fix, const NSXQ_script::TScriptHeaderFacts& header) {
    NSXQ_script::XQEnumPairList pairs;
    std::vector<Replacement> out;
    if (!NSXQ_script::GetEnumPairs(pairs, fix.command, fix.para, 0)) return out;
    std::vector<std::string> texts;
    for (const auto& p : pairs) texts.push_back(p.str);
    for (const auto& near : NearestWords(fix.word, texts, std::numeric_limits<size_t>::max(), texts.size())) {
        std::string written;
        if (out.size() >= kMaxFixTexts || !ValueText(near.word, fix.quoted, header, written)) continue;
        const auto pair = std::find_if(pairs.begin(), pairs.end(), [&](const auto& p) { return p.str == near.word; });
        out.push_back(
            {written,
             "Replace \"" + fix.word + "\" with \"" + near.word + "\" (code " + std::to_string(pair->num) + ")",
             near.edits});
    }
    return out;
}

// Names of the catalogue (`names`) within a third of the name's length in edits (two at
// least): a typo, not another command.
std::vector<Replacement> CommandReplacements(const FindingFix& fix, const std::vector<std::string>& names) {
    std::vector<Replacement> out;
    const size_t characters = CharacterCount(fix.word);
    const size_t maxEdits = std::max<size_t>(2, characters / 3);
    for (const auto& near : NearestWords(fix.word, names, maxEdits, kMaxFixTexts))
        if (NSXQ_script::ClassifyScriptText(near.word, true) == NSXQ_script::ScriptTextForm::kWord)
            out.push_back({near.word, "Replace \"" + fix.word + "\" with \"" + near.word + "\"", near.edits});
    return out;
}

json Edit(const CodeActionRequest& req, int version, const FixableDiagnostic& d, const std::string& text) {
    const json edits =
        json::array({{{"range", {{"start", ToJson(d.start)}, {"end", ToJson(d.end)}}}, {"newText", text}}});
    if (!req.versionedEdits) return {{"changes", {{req.uri, edits}}}};
    return {{"documentChanges",
             json::array({{{"textDocument", {{"uri", req.uri}, {"version", version}}}, {"edits", edits}}})}};
}

bool QuickFixAsked(const std::vector<std::string>& only) {
    if (only.empty()) return true;
    // Kinds are dotted paths: "quickfix" is asked for by "" and "quickfix".
    return std::any_of(only.begin(), only.end(), [](const std::string& k) { return k.empty() || k == "quickfix"; });
}

}  // namespace

CodeActionRequest ParseCodeActionParams(const json& params, bool versionedEdits) {
    CodeActionRequest req;
    req.uri = params.at("textDocument").at("uri").get<std::string>();
    const json& range = params.at("range");
    req.start = PositionFromJson(range.at("start"));
    req.end = PositionFromJson(range.at("end"));
    if (Before(req.end, req.start)) throw std::invalid_argument("a range ends before it starts");
    const json& context = params.at("context");
    const json& diagnostics = context.at("diagnostics");
    if (!diagnostics.is_array()) throw std::invalid_argument("context.diagnostics is an array");
    for (const auto& d : diagnostics) {
        if (!d.is_object()) throw std::invalid_argument("a diagnostic is an object");
        if (d.value("source", json()) == "xqscript" && d.contains("data") && d["data"].is_object() &&
            d["data"].contains("version") && d["data"]["version"].is_number_integer())
            req.shownVersions.push_back(d["data"]["version"].get<int>());
    }
    if (context.contains("only")) req.only = context["only"].get<std::vector<std::string>>();
    req.versionedEdits = versionedEdits;
    return req;
}

json CodeActions(const FeatureContext& ctx, const CodeActionRequest& req) {
    json out = json::array();
    const Analysis* a = ctx.analysis;
    // Only a reading of the present text knows where its texts stand; diagnostics the client
    // shows of another version ask about a text that is gone.
    if (!a || !ctx.current || !QuickFixAsked(req.only)) return out;
    if (std::any_of(req.shownVersions.begin(), req.shownVersions.end(), [&](int v) { return v != a->version; }))
        return out;
    size_t fixed = 0;
    std::vector<std::string> catalogue;  // read once, at the first command name
    for (const FixableDiagnostic& d : a->fixable) {
        if (Before(req.end, d.start)) break;
        if (Before(d.end, req.start) || d.fix.word.size() > kMaxFixWordBytes) continue;
        if (++fixed > kMaxFixedDiagnostics) break;
        if (d.fix.kind == FindingFix::Kind::kCommandName && catalogue.empty()) catalogue = CatalogueNames();
        const std::vector<Replacement> texts = d.fix.kind == FindingFix::Kind::kEnumText
                                                   ? EnumReplacements(d.fix, a->header)
                                                   : CommandReplacements(d.fix, catalogue);
        // Preferred only when one text is nearer than every other.
        const bool single = texts.size() == 1 || (texts.size() > 1 && texts[0].edits < texts[1].edits);
        for (size_t i = 0; i < texts.size(); ++i) {
            json action = {{"title", texts[i].title},
                           {"kind", "quickfix"},
                           {"diagnostics", json::array({d.diagnostic})},
                           {"edit", Edit(req, a->version, d, texts[i].text)}};
            if (i == 0 && single) action["isPreferred"] = true;
            out.push_back(std::move(action));
        }
    }
    return out;
}

}  // namespace xqscript::lsp
