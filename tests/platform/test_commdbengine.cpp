/*
 * Tests the topology database engine against real SQLite files in a temporary directory. The
 * fixture builds a database through its own connection, closes it, and then queries it through the
 * engine that the current host provides. Covered are the bulk device and map queries, the chain of
 * maps that contain one map, and what callers get when the file is absent, damaged, locked or
 * holds values out of range. The last tests use small engines and a host of their own to check the
 * base class's chain query and the replacement of the engine.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "host_fixture.h"
#include "recording_host.h"
#include "temp_dir.h"
#include "xqplatform/commdbengine.h"
#include "xqplatform/xqhost.h"

namespace {

// A connection of the test's own, to build databases and to hold locks.
class TestDb {
public:
    // Creates the file if it is missing, but not its directory. Any lock taken through Exec lasts
    // until the transaction ends or the object is destroyed.
    explicit TestDb(const std::string& path) { sqlite3_open(path.c_str(), &m_db); }
    ~TestDb() { sqlite3_close(m_db); }
    TestDb(const TestDb&) = delete;
    TestDb& operator=(const TestDb&) = delete;
    // Runs several statements separated by semicolons. A failed ASSERT leaves only this function,
    // so the calling test goes on, with the failure recorded.
    void Exec(const std::string& sql) {
        char* err = nullptr;
        ASSERT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    }

private:
    sqlite3* m_db = nullptr;
};

// Device 8 has no placement, and device 7 has its two in reverse order of their second value. Map
// A lies in S102, which has no row of its own; B lies in A, C in nothing, and D and E lie in each
// other.
const char kRows[] =
    "INSERT INTO device VALUES (7, 'ne-7'), (8, 'ne-8'), (9, 'ne-9');\n"
    "INSERT INTO placement VALUES (7, 2, 'S102', 5, 6), (7, 1, 'B', 10, -20), (9, 1, 'C', 1, 2);\n"
    "INSERT INTO submap VALUES ('A', 'north', 100, 200, 'S102'), ('B', 'it''s \"B\"', 30, 40, 'A'),\n"
    "  ('C', 'island', 3, 4, NULL), ('D', 'loop-d', 0, 0, 'E'), ('E', 'loop-e', 0, 0, 'D');\n";

class CommDBEngineTest : public xqtest::HostFixture {
protected:
    void SetUp() override {
        ::unsetenv("XQ_ROOT");
        m_strDb = m_dir.Path() + "data/topology.db";  // the default place
        // Writing a placeholder makes the data directory exist, which SQLite needs before it can
        // create the database file there.
        m_dir.Write("data/.keep", "");
    }
    // The connection closes on return, so the engine finds a finished file with no lock on it.
    void Build(const std::string& sql) {
        TestDb db(m_strDb);
        db.Exec(sql);
    }
    // Asks anew on each call instead of keeping the pointer, so a host put in place within a test
    // takes effect at once.
    CPaxCommDBEngine* Engine() { return CPaxCommDBEngine::Instance(CPaxCommDBEngine::GetModuleName()); }

    std::string m_strDb;
};

TEST_F(CommDBEngineTest, DevicesComeWithTheirPlacementsInOrder) {
    Build(std::string(NSXQ_util::kTopoDBSchema) + kRows);
    ASSERT_NE(Engine(), nullptr);
    std::map<unsigned int, stDevProperty> devices;
    ASSERT_EQ(Engine()->GetBulkDevInfo({7, 99}, devices), 0);
    ASSERT_EQ(devices.size(), 1u);  // 99 does not exist
    const stDevProperty& dev = devices.at(7);
    EXPECT_EQ(dev.m_uiDevId, 7u);
    EXPECT_EQ(dev.m_strName, "ne-7");
    ASSERT_EQ(dev.m_vecNodes.size(), 2u);
    // B comes before S102 although its row was inserted later: the second value of a placement
    // row, 1 against 2, sets the order.
    EXPECT_EQ(dev.m_vecNodes[0].m_strSubmapId, "B");
    EXPECT_EQ(dev.m_vecNodes[0].m_iX, 10);
    EXPECT_EQ(dev.m_vecNodes[0].m_iY, -20);
    EXPECT_EQ(dev.m_vecNodes[1].m_strSubmapId, "S102");

    ASSERT_EQ(Engine()->GetBulkDevInfo({}, devices), 0);  // all devices, the old content replaced
    ASSERT_EQ(devices.size(), 3u);
    // A device without placements must still be listed, with an empty vector; a plain inner join
    // of the two tables would drop it.
    EXPECT_TRUE(devices.at(8).m_vecNodes.empty());
    EXPECT_EQ(devices.at(9).m_vecNodes.size(), 1u);
}

TEST_F(CommDBEngineTest, MapsCarryTheMapsThatContainThem) {
    Build(std::string(NSXQ_util::kTopoDBSchema) + kRows);
    std::map<std::string, SubmapStruct> maps;
    ASSERT_EQ(Engine()->GetBulkSubmapInfo({}, maps), 0);
    ASSERT_EQ(maps.size(), 5u);
    struct Case {
        const char* id;
        const char* name;
        int x, y;
        std::vector<std::string> parents;
    };
    // Parents are listed outermost first: B lies in A and A in S102, which gives S102, A. S102
    // counts as a parent although it has no row.
    const Case cases[] = {
        {"A", "north", 100, 200, {"S102"}}, {"B", "it's \"B\"", 30, 40, {"S102", "A"}},
        {"C", "island", 3, 4, {}},          {"D", "loop-d", 0, 0, {"E"}},  // a loop ends where it closes
        {"E", "loop-e", 0, 0, {"D"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const SubmapStruct& m = maps.at(c.id);
        EXPECT_EQ(m.m_strName, c.name);
        EXPECT_EQ(m.m_iX, c.x);
        EXPECT_EQ(m.m_iY, c.y);
        EXPECT_EQ(m.m_vecParentIds, c.parents);
    }
    // The last ID must be compared as a plain value. Pasted into the SQL text, its quotes would
    // turn the condition into one that is true for all rows.
    ASSERT_EQ(Engine()->GetBulkSubmapInfo({"B", "missing", "x' OR '1'='1"}, maps), 0);
    ASSERT_EQ(maps.size(), 1u);
    // A's row was not asked for, yet the chain above B is complete, so parents are looked up
    // beyond the requested IDs.
    EXPECT_EQ(maps.at("B").m_vecParentIds, (std::vector<std::string>{"S102", "A"}));
}

TEST_F(CommDBEngineTest, UnusableDatabasesGiveANegativeResult) {
    struct Case {
        const char* name;
        std::string sql;
        bool writeGarbage;
        bool devFails;
        bool mapFails;
    };
    // The two queries fail independently: without the placement table only the device query fails.
    // The large values sit just outside the range: 4294967296 is 2 to the 32nd and would be cut to
    // 0, and -2147483649 is one below the smallest 32-bit int. SQLite stores the text 'far' even
    // in an integer column, so the error appears only on reading.
    const Case cases[] = {
        {"missing file", "", false, true, true},
        {"no tables", "CREATE TABLE other (a);", false, true, true},
        {"no placement table",
         "CREATE TABLE device (dev_id INTEGER PRIMARY KEY, name TEXT);"
         "CREATE TABLE submap (submap_id TEXT, name TEXT, x INTEGER, y INTEGER, parent_id TEXT);",
         false, true, false},
        {"not a database", "", true, true, true},
        {"position not a number",
         std::string(NSXQ_util::kTopoDBSchema) + kRows +
             "UPDATE placement SET x = 'far' WHERE dev_id = 7;"
             "UPDATE submap SET y = 'far' WHERE submap_id = 'C';",
         false, true, true},
        {"position beyond 32 bits",
         std::string(NSXQ_util::kTopoDBSchema) + kRows +
             "UPDATE placement SET y = 4294967296 WHERE dev_id = 7;"
             "UPDATE submap SET x = -2147483649 WHERE submap_id = 'C';",
         false, true, true},
        {"device ID beyond 32 bits",
         std::string(NSXQ_util::kTopoDBSchema) + "INSERT INTO device VALUES (4294967296, 'big');", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(m_strDb.c_str());
        if (c.writeGarbage) m_dir.Write("data/topology.db", std::string(4096, 'z'));
        if (!c.sql.empty()) Build(c.sql);
        // Both maps start with an entry of their own, which shows whether a failed query left its
        // output alone.
        std::map<unsigned int, stDevProperty> devices{{1u, stDevProperty()}};
        std::map<std::string, SubmapStruct> maps{{"keep", SubmapStruct()}};
        int devResult = Engine()->GetBulkDevInfo({}, devices);
        int mapResult = Engine()->GetBulkSubmapInfo({}, maps);
        if (c.devFails) {
            EXPECT_LT(devResult, 0);
            EXPECT_EQ(devices.size(), 1u);  // untouched
            EXPECT_EQ(devices.count(1u), 1u);
        } else {
            EXPECT_EQ(devResult, 0);
        }
        if (c.mapFails) {
            EXPECT_LT(mapResult, 0);
            EXPECT_EQ(maps.count("keep"), 1u);
        } else {
            EXPECT_EQ(mapResult, 0);
        }
        EXPECT_TRUE(m_host.Traced("topology database"));
    }
    // A missing file is not created by asking.
    ::unlink(m_strDb.c_str());
    std::map<unsigned int, stDevProperty> devices;
    EXPECT_LT(Engine()->GetBulkDevInfo({7}, devices), 0);
    struct stat st {};
    // SQLite creates a missing file by default when it opens one, so the engine has to ask for an
    // existing file only.
    EXPECT_NE(::stat(m_strDb.c_str(), &st), 0);
}

TEST_F(CommDBEngineTest, ALockedDatabaseGivesANegativeResult) {
    Build(std::string(NSXQ_util::kTopoDBSchema) + kRows);
    TestDb writer(m_strDb);
    // An exclusive transaction keeps other connections from reading until the COMMIT below, after
    // which the same engine must work again.
    writer.Exec("BEGIN EXCLUSIVE;");
    std::map<unsigned int, stDevProperty> devices;
    std::map<std::string, SubmapStruct> maps;
    EXPECT_LT(Engine()->GetBulkDevInfo({7}, devices), 0);
    EXPECT_LT(Engine()->GetBulkSubmapInfo({}, maps), 0);
    EXPECT_TRUE(m_host.Traced("locked"));
    writer.Exec("COMMIT;");
    EXPECT_EQ(Engine()->GetBulkDevInfo({7}, devices), 0);
    EXPECT_EQ(devices.size(), 1u);
}

TEST_F(CommDBEngineTest, TheSettingNamesTheFile) {
    std::string elsewhere = m_dir.Path() + "other/topo.sqlite";
    m_dir.Write("other/.keep", "");
    {
        TestDb db(elsewhere);
        db.Exec(std::string(NSXQ_util::kTopoDBSchema) + "INSERT INTO device VALUES (42, 'far');");
    }
    // The two files hold different device IDs, so the ID that comes back tells which file was
    // read: 1 for the default place, 42 for the other.
    Build(std::string(NSXQ_util::kTopoDBSchema) + "INSERT INTO device VALUES (1, 'default');");
    struct Case {
        const char* name;
        const char* setting;
        unsigned int expectId;
    };
    // The absolute row carries no setting because its path is known only at run time; the loop
    // fills it in by the row's name.
    const Case cases[] = {
        {"default below the root", nullptr, 1},
        {"relative to the root", "other/topo.sqlite", 42},
        {"absolute", nullptr, 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for each row, so no setting carries over from the row before. It is declared
        // before scope and therefore outlives it.
        xqtest::RecordingHost host;
        host.SetRoot(m_dir.Path());
        if (c.setting) host.SetUserConfig("TRANS", "TopoDBFile", c.setting);
        if (std::string(c.name) == "absolute") host.SetUserConfig("TRANS", "TopoDBFile", elsewhere);
        NSXQ_util::XQScopedHost scope(&host);
        std::map<unsigned int, stDevProperty> devices;
        ASSERT_EQ(Engine()->GetBulkDevInfo({}, devices), 0);
        ASSERT_EQ(devices.size(), 1u);
        EXPECT_EQ(devices.begin()->first, c.expectId);
    }
}

// The chain of one map, by key: the same maps, names and positions that GetBulkSubmapInfo
// gives, outermost first, with the map itself last.
TEST_F(CommDBEngineTest, ChainOfOneMapFollowsItsParents) {
    Build(std::string(NSXQ_util::kTopoDBSchema) + kRows);
    struct Case {
        const char* name;
        std::string id;
        std::vector<std::string> ids;
    };
    // An ID without a row is not an error: the result is 0 and the chain is empty. For D the walk
    // goes up to E and stops there, since E's parent is D again.
    const Case cases[] = {
        {"two levels under the root", "B", {"S102", "A", "B"}},
        {"one level", "A", {"S102", "A"}},
        {"top map", "C", {"C"}},
        {"loop ends where it closes", "D", {"E", "D"}},
        {"no row", "Z", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SubmapLink> chain;
        ASSERT_EQ(Engine()->GetSubmapChain(c.id, chain), 0);
        std::vector<std::string> ids;
        for (const SubmapLink& link : chain) ids.push_back(link.m_strId);
        EXPECT_EQ(ids, c.ids);
        std::map<std::string, SubmapStruct> bulk;
        ASSERT_EQ(Engine()->GetBulkSubmapInfo({}, bulk), 0);
        for (const SubmapLink& link : chain) {
            auto it = bulk.find(link.m_strId);
            const SubmapStruct expected = it == bulk.end() ? SubmapStruct() : it->second;  // "S102" has no row
            EXPECT_EQ(link.m_info.m_strName, expected.m_strName);
            EXPECT_EQ(link.m_info.m_iX, expected.m_iX);
            EXPECT_EQ(link.m_info.m_iY, expected.m_iY);
            // The links leave the parent list empty, as the order of the chain already tells it.
            EXPECT_TRUE(link.m_info.m_vecParentIds.empty());
        }
        // An empty chain has no last element to leave out and its map is not in bulk, where at
        // would throw.
        if (!chain.empty()) {
            std::vector<std::string> parents(ids.begin(), ids.end() - 1);
            EXPECT_EQ(bulk.at(c.id).m_vecParentIds, parents);
        }
    }
    TestDb writer(m_strDb);
    writer.Exec("BEGIN EXCLUSIVE;");
    std::vector<SubmapLink> chain{SubmapLink{"kept", SubmapStruct()}};
    EXPECT_LT(Engine()->GetSubmapChain("B", chain), 0);
    ASSERT_EQ(chain.size(), 1u);  // unchanged on failure
    EXPECT_EQ(chain[0].m_strId, "kept");
}

// An engine of a server that knows only the bulk queries gets the chain all the same.
class BulkOnlyEngine : public CPaxCommDBEngine {
public:
    int GetBulkDevInfo(const std::vector<unsigned int>&, std::map<unsigned int, stDevProperty>&) override { return 0; }
    int GetBulkSubmapInfo(const std::vector<std::string>& ids, std::map<std::string, SubmapStruct>& submaps) override {
        if (m_bFail) return -3;
        std::map<std::string, SubmapStruct> all = {{"A", {"north", 1, 2, {"S102"}}},
                                                   {"B", {"rack", 3, 4, {"S102", "A"}}}};
        submaps.clear();
        // IDs it does not know are left out and the result is still 0, which is how the chain
        // query learns that "Z" has no row.
        for (const std::string& id : ids)
            if (all.count(id)) submaps[id] = all[id];
        return 0;
    }
    bool m_bFail = false;
};

TEST(CommDBEngineDefault, ChainFromTheBulkQueries) {
    // GetSubmapChain is not overridden, so the base class version runs and builds the chain from
    // GetBulkSubmapInfo: B's parent list gives S102 and A, and A's own entry supplies the name
    // "north". No host or database is involved.
    BulkOnlyEngine engine;
    std::vector<SubmapLink> chain;
    ASSERT_EQ(engine.GetSubmapChain("B", chain), 0);
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[0].m_strId, "S102");
    EXPECT_EQ(chain[1].m_strId, "A");
    EXPECT_EQ(chain[1].m_info.m_strName, "north");
    EXPECT_EQ(chain[2].m_strId, "B");
    EXPECT_EQ(chain[2].m_info.m_iX, 3);
    EXPECT_TRUE(chain[2].m_info.m_vecParentIds.empty());
    // The chain still holds three links from the call before, so this also checks that old content
    // is removed.
    ASSERT_EQ(engine.GetSubmapChain("Z", chain), 0);
    EXPECT_TRUE(chain.empty());
    engine.m_bFail = true;
    EXPECT_LT(engine.GetSubmapChain("B", chain), 0);
}

// A server's own engine, handed out by its host.
class FixedEngine : public CPaxCommDBEngine {
public:
    // An unusual result that marks the answer as coming from this engine.
    int GetBulkDevInfo(const std::vector<unsigned int>&, std::map<unsigned int, stDevProperty>&) override { return -7; }
    int GetBulkSubmapInfo(const std::vector<std::string>&, std::map<std::string, SubmapStruct>&) override { return -7; }
};

class EngineHost : public xqtest::RecordingHost {
public:
    CPaxCommDBEngine* CommDBEngine(const std::string& moduleName) override {
        m_strAsked = moduleName;
        // The engine is a member of the host, so the pointer is valid only as long as the host
        // lives and the caller must not delete it.
        return &m_engine;
    }
    FixedEngine m_engine;
    std::string m_strAsked;
};

TEST_F(CommDBEngineTest, AHostCanHandOutItsOwnEngine) {
    // With the fixture's host in place the default engine is handed out; the same call gives
    // another one once EngineHost is current.
    EXPECT_EQ(Engine(), NSXQ_util::DefaultCommDBEngine());
    EngineHost host;
    NSXQ_util::XQScopedHost scope(&host);
    CPaxCommDBEngine* engine = Engine();
    EXPECT_EQ(engine, &host.m_engine);
    EXPECT_EQ(host.m_strAsked, "xq_scriptutil");
    std::map<unsigned int, stDevProperty> devices;
    EXPECT_EQ(engine->GetBulkDevInfo({1}, devices), -7);
}

}  // namespace
