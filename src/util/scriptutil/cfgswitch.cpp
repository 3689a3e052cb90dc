#include "cfgswitch.h"

#include <string>

// The switches live in the enumeration table; until the enumeration converter is part of the
// build no switch is configured and every caller keeps its default.
#if __has_include("scriptutil/xqscriptenummgr.h")
#include "scriptutil/xqscriptenummgr.h"
#define XQ_HAVE_ENUM_CONVERTER 1
#endif

namespace NSXQ_script {

bool ReadCfgSwitch(int& value, const char* text, const char* paraName) {
    if (!text || !paraName) return false;
#ifdef XQ_HAVE_ENUM_CONVERTER
    XQScriptEnumMgr* mgr = XQScriptEnumMgr::Instance();
    return mgr && mgr->ValueS2C(value, std::string(text), 0, std::string(paraName), 0);
#else
    (void)value;
    return false;
#endif
}

}  // namespace NSXQ_script
