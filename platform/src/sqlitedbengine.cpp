// The default common database engine over a SQLite file.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <set>

#include <sqlite3.h>

#include "usercfgpath.h"
#include "xqplatform/commdbengine.h"
#include "xqplatform/xqtrace.h"

namespace NSXQ_util {

// Running these statements on a database that already holds the tables leaves them as they are.
// The key (dev_id, seq) makes seq unique within a device, which gives its placements one definite
// order. parent_id carries no REFERENCES clause, so a submap may name a parent that has no row,
// and the chain readers below handle that case.
const char* const kTopoDBSchema =
    "CREATE TABLE IF NOT EXISTS device ("
    " dev_id INTEGER PRIMARY KEY,"
    " name TEXT NOT NULL DEFAULT '');\n"
    "CREATE TABLE IF NOT EXISTS placement ("
    " dev_id INTEGER NOT NULL REFERENCES device(dev_id),"
    " seq INTEGER NOT NULL,"
    " submap_id TEXT NOT NULL,"
    " x INTEGER NOT NULL,"
    " y INTEGER NOT NULL,"
    " PRIMARY KEY (dev_id, seq));\n"
    "CREATE TABLE IF NOT EXISTS submap ("
    " submap_id TEXT PRIMARY KEY,"
    " name TEXT NOT NULL DEFAULT '',"
    " x INTEGER NOT NULL,"
    " y INTEGER NOT NULL,"
    " parent_id TEXT);\n";

namespace {

const char kDefaultDBFile[] = "data/topology.db";
const int kBusyTimeoutMs = 100;  // rides out a writer's short commit, no more

// sqlite3_close refuses to close a connection that still has unfinalised statements. The engine's
// methods therefore declare the Query before their StmtPtr variables, so reverse destruction order
// finalises the statements first.
struct DbClose {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StmtFinalize {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using DbPtr = std::unique_ptr<sqlite3, DbClose>;
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalize>;

// One read-only connection for one query; traces every failure with SQLite's reason.
class Query {
public:
    // Must succeed before Prepare or Step is used, as both work on m_db.
    bool Open() {
        m_strPath = detail::TransPathSetting("TopoDBFile", kDefaultDBFile);
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(m_strPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        // SQLite usually hands back a handle even when opening fails, and that handle must be
        // closed too, so ownership is taken before rc is tested.
        m_db.reset(db);
        if (rc != SQLITE_OK) return Fail(rc == SQLITE_CANTOPEN ? "cannot be opened" : sqlite3_errstr(rc));
        sqlite3_busy_timeout(m_db.get(), kBusyTimeoutMs);
        return true;
    }
    StmtPtr Prepare(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db.get(), sql, -1, &stmt, nullptr) != SQLITE_OK) {
            Fail(sqlite3_errmsg(m_db.get()));
            return StmtPtr();
        }
        return StmtPtr(stmt);
    }
    // SQLITE_ROW, SQLITE_DONE, or anything else after tracing it.
    int Step(sqlite3_stmt* stmt) {
        int rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail(sqlite3_errmsg(m_db.get()));
        return rc;
    }
    // Returns false in every case, so a caller can trace and give up in one return statement.
    bool Fail(const char* why) {
        XQTRACE("topology database %s: %s", m_strPath.c_str(), why ? why : "failed");
        return false;
    }

private:
    std::string m_strPath;
    DbPtr m_db;
};

std::string ColumnText(sqlite3_stmt* stmt, int col) {
    const unsigned char* text = sqlite3_column_text(stmt, col);
    if (!text) return std::string();
    // The text is fetched before its length because sqlite3_column_text may convert the value, and
    // sqlite3_column_bytes then counts the converted bytes. Passing the length keeps text with
    // embedded zero bytes whole.
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt, col)));
}

