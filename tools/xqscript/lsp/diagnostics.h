// The findings of `check` as the protocol's diagnostics: the same messages, an error or a
// warning, a range over the word at the finding's place.
#pragma once

#include <nlohmann/json.hpp>

#include <vector>

#include "lsp/document_text.h"
#include "script_source.h"

namespace xqscript::lsp {

// A published diagnostic that one other text may mend: the range of that text in the
// document, and what the check found there.
struct FixableDiagnostic {
    Position start, end;
    nlohmann::json diagnostic;  // as published
    FindingFix fix;
};

class DiagnosticList {
public:
    // The diagnostics of the text of `version` of a document.
    DiagnosticList(const DocumentText& doc, PositionEncoding enc, int version)
        : m_doc(doc), m_enc(enc), m_version(version) {}
    // Keeps at most kMaxDiagnostics (analysis.h); counts the rest. A finding with a fix is
    // also kept as a FixableDiagnostic; its range is the text the fix replaces (from the
    // finding's place), and its data names the version.
    void Add(const Finding& finding);
    // The diagnostics, with one more that counts those left out.
    nlohmann::json Take();
    // The fixable ones, in document order.
    std::vector<FixableDiagnostic> TakeFixable();

private:
    const DocumentText& m_doc;
    PositionEncoding m_enc;
    int m_version;
    nlohmann::json m_list = nlohmann::json::array();
    std::vector<FixableDiagnostic> m_fixable;
    size_t m_ulLeftOut = 0;
};

// The range of the word that starts at the reader's place (at least one character).
nlohmann::json RangeAt(const DocumentText& doc, PositionEncoding enc, unsigned long line, unsigned long column);
nlohmann::json ToJson(const Position& pos);
// A protocol position (line and character, whole numbers from 0); throws
// std::invalid_argument for anything else.
Position PositionFromJson(const nlohmann::json& pos);

}  // namespace xqscript::lsp
