// The parser with its working lists kept by the caller: a reader that parses command after
// command keeps them (and a record pool for the lists of the records) from one parse to the
// next instead of allocating them for every text.
#pragma once

#include <vector>

#include "recordpool.h"
#include "scriptutil/mmlcmd.h"
#include "xqplatform/rwcstring.h"

namespace NSXQ_script {

struct TParseScratch {
    std::vector<XQValue> pendingNames;    // names of the parameter under way
    std::vector<XQValue> pendingValues;   // simple values of the parameter under way
    std::vector<MMLParaList*> listStack;  // the enclosing lists of the one being filled
    TRecordPool* pool = nullptr;          // when set, the record's lists come from it
};

// AnalyseOneCommand with the working lists of `scratch`: the same result, record and message.
// With a pool, the lists `cmd` held go back into it first.
int AnalyseOneCommandWith(const RWCString& text, MMLCmdStruct& cmd, TParseScratch& scratch);

}  // namespace NSXQ_script
