// The parser's working lists kept by the caller (AnalyseCommandWithin, mmlanalyse.h): a reader
// that parses command after command keeps them (and a record pool for the lists of the
// records, into which the lists the record held go back first) from one parse to the next
// instead of allocating them for every text.
#pragma once

#include <vector>

#include "recordpool.h"
#include "scriptutil/mmlcmd.h"
#include "scriptutil/mmlparser.h"
#include "xqplatform/rwcstring.h"

namespace NSXQ_script {

struct TParseScratch {
    std::vector<XQValue> pendingNames;          // names of the parameter under way
    std::vector<XQValue> unnamedValues;         // values read for an empty name range, then dropped
    std::vector<MMLParaList*> listStack;        // the enclosing lists of the one being filled
    TRecordPool* pool = nullptr;                // when set, the record's lists come from it
    std::vector<MMLTextItem>* items = nullptr;  // when set, the names and values read go here
    size_t valueCount = 0;                      // of the last parse: names and values it made
    bool valueBoundHit = false;                 // ... and whether their bound refused the text
};

}  // namespace NSXQ_script
