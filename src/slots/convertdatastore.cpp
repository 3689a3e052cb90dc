/*
 * Keeps the process-wide data that slot renumbering works from: the command descriptions, the
 * device map, the supported NE types, and the operation and conversion types. Init loads the
 * descriptions once by registering an interpreter with the host and having it parse the XML file;
 * that interpreter hands its results back through AddSlotCmdInfo. SetOperType has to run before
 * PrepareScriptOper, which derives from it the conversion type that GetCvtType then returns to the
 * converters. NE IDs and types are cut to 32 bits on the way in, so lookups have to be cut the
 * same way.
 */
#include "scriptutil/convertdatastore.h"

#include <ace/Guard_T.h>
#include <ace/Recursive_Thread_Mutex.h>
#include <ace/Static_Object_Lock.h>
#include <atomic>

#include "singleton.h"
#include "libstatics_convertstore.h"
#include "slotconvertinterp.h"
#include "xqplatform/hostapi.h"

namespace NSXQ_script {

namespace {

const char* const kSlotCmdCfgFile = "cbb/trans/core/conf/xml/script/xml_script/slotcovert_cmd_cfg.xml";
const char* const kSlotCmdInterpreterName = "slotcovert_cmd_cfg_xml_interpreter";

std::atomic<SlotCovertInterpreterMaker> g_interpreterMaker{&MakeSlotCovertInterpreter};

// Where unsigned long has 64 bits, this drops the upper half, so 0x100000005 and 5 count as the
// same NE.
unsigned long U32(unsigned long value) { return value & 0xFFFFFFFFul; }

}  // namespace

SlotCovertInterpreterMaker SetSlotCovertInterpreterMaker(SlotCovertInterpreterMaker maker) {
    return g_interpreterMaker.exchange(maker);
}

namespace {
std::atomic<XQConvertDataStorage*> g_pConvertStore{nullptr};
XMLInterpreter* g_pSlotcovertInter = nullptr;  // registered with (and owned by) the host
}  // namespace

struct __attribute__((visibility("hidden"))) XQConvertDataStorage::Impl {
    std::list<XQScriptCfgCmdInfo> m_slotCmdInfos;
    std::map<unsigned long, unsigned long> m_devMap;
    std::vector<unsigned long> m_supportNeTypes;
    std::atomic<int> m_cvtType{0};
    std::atomic<int> m_operType{0};
    std::atomic<bool> m_bOneLanEn{false};
    std::atomic<bool> m_bInitDone{false};
};

bool XQConvertDataStorage::m_bLoaded = false;

XQConvertDataStorage::XQConvertDataStorage() : m_pImpl(new Impl) { m_bLoaded = false; }
XQConvertDataStorage::~XQConvertDataStorage() { m_bLoaded = false; }

XQConvertDataStorage* XQConvertDataStorage::Instance() {
    return CreateSingleton(g_pConvertStore, [] { return new XQConvertDataStorage; });
}

void XQConvertDataStorage::Destroy() {
    DeleteSingleton(g_pConvertStore, [](XQConvertDataStorage* object) { delete object; });
}

int XQConvertDataStorage::GetCvtType() const { return m_pImpl->m_cvtType.load(std::memory_order_relaxed); }
void XQConvertDataStorage::SetOperType(int operType) { m_pImpl->m_operType.store(operType, std::memory_order_relaxed); }
void XQConvertDataStorage::SetScriptONELanEn(bool bEnglish) {
    m_pImpl->m_bOneLanEn.store(bEnglish, std::memory_order_relaxed);
}
bool XQConvertDataStorage::ScriptONELanIsEn() const { return m_pImpl->m_bOneLanEn.load(std::memory_order_relaxed); }

void XQConvertDataStorage::Init() {
    std::string path = NSXQ_util::GetORBRootPath() + kSlotCmdCfgFile;
    std::atomic<bool>& initDone = m_pImpl->m_bInitDone;
    // Pairs with the release store at the end: a thread that reads true here also sees the
    // descriptions loaded before it.
    if (initDone.load(std::memory_order_acquire)) return;
    ACE_Write_Guard<ACE_RW_Thread_Mutex> guard(ConvertStoreLock());
    // Another thread may have finished the load while this one waited for the lock. The lock
    // already gives the ordering, so a relaxed read is enough.
    if (initDone.load(std::memory_order_relaxed)) return;
    SlotCovertInterpreterMaker maker = g_interpreterMaker.load();
    g_pSlotcovertInter = maker ? maker() : nullptr;
    // No maker, or one that returns null, still ends with initDone set, so the load is not tried
    // again.
    if (!g_pSlotcovertInter) {
        XQ_ASSERT(false);
    } else {
        // Registration has to come first, because ParseXMLFile is given the interpreter by this
        // name. The guard is held while the descriptions are added, so AddSlotCmdInfo must not
        // take ConvertStoreLock itself.
        SDXMLInterpreterMgr::Instance()->RegisterInterpreter(kSlotCmdInterpreterName, g_pSlotcovertInter);
        // Only this file's interpreter reads it; its result is not needed (a bad file leaves no
        // descriptions, and the host has reported why).
        (void)SDXMLInterpreterMgr::Instance()->ParseXMLFile(path, kSlotCmdInterpreterName);
    }
    initDone.store(true, std::memory_order_release);
}

// Drops only the descriptions. m_bInitDone stays set, so a later Init on the same object does not
// read the file again.
void XQConvertDataStorage::Release() { m_pImpl->m_slotCmdInfos.clear(); }

void XQConvertDataStorage::PrepareScriptOper(bool bSlotFlag11, bool bHasSlotFlag) {
    const int operType = m_pImpl->m_operType.load(std::memory_order_relaxed);
    const bool knownOper = operType == 0 || operType == 1;
    int cvtType = 0;
    // With a slot flag, bSlotFlag11 gives 3, which RenumberSlot leaves unchanged; otherwise
    // operation 0 gives 1 and operation 1 gives 2. Without the flag, or with another operation
    // type, the result is 0, which still renumbers by its own rules.
    if (bHasSlotFlag && knownOper) cvtType = bSlotFlag11 ? 3 : (operType == 0 ? 1 : 2);
    m_pImpl->m_cvtType.store(cvtType, std::memory_order_relaxed);
    XQTRACE("Convert Ttype has been set to: %d", cvtType);
}

bool XQConvertDataStorage::IsNEINDEVMap(unsigned long neId) const { return m_pImpl->m_devMap.count(U32(neId)) != 0; }

void XQConvertDataStorage::SetDevMap(std::map<unsigned long, unsigned long>& devMap) {
    m_pImpl->m_devMap.clear();
    // If two keys share their lower 32 bits, the larger one is visited last and its value stays.
    for (const auto& entry : devMap) m_pImpl->m_devMap[U32(entry.first)] = U32(entry.second);
}

void XQConvertDataStorage::GetDevMap(std::map<unsigned long, unsigned long>& devMap) const {
    devMap.clear();
    devMap = m_pImpl->m_devMap;
}

void XQConvertDataStorage::SetSupportNEType(std::vector<unsigned long>& neTypes) {
    m_pImpl->m_supportNeTypes.clear();
    for (unsigned long type : neTypes) m_pImpl->m_supportNeTypes.push_back(U32(type));
}

void XQConvertDataStorage::GetSupportNEType(std::vector<unsigned long>& neTypes) const {
    neTypes = m_pImpl->m_supportNeTypes;
}

void XQConvertDataStorage::AddSlotCmdInfo(XQScriptCfgCmdInfo& info) { m_pImpl->m_slotCmdInfos.push_back(info); }

void XQConvertDataStorage::GetSlotCmdInfo(std::list<XQScriptCfgCmdInfo>& infos) const {
    if (&infos == &m_pImpl->m_slotCmdInfos) return;
    infos = m_pImpl->m_slotCmdInfos;
}

}  // namespace NSXQ_script
