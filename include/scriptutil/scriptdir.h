// Script directories: the script root directory of the installation, and the script files of
// one script type in a directory.
//
// Threads: both functions may be called from any thread. Listing analyses names and so sets
// the process-wide file-name style (see tfilename.h).
#pragma once

#include <vector>

#include "xqplatform/export.h"
#include "xqplatform/rwcstring.h"

namespace NSXQ_script {

// Returned when a directory cannot be opened for listing.
constexpr unsigned long XQ_ERR_OPEN_DIR_FAILED = 0x41017302UL;

// The absolute path of the script root directory, created when missing. It is the value
// "script_path" of the management-system configuration file: a value holding ":" or starting
// with "/" as it stands, any other below the installation root. When the file or the value
// is missing the root falls back to "script" below the installation root; the cause is
// traced. Never fails.
XQ_API RWCString GetScriptRootDirectory();

// Fills `names` with the names (without the directory) of the regular files in `dir` whose
// names analyse as `type`, in the order the directory gives them. Names that could not stand
// as a script file name ("..", "\", over 255 bytes) are skipped. 0 on success;
// XQ_ERR_OPEN_DIR_FAILED with `names` empty when the directory cannot be opened (or is null).
XQ_API unsigned long GetAllFileNameInSpecialDir(unsigned int type, std::vector<RWCString>& names, const char* dir);

}  // namespace NSXQ_script
