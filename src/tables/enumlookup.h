// The parameter readers and writers reach the enumeration table through these calls.
#pragma once

#include <cstddef>
#include <string>

#include <ace/Guard_T.h>
#include <ace/RW_Thread_Mutex.h>

#include "libstatics_enum.h"
#include "scriptutil/xqscriptenummgr.h"

namespace NSXQ_script {

// The code of an enumerated text for this command and parameter; false when unknown.
bool LookupEnumCode(int& code, const std::string& text, unsigned long cmdCode, const std::string& paraName);
// The text of an enumerated code for this command and parameter; false when unknown.
bool LookupEnumText(std::string& text, int code, unsigned long cmdCode, const std::string& paraName);

// The enumeration of one command and parameter, held for one typed reader call: the read lock
// is taken once for all the values of the call, not once per value, and not at all while the
// table holds nothing. Answers as LookupEnumCode does. Lives on one thread, briefly: while it
// holds the lock, loading and unloading on other threads wait.
class TEnumScope {
public:
    TEnumScope(unsigned long cmdCode, const std::string& paraName);
    ~TEnumScope() {
        if (m_bLocked) EnumTableLock().release();
    }
    TEnumScope(const TEnumScope&) = delete;
    TEnumScope& operator=(const TEnumScope&) = delete;

    // Whether the table holds any entry; false is what the read lock would show at this
    // moment, since the flag changes only under the write side.
    static bool AnyEntries();

    // No entry for this command and parameter: every lookup fails.
    bool Empty() const { return m_pPairs == nullptr; }
    // The code of `length` bytes of text; false when the enumeration has no such text.
    bool Code(int& code, const char* text, size_t length) const;

private:
    const XQEnumPairList* m_pPairs = nullptr;
    bool m_bLocked = false;
};

}  // namespace NSXQ_script
