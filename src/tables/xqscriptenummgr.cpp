#include "scriptutil/xqscriptenummgr.h"

#include <ace/Guard_T.h>
#include <ace/RW_Thread_Mutex.h>
#include <ace/Recursive_Thread_Mutex.h>
#include <ace/Static_Object_Lock.h>
#include <algorithm>
#include <climits>
#include <atomic>
#include <memory>
#include <sstream>

#include "enumtable.h"
#include "singleton.h"
#include "libstatics_enum.h"
#include "scriptutil/scriptenumcfg.h"
#include "scriptxmlparser.h"
#include "xqplatform/hostapi.h"

namespace NSXQ_script {

namespace {

// The entries filled from the user configuration section "TRANS": the configuration key
// (also the entry's parameter name) and the text of the entry's single pair.
struct UserCfgEntry {
    const char* key;
    const char* text;
};
const UserCfgEntry kUserCfgEntries[] = {
    {"bExportScriptToRestoreNEdata", "curbExportScriptToRestoreNEdata"},
    {"encoding", "curscriptencoding"},
    {"slotversion", "curslotversion"},
};

const unsigned long kHostEnumCmdCode = 0x10001;  // "cfg-nepara"

// The number at the start of a configuration text, as stream extraction reads it; 0 when it
// does not start with one or the number does not fit.
int LeadingInt(const std::string& text) {
    std::istringstream in(text);
    int value = 0;
    if (!(in >> value)) return 0;
    return value;
}

}  // namespace

struct XQEnumReaderIndex {
    struct Entry {
        unsigned long cmdid;
        std::string name;
        const XQEnumPairList* pairs;
    };
    std::vector<Entry> entries;  // in table order: by command code, then name
};

namespace {

// Orders as XQEnumMapKey does, on the command code and the name only.
int CompareReaderKey(unsigned long cmdid, const std::string& name, unsigned long cmdCode, const char* paraName,
                     size_t length) {
    if (cmdid != cmdCode) return cmdid < cmdCode ? -1 : 1;
    return name.compare(0, std::string::npos, paraName, length);
}

}  // namespace

const char* const XQScriptEnumMgr::kDefaultEnumFile = "cbb/trans/core/conf/xml/script/script_enum.xml";

std::atomic<XQScriptEnumMgr*> XQEnumTable::m_pInstance{nullptr};
bool XQEnumTable::m_bLoaded = false;
unsigned char XQEnumTable::m_refCnt = 0;
XQEnumMap* XQEnumTable::m_pEnumMap = nullptr;
XQEnumReaderIndex* XQEnumTable::m_pReaderIndex = nullptr;
std::atomic<bool> XQEnumTable::m_bHasEntries{false};

ACE_RW_Thread_Mutex& XQEnumTable::RWMutex() { return EnumTableLock(); }

std::vector<std::string>& XQEnumTable::LoadedFiles() { return EnumTableFiles(); }

XQScriptEnumMgr* XQScriptEnumMgr::Instance() {
    // The class-wide state needs no reset here: it is reset whenever the instance goes.
    return CreateSingleton(XQEnumTable::m_pInstance, [] { return new XQScriptEnumMgr; });
}

void XQEnumTable::ResetLocked() {
    delete m_pEnumMap;
    m_pEnumMap = nullptr;
    m_bLoaded = false;
    m_refCnt = 0;
    LoadedFiles().clear();
    RebuildIndexLocked();
}

void XQEnumTable::RebuildIndexLocked() noexcept {
    delete m_pReaderIndex;
    m_pReaderIndex = nullptr;
    const bool any = m_bLoaded && m_pEnumMap && !m_pEnumMap->empty();
    if (any) {
        try {
            std::unique_ptr<XQEnumReaderIndex> index(new XQEnumReaderIndex);
            for (const auto& entry : *m_pEnumMap) {
                const XQEnumMapKey& key = entry.first;
                if (key.extendid != 0) continue;
                // Repeated keys: the first entry is the one lookups use.
                if (!index->entries.empty() && index->entries.back().cmdid == key.cmdid &&
                    index->entries.back().name == key.name)
                    continue;
                index->entries.push_back({key.cmdid, key.name, &entry.second});
            }
            m_pReaderIndex = index.release();
        } catch (...) {
            m_pReaderIndex = nullptr;  // lookups search the table itself
        }
    }
    m_bHasEntries.store(any, std::memory_order_release);
}

const XQEnumPairList* XQEnumTable::FindReaderPairs(unsigned long cmdCode, const char* paraName, size_t length) {
    if (!m_bLoaded || !m_pEnumMap) return nullptr;
    cmdCode &= 0xFFFFFFFFUL;
    if (!m_pReaderIndex) {
        const XQEnumPairList* pairs = nullptr;
        return FindFirst(XQEnumMapKey(cmdCode, std::string(paraName, length), 0), pairs) ? pairs : nullptr;
    }
    const std::vector<XQEnumReaderIndex::Entry>& entries = m_pReaderIndex->entries;
    size_t lo = 0, hi = entries.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (CompareReaderKey(entries[mid].cmdid, entries[mid].name, cmdCode, paraName, length) < 0) lo = mid + 1;
        else hi = mid;
    }
    if (lo == entries.size() || CompareReaderKey(entries[lo].cmdid, entries[lo].name, cmdCode, paraName, length) != 0)
        return nullptr;
    return entries[lo].pairs;
}

