// The one implementation of the script manager registry, kept among the library's
// process-wide objects (built in the order kept in libstatics.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <ace/Thread_Mutex.h>

#include "scriptutil/scriptmanager.h"

namespace NSXQ_script {

class ScriptManagerIFImpl final : public ScriptManagerIF {
public:
    ScriptManagerIFImpl() = default;
    ~ScriptManagerIFImpl() override = default;

    void RegisterItems(const ScriptItem* items, ScriptHandler* handler) override;
    void RegisterItem(uint32_t cmdid, const char* name, uint32_t funcid, uint32_t type, ScriptHandler* handler,
                      uint32_t extra) override;
    void UnregisterItems(const ScriptItem* items, ScriptHandler* handler) override;
    void GetHandlers(uint32_t type, std::map<uint32_t, ScriptHandler*>& handlers) override;
    int Dump(std::string& out) override;

    // Unregisters every entry (names included), as if each had been unregistered.
    void Clear();

private:
    // Ordered by script type, then command code, then function ID: one type's entries are
    // contiguous and sorted by code.
    struct Key {
        uint32_t cmdid;
        uint32_t funcid;
        uint32_t type;
        bool operator<(const Key& o) const {
            if (type != o.type) return type < o.type;
            if (cmdid != o.cmdid) return cmdid < o.cmdid;
            return funcid < o.funcid;
        }
    };
    struct Entry {
        ScriptHandler* handler;
        uint32_t extra;
    };

    bool CodeStillHeld(uint32_t cmdid) const;

    ACE_Thread_Mutex m_lock;
    std::map<Key, Entry> m_registry;
};

// The registry, built at library load before any caller can reach it.
ScriptManagerIFImpl& ScriptManagerImpl();

}  // namespace NSXQ_script
