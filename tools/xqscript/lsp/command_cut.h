// One command of an open document cut again as the reader cuts it, for hover and completion:
// its text (comments dropped, letters outside strings in small letters), the places of its
// characters and the parser's names and values.
#pragma once

#include <scriptutil/scriptutil.h>

#include <string>
#include <vector>

#include "lsp/document_text.h"

namespace xqscript::lsp {

struct CutCommand {
    std::string text;
    std::vector<NSXQ_script::MMLTextItem> items;
    NSXQ_script::MMLExpected next = NSXQ_script::MMLExpected::Nothing;
    size_t errorOffset = 0;  // where the parser stopped, for a refused text
    // The document place of byte `offset` of the text (1-based line, column in characters).
    std::vector<std::pair<size_t, NSXQ_script::TSourcePlace>> starts;  // item index -> place
    NSXQ_script::TSourcePlace end;                                     // just after the text
    std::vector<NSXQ_script::TSourcePlace> itemEnds;
};

// Cuts the command text that starts at the reader's place (firstLine, firstColumn) of `doc`,
// reading no further than `stopLine` and, on that line, than `stopColumn` (0: the whole
// line). False when no text starts there. `scratch` names a file the call may overwrite.
bool CutCommandAt(const DocumentText& doc, unsigned long firstLine, unsigned long firstColumn, unsigned long stopLine,
                  unsigned long stopColumn, const std::string& scratch, CutCommand& out);

}  // namespace xqscript::lsp
