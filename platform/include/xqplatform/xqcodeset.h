// Code-set conversion through the current host (iconv by default).
// Names: "UTF-8", "GBK", "ISO8859-1" and "ISO-8859-1". May be called from any thread.
#pragma once

#include <string>

#include "xqplatform/export.h"

namespace OrbGlobalUtils {

// 0 on success with the whole converted text in `out`. Non-zero for an unknown code set or
// input that is not valid in the source code set; `out` is then left unchanged.
XQ_API int OrbCodeSetConvert(const char* fromCodeSet, const char* toCodeSet, const std::string& in, std::string& out);

}  // namespace OrbGlobalUtils
