#include "scriptmanagerimpl.h"

#include <ace/Guard_T.h>

#include <set>

#include "scriptutil/cmdnameconvert.h"
#include "xqplatform/hostapi.h"

namespace NSXQ_script {

ScriptManagerIF* ScriptManagerIF::Instance() { return &ScriptManagerImpl(); }

void ScriptManagerIFImpl::RegisterItems(const ScriptItem* items, ScriptHandler* handler) {
    if (!handler) {
        if (items)
            XQTRACE(
                ">> Error:Regeister a NULL Interface!!\nScriptType=%u, FuncID=%u,                 "
                "CmdID=%u\nWill skip this interface\n",
                items->type, items->funcid, items->cmdid);
        XQ_ASSERT(false);
        return;
    }
    if (!items) {
        XQ_ASSERT(false);
        return;
    }
    ACE_Guard<ACE_Thread_Mutex> guard(m_lock);
    for (const ScriptItem* item = items; item->cmdid != 0; ++item) {
        m_registry[Key{item->cmdid, item->funcid, item->type}] = Entry{handler, item->extra};
        XQTRACE(">> Script Item: type=%u,funcid=%u,cmdid=%u,name=%s\n", item->type, item->funcid, item->cmdid,
                item->name ? item->name : "NULL");
        if (item->name) CmdNameConvert::AddCmdNameIDMap(item->name, item->cmdid);
    }
}

void ScriptManagerIFImpl::RegisterItem(uint32_t cmdid, const char* name, uint32_t funcid, uint32_t type,
                                       ScriptHandler* handler, uint32_t extra) {
    const ScriptItem items[2] = {{cmdid, funcid, type, name, extra}, {0, 0, 0, "", 0}};
    RegisterItems(items, handler);
}

bool ScriptManagerIFImpl::CodeStillHeld(uint32_t cmdid) const {
    for (const auto& entry : m_registry)
        if (entry.first.cmdid == cmdid) return true;
    return false;
}

void ScriptManagerIFImpl::UnregisterItems(const ScriptItem* items, ScriptHandler*) {
    if (!items) return;
    ACE_Guard<ACE_Thread_Mutex> guard(m_lock);
    for (const ScriptItem* item = items; item->cmdid != 0; ++item) {
        m_registry.erase(Key{item->cmdid, item->funcid, item->type});
        if (!CodeStillHeld(item->cmdid)) CmdNameConvert::RemoveCmdNameIDMap(item->cmdid);
    }
}

void ScriptManagerIFImpl::GetHandlers(uint32_t type, std::map<uint32_t, ScriptHandler*>& handlers) {
    handlers.clear();
    ACE_Guard<ACE_Thread_Mutex> guard(m_lock);
    // Key order puts a code's higher function IDs later, so they win.
    for (const auto& entry : m_registry)
        if (entry.first.type == type) handlers[entry.first.cmdid] = entry.second.handler;
}

int ScriptManagerIFImpl::Dump(std::string& out) {
    ACE_Guard<ACE_Thread_Mutex> guard(m_lock);
    for (const auto& entry : m_registry) {
        std::string name;
        CmdNameConvert::GetCorrespondCmdName(name, entry.first.cmdid);
        std::string line;
        NSXQ_util::XQFormat(line, "%u, %u, %u, %s, 0x%lX\n", entry.first.cmdid, entry.first.funcid, entry.first.type,
                            name.c_str(),
                            static_cast<unsigned long>(reinterpret_cast<uintptr_t>(entry.second.handler)));
        out += line;
    }
    return 0;
}

void ScriptManagerIFImpl::Clear() {
    ACE_Guard<ACE_Thread_Mutex> guard(m_lock);
    std::set<uint32_t> codes;
    for (const auto& entry : m_registry) codes.insert(entry.first.cmdid);
    m_registry.clear();
    for (uint32_t code : codes) CmdNameConvert::RemoveCmdNameIDMap(code);
}

}  // namespace NSXQ_script
