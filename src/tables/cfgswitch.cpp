/*
 * Looks up configured numbers by name through the enum manager and turns one of them into the name
 * of the script encoding.
 */
#include "cfgswitch.h"

#include <string>

#include "scriptutil/xqscriptenummgr.h"
#include "xqplatform/hostapi.h"

namespace NSXQ_script {

bool ReadCfgSwitch(int& value, const char* text, const char* paraName) {
    if (!text || !paraName) return false;
    XQScriptEnumMgr* mgr = XQScriptEnumMgr::Instance();
    return mgr && mgr->ValueS2C(value, std::string(text), 0, std::string(paraName), 0);
}

const char* ConfiguredScriptEncoding() {
    // The preset 1 has no case below, so it ends in the default, "UTF-8".
    int v = 1;
    if (ReadCfgSwitch(v, "curscriptencoding", "encoding")) XQTRACE("Get cfg from cfgfile succed encoding = %d", v);
    switch (v) {
    case 0: return "GBK";
    case 2: return "ISO8859-1";
    default: return "UTF-8";
    }
}

}  // namespace NSXQ_script
