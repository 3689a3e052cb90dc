/*
 * Turns the findings of a check into protocol diagnostics, with places converted from the reader's
 * lines and columns to positions in the client's encoding. DiagnosticList gathers them in the
 * order they arrive; Take and TakeFixable each sort their own list, hand it over and leave it
 * empty. A finding with a fix goes into both lists, so that code actions can later quote the
 * diagnostic as it was published.
 */
#include "lsp/diagnostics.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "lsp/analysis.h"

namespace xqscript::lsp {

using nlohmann::json;

json ToJson(const Position& pos) { return {{"line", pos.line}, {"character", pos.character}}; }

Position PositionFromJson(const json& pos) {
    // Negative numbers and fractions fail the unsigned test, so the conversions to size_t below
    // cannot wrap.
    if (!pos.is_object() || !pos.contains("line") || !pos.contains("character") || !pos["line"].is_number_unsigned() ||
        !pos["character"].is_number_unsigned())
        throw std::invalid_argument("a position is {line, character}, whole numbers from 0");
    return {pos["line"].get<size_t>(), pos["character"].get<size_t>()};
}

json RangeAt(const DocumentText& doc, PositionEncoding enc, unsigned long line, unsigned long column) {
    const Position start = doc.FromPlace(line, column, enc);
    const size_t from = doc.Offset(start, enc);
    const std::string& text = doc.Text();
    size_t to = from;
    // A quoted text runs to its closing quote on the line, anything else to a delimiter.
    if (to < text.size() && text[to] == '"') {
        // For "ab" in quotes at byte 0 the closing quote is byte 3 and the range ends at 4. An
        // unclosed quote ends before the newline, or at the end of the text.
        const size_t close = text.find_first_of("\"\n", to + 1);
        to = close == std::string::npos ? text.size() : (text[close] == '"' ? close + 1 : close);
    } else {
        while (to < text.size() && !std::strchr(" \t\r\n,;{}=&:", text[to])) ++to;
    }
    // A delimiter at the place itself, such as ';', would give an empty range, so one whole
    // character is taken. At a newline or the end of the text the range stays empty.
    if (to == from && to < text.size() && text[to] != '\n') {
        ++to;
        while (to < text.size() && (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80) ++to;
    }
    return {{"start", ToJson(start)}, {"end", ToJson(doc.PositionOf(to, enc))}};
}

void DiagnosticList::Add(const Finding& finding) {
    // The limit keeps the first findings to arrive, not the first in the file, and one left out
    // offers no fix either.
    if (m_list.size() >= kMaxDiagnostics) {
        ++m_ulLeftOut;
        return;
    }
    json d = {{"range", RangeAt(m_doc, m_enc, finding.place.line, finding.place.column)},
              {"severity", finding.error ? 1 : 2},
              {"source", "xqscript"},
              {"message", finding.text}};
    const FindingFix& fix = finding.fix;
    if (fix.kind != FindingFix::Kind::kNone) {
        const Position start = m_doc.FromPlace(fix.first.line, fix.first.column, m_enc);
        const Position end = m_doc.FromPlace(fix.end.line, fix.end.column, m_enc);
        d["range"]["end"] = ToJson(end);
        // CodeActions compares this version, sent back by the client, with that of the analysis.
        d["data"] = {{"version", m_version}};
        // Copied once the range and data are final, and before `d` is moved away below.
        m_fixable.push_back({start, end, d, fix});
    }
    m_list.push_back(std::move(d));
}

std::vector<FixableDiagnostic> DiagnosticList::TakeFixable() {
    std::vector<FixableDiagnostic> out = std::move(m_fixable);
    m_fixable.clear();
    // CodeActions stops at the first entry that starts after the requested range, so it depends on
    // this order.
    std::stable_sort(out.begin(), out.end(), [](const FixableDiagnostic& a, const FixableDiagnostic& b) {
        return a.start.line != b.start.line ? a.start.line < b.start.line : a.start.character < b.start.character;
    });
    return out;
}

json DiagnosticList::Take() {
    json out = std::move(m_list);
    // A moved-from json is null; a fresh array lets a further Take return an empty list instead.
    m_list = json::array();
    // In file order, as check prints them.
    std::stable_sort(out.begin(), out.end(), [](const json& a, const json& b) {
        const json& x = a["range"]["start"];
        const json& y = b["range"]["start"];
        return x["line"] != y["line"] ? x["line"] < y["line"] : x["character"] < y["character"];
    });
    // Added after the sort, so it stays last although its range is at the top of the document.
    if (m_ulLeftOut > 0) {
        out.push_back({{"range", RangeAt(m_doc, m_enc, 1, 1)},
                       {"severity", 3},
                       {"source", "xqscript"},
                       {"message", std::to_string(m_ulLeftOut) + " more findings (see xqscript check)"}});
    }
    m_ulLeftOut = 0;
    return out;
}

}  // namespace xqscript::lsp
