// The language server: reads the client's messages from `in`, answers on `out`, until the
// client says exit or goes away. The exit status the protocol asks for: 0 after a shutdown
// request, 1 otherwise.
#pragma once

namespace xqscript::lsp {

// Open documents larger than this are not kept nor read (one diagnostic says so).
constexpr unsigned long kMaxDocumentBytes = 64ul << 20;

int Serve(int in, int out);

}  // namespace xqscript::lsp
