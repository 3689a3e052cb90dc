// The enumeration converter's class-wide state and the steps on it: the table, the readers'
// index, the reference count and the flags, and the singleton's slot. XQScriptEnumMgr forwards
// to it; everything here is class-wide, so that a caller holding a retired instance pointer
// stays safe. Not installed.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include <ace/RW_Thread_Mutex.h>

#include "scriptutil/xqscriptenummgr.h"

namespace NSXQ_script {

struct XQEnumReaderIndex;

struct XQEnumTable {
    // The work of Init and Release and of the conversions.
    static int DoInit(const char* path);
    static void DoRelease();
    static bool TextToCode(int& code, const std::string& text, unsigned long cmdCode, const std::string& paraName,
                           int extendId);
    static bool CodeToText(std::string& text, int code, unsigned long cmdCode, const std::string& paraName,
                           int extendId);

    static ACE_RW_Thread_Mutex& RWMutex();
    static void ResetLocked();
    static void DestroyIfUnused();
    static bool FindFirst(const XQEnumMapKey& key, const XQEnumPairList*& pairs);
    // The pairs FindFirst would find for {cmdCode, paraName, 0}, without building a key; null
    // when there are none. REQUIRES: the read or write side of RWMutex().
    static const XQEnumPairList* FindReaderPairs(unsigned long cmdCode, const char* paraName, size_t length);
    // Makes the index and m_bHasEntries agree with the table. REQUIRES: the write side.
    static void RebuildIndexLocked() noexcept;
    // Full paths loaded since the table was last freed, in load order (kept with the lock).
    static std::vector<std::string>& LoadedFiles();

    // Guarded by RWMutex(), except m_pInstance (the static-object lock for changes).
    static std::atomic<XQScriptEnumMgr*> m_pInstance;
    static bool m_bLoaded;
    static unsigned char m_refCnt;  // outstanding Init references, at most 255
    static XQEnumMap* m_pEnumMap;
    // {command code, parameter name} of the extend-id-0 entries, sorted, each with the pairs
    // of its first entry; rebuilt by every change of the table (null: search the table).
    static XQEnumReaderIndex* m_pReaderIndex;
    // True while the table is loaded and holds an entry. Stored only under the write side, so
    // a reader that loads false sees the state some write section left behind: the answer the
    // lock would have given at that moment. The typed readers skip the lock on false.
    static std::atomic<bool> m_bHasEntries;
};

}  // namespace NSXQ_script
