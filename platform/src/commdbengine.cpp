#include "xqplatform/commdbengine.h"

#include "xqplatform/xqhost.h"

std::string CPaxCommDBEngine::GetModuleName() { return "xq_scriptutil"; }

CPaxCommDBEngine* CPaxCommDBEngine::Instance(const std::string& moduleName) {
    return NSXQ_util::CurrentHost()->CommDBEngine(moduleName);
}
