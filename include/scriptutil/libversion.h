// The version of the library itself.
#pragma once

#include "xqplatform/export.h"

namespace NSXQ_script {

// "major.minor.patch" of the loaded library, as it was built (not the version of the headers a
// program was compiled with). Never null; the text belongs to the library. Any thread.
XQ_API const char* GetLibraryVersion();

}  // namespace NSXQ_script
