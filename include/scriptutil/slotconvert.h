// Slot renumbering of commands between script generations.
//
// Older scripts write a slot number of 100 or more as one decimal number (105) or with 10000
// added (10120 for 120); the current form keeps the hundreds in the upper 16 bits and the last
// two digits in the lower 16 bits (105 is held as 65541). Script file objects pass each command
// they read or write through ConvertCmdSlot when the file's NE takes part in the conversion.
// Which parameters carry NE IDs and slot numbers comes from "slotcovert_cmd_cfg.xml", loaded
// into the conversion data store (convertdatastore.h); the store's conversion type, set when a
// script file is opened, selects the direction.
//
// Both operations are on when the configuration switch "slotcvtswitch" (parameter "cvtswitch")
// is not 0; with "logconvertresult" (parameter "logresult") not 0 they also log what they
// changed, ConvertCmdSlot into "script/ConvertSlotResult.txt" below the installation root.
//
// Threads: any thread may convert; each call works on a private copy of the descriptions. The
// conversion type is process-wide, so files opened at once by several threads share it. Log
// writes are not serialised; each call opens, writes and closes the log on its own.
#pragma once

#include "scriptutil/mmlcmd.h"
#include "xqplatform/export.h"
#include "xqplatform/rwcstring.h"

namespace NSXQ_script {

// Renumbers the slot values of `cmd` in place. Nothing changes when the conversion switch is
// off or no description matches the name registered for the command's code. A value that is
// no plain decimal number is traced and kept; a configured parameter that the command lacks
// is skipped. With the log switch on, the command is appended to the log before and after.
XQ_API void ConvertCmdSlot(TScriptCmd& cmd);

// Converts one slot number text of NE `neId` (0: any NE) by the store's conversion type.
// True with `out` the renumbered decimal text, or `out` = `in` when the NE does not take part,
// the type leaves the number as it is, or the number is already in the target form; false
// with `out` = `in` (and a trace) when `in` is no plain decimal number. Unlike ConvertCmdSlot
// it never splits 999 and more, and under conversion type 2 leaves numbers below 65536 alone.
// The switches are not read, except the log switch for a trace of each change.
XQ_API bool XQScriptSlotConvert(unsigned long neId, const RWCString& in, RWCString& out);

}  // namespace NSXQ_script
