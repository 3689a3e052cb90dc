// The requests an editor makes of one open document: hover, completion, document symbols and
// folding ranges, answered from the document's text and its last reading.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "lsp/analysis.h"
#include "lsp/document_text.h"

namespace xqscript::lsp {

// Symbols answered for one document, at most.
constexpr size_t kMaxSymbols = 100000;

struct FeatureContext {
    const DocumentText& doc;
    const Analysis* analysis;  // null before the first reading
    PositionEncoding enc;
    std::string scratch;   // a file the features may overwrite
    bool current = false;  // `analysis` read the document's present text
};

nlohmann::json Hover(const FeatureContext& ctx, const Position& pos);
nlohmann::json Completion(const FeatureContext& ctx, const Position& pos);
nlohmann::json DocumentSymbols(const FeatureContext& ctx);
nlohmann::json FoldingRanges(const FeatureContext& ctx);

}  // namespace xqscript::lsp
