// The findings of `check` as the protocol's diagnostics: the same messages, an error or a
// warning, a range over the word at the finding's place.
#pragma once

#include <nlohmann/json.hpp>

#include "lsp/document_text.h"
#include "script_source.h"

namespace xqscript::lsp {

class DiagnosticList {
public:
    DiagnosticList(const DocumentText& doc, PositionEncoding enc) : m_doc(doc), m_enc(enc) {}
    // Keeps at most kMaxDiagnostics (analysis.h); counts the rest.
    void Add(const Finding& finding);
    // The diagnostics, with one more that counts those left out.
    nlohmann::json Take();

private:
    const DocumentText& m_doc;
    PositionEncoding m_enc;
    nlohmann::json m_list = nlohmann::json::array();
    size_t m_ulLeftOut = 0;
};

// The range of the word that starts at the reader's place (at least one character).
nlohmann::json RangeAt(const DocumentText& doc, PositionEncoding enc, unsigned long line, unsigned long column);
nlohmann::json ToJson(const Position& pos);

}  // namespace xqscript::lsp
