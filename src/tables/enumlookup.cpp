#include "enumlookup.h"

#include "enumtable.h"

namespace NSXQ_script {

bool LookupEnumCode(int& code, const std::string& text, unsigned long cmdCode, const std::string& paraName) {
    TEnumScope scope(cmdCode, paraName);
    return scope.Code(code, text.data(), text.size());
}

bool LookupEnumText(std::string& text, int code, unsigned long cmdCode, const std::string& paraName) {
    XQScriptEnumMgr* mgr = XQScriptEnumMgr::Instance();
    if (!mgr) return false;
    // As for TEnumScope: the flag changes only under the write side, so false is what the
    // lock would show now, and an empty table costs no lock.
    if (!TEnumScope::AnyEntries()) return false;
    return mgr->ValueC2S(text, code, cmdCode, paraName, 0);
}

bool TEnumScope::AnyEntries() { return XQEnumTable::m_bHasEntries.load(std::memory_order_acquire); }

TEnumScope::TEnumScope(unsigned long cmdCode, const std::string& paraName) {
    // The flag changes only under the write side: false is what the lock would show now.
    if (!AnyEntries()) return;
    if (XQEnumTable::RWMutex().acquire_read() != 0) return;
    m_bLocked = true;
    m_pPairs = XQEnumTable::FindReaderPairs(cmdCode, paraName.data(), paraName.size());
}

bool TEnumScope::Code(int& code, const char* text, size_t length) const {
    if (!m_pPairs) return false;
    for (const XQEnumPair& pair : *m_pPairs)
        if (pair.str.size() == length && pair.str.compare(0, length, text, length) == 0) {
            code = pair.num;
            return true;
        }
    return false;
}

}  // namespace NSXQ_script