void XQScriptEnumMgr::Destroy() {
    if (!XQEnumTable::m_pInstance.load(std::memory_order_acquire)) return;
    // Enumeration lock first, then the static-object lock: the order Init takes them in.
    ACE_Write_Guard<ACE_RW_Thread_Mutex> table(XQEnumTable::RWMutex());
    ACE_Recursive_Thread_Mutex* lock = ACE_Static_Object_Lock::instance();
    if (!lock) return;
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(*lock);
    XQEnumTable::ResetLocked();
    delete XQEnumTable::m_pInstance.exchange(nullptr, std::memory_order_acq_rel);
}

void XQEnumTable::DestroyIfUnused() {
    ACE_Write_Guard<ACE_RW_Thread_Mutex> table(RWMutex());
    // Another thread may have loaded again since Release gave the lock back.
    if (m_refCnt != 0) return;
    ACE_Recursive_Thread_Mutex* lock = ACE_Static_Object_Lock::instance();
    if (!lock) return;
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(*lock);
    ResetLocked();
    delete m_pInstance.exchange(nullptr, std::memory_order_acq_rel);
}

int XQScriptEnumMgr::Init(const char* path) { return XQEnumTable::DoInit(path); }

void XQScriptEnumMgr::Release() { XQEnumTable::DoRelease(); }

int XQEnumTable::DoInit(const char* path) {
    ACE_Write_Guard<ACE_RW_Thread_Mutex> guard(RWMutex());
    // Whatever the outcome, the readers' index follows the table before the lock goes.
    struct IndexFollows {
        ~IndexFollows() { RebuildIndexLocked(); }
    } follows;
    // One reference per call, whatever the outcome: every Init is paired with one Release.
    if (m_refCnt < 0xFF) ++m_refCnt;
    else XQTRACE("XQScriptEnumMgr::Init more than 255 outstanding references");
    try {
        std::string fullPath = NSXQ_util::GetORBRootPath() + (path && *path ? path : XQScriptEnumMgr::kDefaultEnumFile);
        std::vector<std::string>& files = LoadedFiles();
        bool known = std::find(files.begin(), files.end(), fullPath) != files.end();
        if (known && m_bLoaded && m_pEnumMap) return 0;
        if (!m_pEnumMap) m_pEnumMap = new XQEnumMap;
        if (!known) {
            // A fresh table first: a broken file must not leave entries that would shadow those
            // of a later good load.
            XQEnumMap fresh;
            ScriptXMLParser parser(&fresh);
            if (!parser.Create(nullptr, nullptr) || !parser.ParseFile(fullPath.c_str())) {
                m_bLoaded = false;
                return -1;
            }
            for (auto& entry : fresh) m_pEnumMap->emplace(entry.first, std::move(entry.second));
            files.push_back(fullPath);
        }
        for (const UserCfgEntry& cfg : kUserCfgEntries) {
            std::string text;
            int value = 0;
            if (FrameUtil::GetUserCfgInfo("TRANS", cfg.key, text) == 0 && !text.empty()) {
                value = LeadingInt(text);
                XQTRACE("XQScriptEnumMgr::Init Get cfg value from MCDB.tbl_usercfg_param succed %s = %d", cfg.key,
                        value);
            }
            // Every entry of the key goes, not only the first: one left over from a file
            // would stand before the configured value and shadow it.
            m_pEnumMap->erase(XQEnumMapKey(0, cfg.key, 0));
            m_pEnumMap->emplace(XQEnumMapKey(0, cfg.key, 0), XQEnumPairList{XQEnumPair(value, cfg.text)});
        }
        if (ScriptEnumCfg* store = ScriptEnumCfg::Instance()) {
            ScriptEnumCfg::DataRef holder;
            MergeEnumMap(store->GetEnumMap(holder), *m_pEnumMap, kHostEnumCmdCode);
        }
        m_bLoaded = true;
        return 0;
    } catch (...) {
        m_bLoaded = false;
        delete m_pEnumMap;
        m_pEnumMap = nullptr;
        LoadedFiles().clear();
        XQTRACE("XQScriptEnumMgr::Init failed: exception while loading");
        return -1;
    }
}

