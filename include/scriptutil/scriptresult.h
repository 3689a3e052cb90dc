// Result records: what went wrong per script command.
//
// TScriptResult is a plain copyable record; one thread uses a record at a time.
#pragma once

#include <cstdint>

#include "xqplatform/export.h"
#include "xqplatform/rwcstring.h"

namespace NSXQ_script {

// One script command that failed.
struct XQ_API TScriptResult {
    RWCString fileName;     // the script file
    int32_t lineNo = 0;     // line of the command in that file
    RWCString description;  // empty when there is none
    uint32_t errorCode = 0;

    friend bool operator==(const TScriptResult& a, const TScriptResult& b) {
        return a.fileName == b.fileName && a.lineNo == b.lineNo && a.description == b.description &&
               a.errorCode == b.errorCode;
    }
};

}  // namespace NSXQ_script
