/*
 * Translates enumerated parameter values between text and code. Text to code goes through a
 * TEnumScope, whose constructor takes the read lock and finds the pair list once, so that Code
 * only has to scan it. Code to text asks the XQScriptEnumMgr instance directly.
 */
#include "enumlookup.h"

namespace NSXQ_script {

bool LookupEnumCode(int& code, const std::string& text, unsigned long cmdCode, const std::string& paraName) {
    TEnumScope scope(cmdCode, paraName);
    return scope.Code(code, text.data(), text.size());
}

bool LookupEnumText(std::string& text, int code, unsigned long cmdCode, const std::string& paraName) {
    XQScriptEnumMgr* mgr = XQScriptEnumMgr::Instance();
    return mgr && mgr->ValueC2S(text, code, cmdCode, paraName, 0);
}

TEnumScope::TEnumScope(unsigned long cmdCode, const std::string& paraName) {
    // The flag changes only under the write side: false is what the lock would show now.
    if (!XQScriptEnumMgr::m_bHasEntries.load(std::memory_order_acquire)) return;
    if (XQScriptEnumMgr::RWMutex().acquire_read() != 0) return;
    m_bLocked = true;
    m_pPairs = XQScriptEnumMgr::FindReaderPairs(cmdCode, paraName.data(), paraName.size());
}

bool TEnumScope::Code(int& code, const char* text, size_t length) const {
    if (!m_pPairs) return false;
    // The match is exact and case-sensitive; if a text occurs twice, the first pair wins.
    for (const XQEnumPair& pair : *m_pPairs)
        if (pair.str.size() == length && pair.str.compare(0, length, text, length) == 0) {
            code = pair.num;
            return true;
        }
    return false;
}

}  // namespace NSXQ_script
