// Code actions on the server's own diagnostics: an enumerated text the installed table lacks
// becomes one of the texts it allows, an unknown command name one of the catalogue's, the
// nearest first. Offered only from a reading of the document's present text.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "lsp/features.h"

namespace xqscript::lsp {

// Texts offered for one diagnostic, at most; diagnostics given actions in one request, at most.
constexpr size_t kMaxFixTexts = 10;
constexpr size_t kMaxFixedDiagnostics = 100;

struct CodeActionRequest {
    std::string uri;
    Position start, end;
    std::vector<std::string> only;   // the kinds asked for; empty: all
    std::vector<int> shownVersions;  // the versions the client's diagnostics of ours name
    bool versionedEdits = false;     // the client takes documentChanges
};

// The request's parameters; throws std::invalid_argument (or a JSON error) when they are not
// the protocol's shape.
CodeActionRequest ParseCodeActionParams(const nlohmann::json& params, bool versionedEdits);

nlohmann::json CodeActions(const FeatureContext& ctx, const CodeActionRequest& req);

}  // namespace xqscript::lsp
