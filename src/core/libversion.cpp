/*
 * Returns the build's version text, or the fallback defined here.
 */
#include "scriptutil/libversion.h"

#ifndef XQ_LIBRARY_VERSION
#define XQ_LIBRARY_VERSION "0.0.0"
#endif

namespace NSXQ_script {

const char* GetLibraryVersion() { return XQ_LIBRARY_VERSION; }

}  // namespace NSXQ_script