// SQLite columns can hold values of another type than declared, and sqlite3_column_int64 would
// turn NULL or non-numeric text into 0. The type check rejects those, and the range check rejects
// 2147483648 rather than letting the cast change it. On false, value is left alone.
bool ColumnInt(sqlite3_stmt* stmt, int col, int& value) {
    if (sqlite3_column_type(stmt, col) != SQLITE_INTEGER) return false;
    sqlite3_int64 v = sqlite3_column_int64(stmt, col);
    if (v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

bool ColumnDevId(sqlite3_stmt* stmt, int col, unsigned int& value) {
    if (sqlite3_column_type(stmt, col) != SQLITE_INTEGER) return false;
    sqlite3_int64 v = sqlite3_column_int64(stmt, col);
    if (v < 0 || v > static_cast<sqlite3_int64>(UINT32_MAX)) return false;
    value = static_cast<unsigned int>(v);
    return true;
}

// The placements of one device, in order.
bool ReadPlacements(Query& q, sqlite3_stmt* stmt, unsigned int devId, std::vector<NodeStruct>& nodes) {
    // One prepared statement serves many devices; SQLite accepts a new binding only after the
    // previous run is reset.
    sqlite3_reset(stmt);
    // Bound as 64 bits so that an ID above 2147483647 stays positive and matches the stored
    // integer.
    sqlite3_bind_int64(stmt, 1, static_cast<sqlite3_int64>(devId));
    int rc;
    while ((rc = q.Step(stmt)) == SQLITE_ROW) {
        NodeStruct node;
        node.m_strSubmapId = ColumnText(stmt, 0);
        if (!ColumnInt(stmt, 1, node.m_iX) || !ColumnInt(stmt, 2, node.m_iY))
            return q.Fail("placement with a position that is no 32-bit integer");
        nodes.push_back(node);
    }
    return rc == SQLITE_DONE;
}

struct MapRow {
    SubmapStruct m_info;
    std::string m_strParent;
    bool m_bHasParent = false;
};

// Outermost first; a loop in the parent links ends the walk where it closes. Collected from
// the map upwards, then reversed: linear in the depth.
std::vector<std::string> ParentChain(const std::map<std::string, MapRow>& rows, const std::string& id) {
    std::vector<std::string> chain;
    // Starting with id in the set stops a loop that leads back to the map itself. With A under B
    // and B under A, the chain of A is just B.
    std::set<std::string> seen{id};
    auto it = rows.find(id);
    while (it != rows.end() && it->second.m_bHasParent) {
        const std::string& parent = it->second.m_strParent;
        if (!seen.insert(parent).second) break;
        // The parent is added before its row is looked up, so one without a row still appears and
        // then ends the walk.
        chain.push_back(parent);
        it = rows.find(parent);
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

// One map row by its key; false after a trace on failure, `found` false when there is none.
bool ReadMapRow(Query& q, sqlite3_stmt* stmt, const std::string& id, MapRow& row, bool& found) {
    sqlite3_reset(stmt);
    // SQLITE_TRANSIENT makes SQLite keep its own copy, so the caller may change its string while
    // the statement still has it bound, as GetSubmapChain does when it moves to the parent.
    sqlite3_bind_text(stmt, 1, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
    const int rc = q.Step(stmt);
    found = rc == SQLITE_ROW;
    if (!found) return rc == SQLITE_DONE;
    row.m_info.m_strName = ColumnText(stmt, 0);
    if (!ColumnInt(stmt, 1, row.m_info.m_iX) || !ColumnInt(stmt, 2, row.m_info.m_iY))
        return q.Fail("map with a position that is no 32-bit integer");
    // NULL means no parent, while an empty text counts as a parent with an empty ID. The type is
    // read before ColumnText, since it is undefined after a conversion.
    row.m_bHasParent = sqlite3_column_type(stmt, 3) != SQLITE_NULL;
    row.m_strParent = ColumnText(stmt, 3);
    return true;
}

class XQSqliteDBEngine final : public CPaxCommDBEngine {
public:
    // An empty ids selects every device. Requested IDs without a row are simply missing from the
    // result, and a repeated ID overwrites its own entry. A failure returns -1 with devices
    // unchanged, because results gather in found and are swapped in at the end.
    int GetBulkDevInfo(const std::vector<unsigned int>& ids, std::map<unsigned int, stDevProperty>& devices) override {
        Query q;
        if (!q.Open()) return -1;
        StmtPtr dev = q.Prepare(ids.empty() ? "SELECT dev_id, name FROM device ORDER BY dev_id"
                                            : "SELECT dev_id, name FROM device WHERE dev_id = ?1");
        StmtPtr place = q.Prepare("SELECT submap_id, x, y FROM placement WHERE dev_id = ?1 ORDER BY seq");
        if (!dev || !place) return -1;

        std::map<unsigned int, stDevProperty> found;
        // Runs dev to its end in both modes; place is a second statement on the same connection,
        // so it can be reset and rerun while dev stands on a row.
        auto readRows = [&]() -> bool {
            int rc;
            while ((rc = q.Step(dev.get())) == SQLITE_ROW) {
                stDevProperty prop;
                if (!ColumnDevId(dev.get(), 0, prop.m_uiDevId)) return q.Fail("device ID out of range");
                prop.m_strName = ColumnText(dev.get(), 1);
                if (!ReadPlacements(q, place.get(), prop.m_uiDevId, prop.m_vecNodes)) return false;
                found[prop.m_uiDevId] = std::move(prop);
            }
            return rc == SQLITE_DONE;
        };
        if (ids.empty()) {
            if (!readRows()) return -1;
        } else {
            for (unsigned int id : ids) {
                sqlite3_reset(dev.get());
                sqlite3_bind_int64(dev.get(), 1, static_cast<sqlite3_int64>(id));
                if (!readRows()) return -1;
            }
        }
        devices.swap(found);
        return 0;
    }

    int GetBulkSubmapInfo(const std::vector<std::string>& ids, std::map<std::string, SubmapStruct>& submaps) override {
        Query q;
        if (!q.Open()) return -1;
        // Every map is read: a map's chain of containing maps needs the rows above it.
        StmtPtr stmt = q.Prepare("SELECT submap_id, name, x, y, parent_id FROM submap");
        if (!stmt) return -1;
        std::map<std::string, MapRow> rows;
        int rc;
        while ((rc = q.Step(stmt.get())) == SQLITE_ROW) {
            MapRow row;
            std::string id = ColumnText(stmt.get(), 0);
            row.m_info.m_strName = ColumnText(stmt.get(), 1);
            if (!ColumnInt(stmt.get(), 2, row.m_info.m_iX) || !ColumnInt(stmt.get(), 3, row.m_info.m_iY)) {
                q.Fail("map with a position that is no 32-bit integer");
                return -1;
            }
            row.m_bHasParent = sqlite3_column_type(stmt.get(), 4) != SQLITE_NULL;
            row.m_strParent = ColumnText(stmt.get(), 4);
            rows[id] = std::move(row);
        }
        if (rc != SQLITE_DONE) return -1;

        std::map<std::string, SubmapStruct> found;
        auto add = [&](const std::string& id) {
            auto it = rows.find(id);
            if (it == rows.end()) return;
            SubmapStruct info = it->second.m_info;
            info.m_vecParentIds = ParentChain(rows, id);
            found[id] = std::move(info);
        };
        if (ids.empty()) {
            for (const auto& row : rows) add(row.first);
        } else {
            for (const auto& id : ids) add(id);
        }
        submaps.swap(found);
        return 0;
    }

    // One keyed query per map of the chain, read in one transaction.
    int GetSubmapChain(const std::string& id, std::vector<SubmapLink>& chain) override {
        Query q;
        if (!q.Open()) return -1;
        StmtPtr stmt = q.Prepare("SELECT name, x, y, parent_id FROM submap WHERE submap_id = ?1");
        StmtPtr begin = q.Prepare("BEGIN");
        // BEGIN is deferred: the first SELECT starts the read, and later ones see the same
        // database state, so a concurrent change cannot mix old and new links. There is no COMMIT,
        // as closing the connection ends the transaction.
        if (!stmt || !begin || q.Step(begin.get()) != SQLITE_DONE) return -1;
        std::vector<SubmapLink> links;
        std::set<std::string> seen;
        std::string next = id;
        MapRow row;
        bool found = false;
        // Ends the walk when a parent was already visited: with A under B and B under A, the links
        // are A, B and, after the reversal, B, A. Unlike m_vecParentIds from GetBulkSubmapInfo,
        // the chain includes the requested map as its last link.
        while (seen.insert(next).second) {
            if (!ReadMapRow(q, stmt.get(), next, row, found)) return -1;
            if (!found) {
                // A parent without a row (the root view "S102" needs none) is named and ends the
                // chain, as in GetBulkSubmapInfo; a map without a row has no chain.
                if (next != id) links.push_back(SubmapLink{next, SubmapStruct()});
                break;
            }
            links.push_back(SubmapLink{next, row.m_info});
            if (!row.m_bHasParent) break;
            next = row.m_strParent;
        }
        std::reverse(links.begin(), links.end());
        chain.swap(links);
        return 0;
    }
};

}  // namespace

CPaxCommDBEngine* DefaultCommDBEngine() {
    static CPaxCommDBEngine* s_pEngine = new XQSqliteDBEngine;  // never destroyed, like the host
    return s_pEngine;
}

}  // namespace NSXQ_util
