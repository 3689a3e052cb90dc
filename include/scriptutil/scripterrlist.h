// The error list file: the errors an import or export task collected, as a text file for
// operators.
//
// WriteErrInfo may be called from any thread; it reads the accumulator it is given (which its
// own thread must not change meanwhile) and writes one file.
#pragma once

#include "scriptutil/scriptresult.h"
#include "xqplatform/export.h"

namespace NSXQ_script {

// Writes the file `cpErrFileName` (a full path, created or emptied): the management-system
// version line, "//{{script_version=2.1.3.2}}", the title "// Error List file" with the time
// and `userName`, one block for the NE results, one for the port results and one for the
// command results (with `importedFileVersion`), each only when it has entries, and "//End".
// Nothing is written, and no file created, when a pointer is null (reported as a failed check)
// or all three lists are empty. A file that cannot be opened or written is traced. Line ends
// inside the user name, file names and descriptions are written as blanks, so that every
// record keeps its one line. True when the file is complete (every byte written, flushed and
// closed without error) or there was nothing to write; false for a null pointer or a file
// that was not opened or not written whole.
XQ_API bool WriteErrInfo(const char* cpErrFileName, TScriptManagementResult& result, char* userName,
                         unsigned long importedFileVersion);

}  // namespace NSXQ_script
