// The common database engine: the topology the server keeps (devices, where they are placed,
// the sub-network maps that hold them).
//
// The library reaches the engine through CPaxCommDBEngine::Instance, which asks the current
// host (XQHost::CommDBEngine), so a server can hand out its own engine. The default host's
// engine reads a SQLite database file named by the user configuration value "TopoDBFile" of
// section "TRANS" (a relative path is taken below the installation root; default
// "data/topology.db"). It opens the file read-only for each query, never creates it, and binds
// every value it passes to SQLite. Schema (kTopoDBSchema below):
//
//   device(dev_id INTEGER PRIMARY KEY, name TEXT)
//       one row per device.
//   placement(dev_id INTEGER, seq INTEGER, submap_id TEXT, x INTEGER, y INTEGER)
//       where a device is drawn: in the map submap_id at (x, y); seq orders a device's
//       placements.
//   submap(submap_id TEXT PRIMARY KEY, name TEXT, x INTEGER, y INTEGER, parent_id TEXT)
//       one sub-network map at (x, y) inside the map parent_id (NULL for a top map). The root
//       view "S102" need not have a row of its own.
//
// The maps containing a map are found by following parent_id up to a map without a parent (a
// loop in the data ends the walk). Coordinates must be integers that fit 32 bits.
//
// Engines are shared by all threads; the default engine's queries each use their own
// connection, so any thread may call them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "xqplatform/export.h"

// One placement of a device.
struct XQ_API NodeStruct {
    std::string m_strSubmapId;  // the map that holds it
    int m_iX = 0;
    int m_iY = 0;
};

// One device.
struct XQ_API stDevProperty {
    unsigned int m_uiDevId = 0;
    std::string m_strName;
    std::vector<NodeStruct> m_vecNodes;  // in placement order
};

// One sub-network map.
struct XQ_API SubmapStruct {
    std::string m_strName;
    int m_iX = 0;
    int m_iY = 0;
    std::vector<std::string> m_vecParentIds;  // the maps containing it, outermost first
};

// One map of a chain of containing maps.
struct XQ_API SubmapLink {
    std::string m_strId;
    SubmapStruct m_info;  // name and position; m_vecParentIds is left empty
};

class XQ_API CPaxCommDBEngine {
public:
    virtual ~CPaxCommDBEngine() = default;

    // The name of this library's module, which selects its engine instance.
    static std::string GetModuleName();
    // The current host's engine for `moduleName`; null when the host has none. The engine
    // belongs to the host and must not be deleted.
    static CPaxCommDBEngine* Instance(const std::string& moduleName);

    // Fills `devices` with the devices of `ids` that exist (all devices when `ids` is empty),
    // keyed by device ID, and returns 0. Negative on failure (database missing, unreadable,
    // locked, without the tables, or holding unusable values), `devices` unchanged. On success
    // `devices` holds exactly the answer.
    virtual int GetBulkDevInfo(const std::vector<unsigned int>& ids,
                               std::map<unsigned int, stDevProperty>& devices) = 0;
    // The same for maps, keyed by map ID.
    virtual int GetBulkSubmapInfo(const std::vector<std::string>& ids,
                                  std::map<std::string, SubmapStruct>& submaps) = 0;
    // The map `id` and the maps containing it, outermost first and `id` itself last, and
    // 0; `chain` is empty when `id` has no row. Negative on failure, `chain` unchanged. The
    // default asks GetBulkSubmapInfo for the map, then for the maps containing it; the default
    // engine follows parent_id by key instead, so that the cost grows with the depth of the
    // chain alone, whatever the number of other maps.
    virtual int GetSubmapChain(const std::string& id, std::vector<SubmapLink>& chain);

protected:
    CPaxCommDBEngine() = default;
    CPaxCommDBEngine(const CPaxCommDBEngine&) = delete;
    CPaxCommDBEngine& operator=(const CPaxCommDBEngine&) = delete;
};

namespace NSXQ_util {

// The SQL that creates the default engine's tables (for installers and tests).
XQ_API extern const char* const kTopoDBSchema;

// The default engine over SQLite; belongs to the library, never destroyed.
XQ_API CPaxCommDBEngine* DefaultCommDBEngine();

}  // namespace NSXQ_util
