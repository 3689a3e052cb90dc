// The function ID catalogue: which function IDs take part in script operations and in upgrade
// operations, as "cbb/trans/core/conf/xml/script/script_funcid.xml" (below the installation
// root) lists them.
//
// File shape: any elements holding ScriptOperation and UpgradeOperation elements whose
// "funcid" attribute is a number list ("1&2&3" or "1,2,3"). ScriptOperation serves the
// operation codes 0x203147 and 0x20314B, UpgradeOperation 0x20314D.
//
// Threads: may be called from any thread; each call reads the file on its own.
#pragma once

#include <vector>

#include "xqplatform/export.h"

namespace NSXQ_script {

// Appends the function IDs that apply to `operation` to `funcIds` (not emptied first), in file
// order. True, also when the file is missing or broken (what was read before the error stays)
// or the operation is none of the three; false when the last matching "funcid" list is not a
// number list (the numbers it held are still appended; a trace names the file) or no parser
// could be made.
XQ_API bool GetAllSupportFuncID(std::vector<unsigned long>& funcIds, unsigned long operation);

}  // namespace NSXQ_script
