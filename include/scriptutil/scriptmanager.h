// The script manager: the process-wide registry of script handlers. A handler module
// registers its handler object for a list of script items (script type, function ID, command
// code and name); import and export tasks then ask which handler serves which command of a
// script type. Registering teaches the command name registry the names of the commands;
// unregistering takes a name back once no entry holds its code.
//
// Threads: every operation takes the registry's lock, so registration and lookups may come
// from any thread. Handlers are not owned: a handler must stay alive while it is registered.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "xqplatform/export.h"

namespace NSXQ_script {

// One announcement. Arrays of items end with an item whose cmdid is 0.
struct ScriptItem {
    uint32_t cmdid;    // command code
    uint32_t funcid;   // function ID of the handler
    uint32_t type;     // script type
    const char* name;  // the command's name in scripts, or null
    uint32_t extra;    // the caller's value, stored with the entry, never read here
};

// Handlers are the handler modules' own objects; the registry keeps their addresses only.
using ScriptHandler = void;

class XQ_API ScriptManagerIF {
public:
    // The one registry of the process; belongs to the library and is never deleted by callers.
    // It exists from library load to unload.
    static ScriptManagerIF* Instance();

    ScriptManagerIF(const ScriptManagerIF&) = delete;
    ScriptManagerIF& operator=(const ScriptManagerIF&) = delete;

    // Registers every item before the first with cmdid 0 for `handler`: an entry keyed by
    // {cmdid, funcid, type} (replacing an earlier one with that key) and the item's name for
    // its code. A null handler or a null array registers nothing (traced and asserted).
    virtual void RegisterItems(const ScriptItem* items, ScriptHandler* handler) = 0;
    // Registers one item, as RegisterItems with a one-item array.
    virtual void RegisterItem(uint32_t cmdid, const char* name, uint32_t funcid, uint32_t type, ScriptHandler* handler,
                              uint32_t extra) = 0;
    // Removes the entries of the items (keys not registered are passed over) and the name of
    // every code no remaining entry holds. `handler` is not used. A null array does nothing.
    virtual void UnregisterItems(const ScriptItem* items, ScriptHandler* handler) = 0;
    // Replaces `handlers` with command code -> handler of every entry of the script type; of
    // several function IDs for one code, the highest wins.
    virtual void GetHandlers(uint32_t type, std::map<uint32_t, ScriptHandler*>& handlers) = 0;
    // Appends one line "cmdid, funcid, type, name, 0xHANDLER\n" per entry, in the order of
    // type, command code and function ID, lines never cut. Returns 0.
    virtual int Dump(std::string& out) = 0;

protected:
    ScriptManagerIF() = default;
    virtual ~ScriptManagerIF() = default;
};

}  // namespace NSXQ_script
