#include "enumlookup.h"

#include "scriptutil/xqscriptenummgr.h"

namespace NSXQ_script {

bool LookupEnumCode(int& code, const std::string& text, unsigned long cmdCode, const std::string& paraName) {
    XQScriptEnumMgr* mgr = XQScriptEnumMgr::Instance();
    return mgr && mgr->ValueS2C(code, text, cmdCode, paraName, 0);
}

bool LookupEnumText(std::string& text, int code, unsigned long cmdCode, const std::string& paraName) {
    XQScriptEnumMgr* mgr = XQScriptEnumMgr::Instance();
    return mgr && mgr->ValueC2S(text, code, cmdCode, paraName, 0);
}

}  // namespace NSXQ_script
