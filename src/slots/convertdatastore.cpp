#include "scriptutil/convertdatastore.h"

#include <ace/Guard_T.h>
#include <ace/Recursive_Thread_Mutex.h>
#include <ace/Static_Object_Lock.h>

#include "singleton.h"
#include "libstatics_convertstore.h"
#include "slotconvertinterp.h"
#include "xqplatform/hostapi.h"

namespace NSXQ_script {

namespace {

const char* const kSlotCmdCfgFile = "cbb/trans/core/conf/xml/script/xml_script/slotcovert_cmd_cfg.xml";
const char* const kSlotCmdInterpreterName = "slotcovert_cmd_cfg_xml_interpreter";

std::atomic<SlotCovertInterpreterMaker> g_interpreterMaker{&MakeSlotCovertInterpreter};

unsigned long U32(unsigned long value) { return value & 0xFFFFFFFFul; }

}  // namespace

SlotCovertInterpreterMaker SetSlotCovertInterpreterMaker(SlotCovertInterpreterMaker maker) {
    return g_interpreterMaker.exchange(maker);
}

bool XQConvertDataStorage::m_bLoaded = false;
std::atomic<XQConvertDataStorage*> XQConvertDataStorage::m_pInstance{nullptr};
XMLInterpreter* XQConvertDataStorage::m_pSlotcovertInter = nullptr;

XQConvertDataStorage::XQConvertDataStorage() { m_bLoaded = false; }
XQConvertDataStorage::~XQConvertDataStorage() { m_bLoaded = false; }

XQConvertDataStorage* XQConvertDataStorage::Instance() {
    return CreateSingleton(m_pInstance, [] { return new XQConvertDataStorage; });
}

void XQConvertDataStorage::Destroy() {
    DeleteSingleton(m_pInstance, [](XQConvertDataStorage* object) { delete object; });
}

void XQConvertDataStorage::Init() {
    std::string path = NSXQ_util::GetORBRootPath() + kSlotCmdCfgFile;
    if (m_bInitDone.load(std::memory_order_acquire)) return;
    ACE_Write_Guard<ACE_RW_Thread_Mutex> guard(ConvertStoreLock());
    if (m_bInitDone.load(std::memory_order_relaxed)) return;
    SlotCovertInterpreterMaker maker = g_interpreterMaker.load();
    m_pSlotcovertInter = maker ? maker() : nullptr;
    if (!m_pSlotcovertInter) {
        XQ_ASSERT(false);
    } else {
        SDXMLInterpreterMgr::Instance()->RegisterInterpreter(kSlotCmdInterpreterName, m_pSlotcovertInter);
        // Only this file's interpreter reads it; its result is not needed (a bad file leaves no
        // descriptions, and the host has reported why).
        (void)SDXMLInterpreterMgr::Instance()->ParseXMLFile(path, kSlotCmdInterpreterName);
    }
    m_bInitDone.store(true, std::memory_order_release);
}

void XQConvertDataStorage::Release() { m_slotCmdInfos.clear(); }

void XQConvertDataStorage::PrepareScriptOper(bool bSlotFlag11, bool bHasSlotFlag) {
    const int operType = m_operType.load(std::memory_order_relaxed);
    const bool knownOper = operType == 0 || operType == 1;
    int cvtType = 0;
    if (bHasSlotFlag && knownOper) cvtType = bSlotFlag11 ? 3 : (operType == 0 ? 1 : 2);
    m_cvtType.store(cvtType, std::memory_order_relaxed);
    XQTRACE("Convert Ttype has been set to: %d", cvtType);
}

bool XQConvertDataStorage::IsNEINDEVMap(unsigned long neId) const { return m_devMap.count(U32(neId)) != 0; }

void XQConvertDataStorage::SetDevMap(std::map<unsigned long, unsigned long>& devMap) {
    m_devMap.clear();
    for (const auto& entry : devMap) m_devMap[U32(entry.first)] = U32(entry.second);
}

void XQConvertDataStorage::GetDevMap(std::map<unsigned long, unsigned long>& devMap) const {
    devMap.clear();
    devMap = m_devMap;
}

void XQConvertDataStorage::SetSupportNEType(std::vector<unsigned long>& neTypes) {
    m_supportNeTypes.clear();
    for (unsigned long type : neTypes) m_supportNeTypes.push_back(U32(type));
}

void XQConvertDataStorage::GetSupportNEType(std::vector<unsigned long>& neTypes) const { neTypes = m_supportNeTypes; }

void XQConvertDataStorage::AddSlotCmdInfo(XQScriptCfgCmdInfo& info) { m_slotCmdInfos.push_back(info); }

void XQConvertDataStorage::GetSlotCmdInfo(std::list<XQScriptCfgCmdInfo>& infos) const {
    if (&infos == &m_slotCmdInfos) return;
    infos = m_slotCmdInfos;
}

}  // namespace NSXQ_script
