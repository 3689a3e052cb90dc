#include "cfgswitch.h"

#include <string>

#include "scriptutil/xqscriptenummgr.h"

namespace NSXQ_script {

bool ReadCfgSwitch(int& value, const char* text, const char* paraName) {
    if (!text || !paraName) return false;
    XQScriptEnumMgr* mgr = XQScriptEnumMgr::Instance();
    return mgr && mgr->ValueS2C(value, std::string(text), 0, std::string(paraName), 0);
}

}  // namespace NSXQ_script
