// The parse the script readers run: as AnalyseOneCommand (the refusal line on standard output
// included), with the reader's bound on names and values and the reason in `error`.
#pragma once

#include <cstddef>

#include "scriptutil/mmlcmd.h"
#include "scriptutil/mmlparser.h"
#include "xqplatform/rwcstring.h"

namespace NSXQ_script {

struct TParseScratch;

// 0 when `text` is a command of at most `maxCommandValues` names and values (0: the default
// kMaxCommandValues); 1 otherwise, after the line AnalyseOneCommand prints. With `scratch`,
// the parser's working lists (and the record's lists, from its pool) are the caller's, kept
// from one parse to the next.
int AnalyseCommandWithin(const RWCString& text, MMLCmdStruct& cmd, MMLParseError& error, size_t maxCommandValues,
                         TParseScratch* scratch = nullptr);

}  // namespace NSXQ_script
