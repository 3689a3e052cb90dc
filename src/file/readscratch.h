// What a reader keeps from one command to the next so that reading a command allocates little:
// the parser's working lists, the record pool its lists come from and go back to, the parsed
// record, the command built before memory mode stores it and the text being analysed. Never
// copied with the reader; used by the reader's one thread.
#pragma once

#include "mmlparser_scratch.h"
#include "recordpool.h"
#include "scriptutil/mmlcmd.h"
#include "xqplatform/rwcstring.h"

namespace NSXQ_script {

struct TReadScratch {
    TReadScratch() { parse.pool = &pool; }
    TReadScratch(const TReadScratch&) = delete;
    TReadScratch& operator=(const TReadScratch&) = delete;

    TRecordPool pool;
    TParseScratch parse;
    MMLCmdStruct parsed;
    TScriptCmd built;
    RWCString text;
};

}  // namespace NSXQ_script
