// The log of slot conversions: "script/ConvertSlotResult.txt" below the installation root,
// to which each converted command is appended before and after its conversion.
#pragma once

#include <string>

#include "scriptutil/mmlcmd.h"

namespace NSXQ_script {

extern const char* const kSlotConvertLogFile;  // relative to the installation root

// The command as the log writes it: ":name:{a=1, b=x&y};" and an empty line, continued on
// lines that start with two blanks once a line passes 80 characters. A command without
// parameters gives nothing; one whose code has no name gives its first values and a line end.
std::string FormatSlotLogCmd(TScriptCmdRef& cmd);

// Appends the command to the log. A log that cannot be opened or written is traced; the
// caller goes on as before.
void LogSlotConvertedCmd(TScriptCmdRef& cmd);

}  // namespace NSXQ_script
