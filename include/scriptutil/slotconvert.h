// Slot renumbering of commands between script generations.
//
// Script file objects pass each command they read or write through ConvertCmdSlot when the
// file's NE takes part in the conversion. Which parameters carry slot numbers comes from
// "slotcovert_cmd_cfg.xml", loaded into the conversion data store.
#pragma once

#include "scriptutil/mmlcmd.h"
#include "xqplatform/export.h"

namespace NSXQ_script {

// Renumbers the slot values of `cmd` in place by the store's current conversion type.
XQ_API void ConvertCmdSlot(TScriptCmd& cmd);

}  // namespace NSXQ_script