void XQEnumTable::DoRelease() {
    bool unused;
    {
        ACE_Write_Guard<ACE_RW_Thread_Mutex> guard(RWMutex());
        if (m_refCnt > 0) --m_refCnt;
        unused = m_refCnt == 0;
        if (unused) {
            delete m_pEnumMap;
            m_pEnumMap = nullptr;
            m_bLoaded = false;
            LoadedFiles().clear();
            RebuildIndexLocked();
        }
    }
    if (unused) DestroyIfUnused();
}

bool XQEnumTable::FindFirst(const XQEnumMapKey& key, const XQEnumPairList*& pairs) {
    if (!m_bLoaded || !m_pEnumMap) return false;
    // lower_bound, not find: find may land on any entry of a repeated key, the first counts.
    auto it = m_pEnumMap->lower_bound(key);
    if (it == m_pEnumMap->end() || !(it->first == key)) return false;
    pairs = &it->second;
    return true;
}

bool XQScriptEnumMgr::ValueS2C(int& code, const std::string& text, unsigned long cmdCode, const std::string& paraName,
                               int extendId) {
    return XQEnumTable::TextToCode(code, text, cmdCode, paraName, extendId);
}

bool XQEnumTable::TextToCode(int& code, const std::string& text, unsigned long cmdCode, const std::string& paraName,
                             int extendId) {
    ACE_Read_Guard<ACE_RW_Thread_Mutex> guard(RWMutex());
    const XQEnumPairList* pairs = nullptr;
    if (!FindFirst(XQEnumMapKey(cmdCode, paraName, extendId), pairs)) return false;
    for (const XQEnumPair& pair : *pairs)
        if (pair.str == text) {
            code = pair.num;
            return true;
        }
    return false;
}

bool XQScriptEnumMgr::ValueS2C(int& code, const RWCString& text, unsigned long cmdCode, const RWCString& paraName,
                               int extendId) {
    return XQEnumTable::TextToCode(code, text.std(), cmdCode, paraName.std(), extendId);
}

bool XQScriptEnumMgr::ValueC2S(std::string& text, int code, unsigned long cmdCode, const std::string& paraName,
                               int extendId) {
    return XQEnumTable::CodeToText(text, code, cmdCode, paraName, extendId);
}

bool XQEnumTable::CodeToText(std::string& text, int code, unsigned long cmdCode, const std::string& paraName,
                             int extendId) {
    ACE_Read_Guard<ACE_RW_Thread_Mutex> guard(RWMutex());
    const XQEnumPairList* pairs = nullptr;
    if (!FindFirst(XQEnumMapKey(cmdCode, paraName, extendId), pairs)) return false;
    for (const XQEnumPair& pair : *pairs)
        if (pair.num == code) {
            text = pair.str;
            return true;
        }
    return false;
}

bool XQScriptEnumMgr::ValueC2S(RWCString& text, int code, unsigned long cmdCode, const RWCString& paraName,
                               int extendId) {
    std::string found;
    bool ok = XQEnumTable::CodeToText(found, code, cmdCode, paraName.std(), extendId);
    text = found;
    return ok;
}

// The static forms: another thread's last Release may retire the instance at any moment.
struct __attribute__((visibility("hidden"))) XQScriptEnumMgr::Loader::Impl {
    int m_iResult = -1;
    bool m_bCounted = false;  // Init ran, so the destructor owes a Release
};

XQScriptEnumMgr::Loader::Loader(const char* path) : m_pImpl(new Impl) {
    if (!XQScriptEnumMgr::Instance()) return;
    m_pImpl->m_iResult = XQEnumTable::DoInit(path);
    m_pImpl->m_bCounted = true;
}

XQScriptEnumMgr::Loader::~Loader() {
    if (m_pImpl->m_bCounted) XQEnumTable::DoRelease();
}

int XQScriptEnumMgr::Loader::Result() const { return m_pImpl->m_iResult; }

// The conversions read class-wide state only; the instance just has to be obtainable.
bool ValueS2C(int& code, const std::string& text, unsigned long cmdCode, const std::string& paraName, int extendId) {
    return XQScriptEnumMgr::Instance() && XQEnumTable::TextToCode(code, text, cmdCode, paraName, extendId);
}

bool ValueS2C(int& code, const RWCString& text, unsigned long cmdCode, const RWCString& paraName, int extendId) {
    return XQScriptEnumMgr::Instance() && XQEnumTable::TextToCode(code, text.std(), cmdCode, paraName.std(), extendId);
}

bool ValueC2S(std::string& text, int code, unsigned long cmdCode, const std::string& paraName, int extendId) {
    return XQScriptEnumMgr::Instance() && XQEnumTable::CodeToText(text, code, cmdCode, paraName, extendId);
}

bool ValueC2S(RWCString& text, int code, unsigned long cmdCode, const RWCString& paraName, int extendId) {
    std::string found;
    bool ok = XQScriptEnumMgr::Instance() && XQEnumTable::CodeToText(found, code, cmdCode, paraName.std(), extendId);
    text = found;
    return ok;
}

bool GetEnumPairs(XQEnumPairList& pairs, unsigned long cmdCode, const std::string& paraName, int extendId) {
    pairs.clear();
    if (!XQScriptEnumMgr::Instance()) return false;
    ACE_Read_Guard<ACE_RW_Thread_Mutex> guard(XQEnumTable::RWMutex());
    const XQEnumPairList* found = nullptr;
    if (!XQEnumTable::FindFirst(XQEnumMapKey(cmdCode, paraName, extendId), found)) return false;
    pairs = *found;
    return true;
}

std::vector<std::string> GetEnumParaNames(unsigned long cmdCode) {
    std::vector<std::string> names;
    if (!XQScriptEnumMgr::Instance()) return names;
    ACE_Read_Guard<ACE_RW_Thread_Mutex> guard(XQEnumTable::RWMutex());
    if (!XQEnumTable::m_bLoaded || !XQEnumTable::m_pEnumMap) return names;
    // The table is ordered by code, then name: the names of one code stand together, sorted.
    const XQEnumMap& table = *XQEnumTable::m_pEnumMap;
    for (auto it = table.lower_bound(XQEnumMapKey(cmdCode, std::string(), INT_MIN));
         it != table.end() && it->first.cmdid == (cmdCode & 0xFFFFFFFFUL); ++it) {
        if (names.empty() || names.back() != it->first.name) names.push_back(it->first.name);
    }
    return names;
}

void MergeEnumMap(const XQEnumMap* source, XQEnumMap& target, unsigned long cmdFilter) {
    if (!source) return;
    for (const auto& entry : *source) {
        if (cmdFilter != 0 && entry.first.cmdid != cmdFilter) continue;
        auto it = target.lower_bound(entry.first);
        if (it != target.end() && it->first == entry.first)
            it->second.insert(it->second.end(), entry.second.begin(), entry.second.end());
        else target.emplace_hint(it, entry.first, entry.second);
    }
}

}  // namespace NSXQ_script
