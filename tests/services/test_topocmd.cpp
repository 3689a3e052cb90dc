#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host_fixture.h"
#include "recording_host.h"
#include "scriptutil/mmlcmd.h"
#include "scriptutil/scriptassist_topo.h"
#include "temp_dir.h"
#include "xqplatform/commdbengine.h"
#include "xqplatform/xqhost.h"

using namespace NSXQ_script;

namespace {

// Devices: 1 in the root view; 2 in B (inside A inside the root); 3 first outside the root
// tree (island C), then in A; 4 only in C; 5 in B at negative positions.
const char kRows[] =
    "INSERT INTO device VALUES (1, 'd1'), (2, 'd2'), (3, 'd3'), (4, 'd4'), (5, 'd5');\n"
    "INSERT INTO placement VALUES (1, 1, 'S102', 5, 6), (2, 1, 'B', 10, 20), (3, 1, 'C', 7, 7),\n"
    "  (3, 2, 'A', 8, 9), (4, 1, 'C', 1, 1), (5, 1, 'B', -3, -4);\n"
    "INSERT INTO submap VALUES ('A', 'north', 100, 200, 'S102'), ('B', 'rack room', 30, 40, 'A'),\n"
    "  ('C', 'island', 3, 4, NULL);\n";

class TopoCmdTest : public xqtest::HostFixture {
protected:
    void SetUp() override {
        ::unsetenv("XQ_ROOT");
        m_host.SetUserConfig("TRANS", "TopoDBFile", "topo.db");
    }
    void Build(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((m_dir.Path() + "topo.db").c_str(), &db), SQLITE_OK);
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }
    // The stored value of each parameter, by name.
    static std::map<std::string, std::string> Params(const TScriptCmd& cmd) {
        std::map<std::string, std::string> out;
        for (const auto& p : cmd.GetParaList()) out[p.paraName.asString().std()] = p.paraValues.at(0).asString().std();
        return out;
    }
};

TEST_F(TopoCmdTest, DevicesGetTheirPositionAndSubnet) {
    Build(std::string(NSXQ_util::kTopoDBSchema) + kRows);
    struct Case {
        const char* name;
        unsigned int devId;
        std::map<std::string, std::string> params;
    };
    const Case cases[] = {
        {"in the root view: only pos", 1, {{"pos", "5&6"}}},
        {"in B inside A", 2, {{"pos", "10&20"}, {"subnet", "\"/north,100,200/rack room,30,40/\""}}},
        {"first placement under the root wins", 3, {{"pos", "8&9"}, {"subnet", "\"/north,100,200/\""}}},
        {"no placement under the root", 4, {}},
        {"negative positions", 5, {{"pos", "-3&-4"}, {"subnet", "\"/north,100,200/rack room,30,40/\""}}},
        {"unknown device", 99, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptCmd cmd(1);
        EXPECT_EQ(AddDevTopoCmd(cmd, c.devId), 0u);
        EXPECT_EQ(Params(cmd), c.params);
        if (c.params.count("subnet")) {
            const std::string& quoted = c.params.at("subnet");
            std::vector<SubNetInfo> maps;
            ParseSubnet(quoted.substr(1, quoted.size() - 2), maps);  // the text reads back
            ASSERT_FALSE(maps.empty());
            EXPECT_EQ(maps.front().name, "north");
        }
    }
    EXPECT_TRUE(m_host.Debugs().empty());
}

// A failed query leaves the topology out of the command: the caller learns of it (the result
// and a trace), never a command that silently lacks it.
TEST_F(TopoCmdTest, FailedQueriesAreReported) {
    struct Case {
        const char* name;
        std::string sql;
        bool mapsFailed;
    };
    const Case cases[] = {
        {"no database", "", false},
        {"device tables only",
         "CREATE TABLE device (dev_id INTEGER PRIMARY KEY, name TEXT);"
         "CREATE TABLE placement (dev_id INTEGER, seq INTEGER, submap_id TEXT, x INTEGER, y INTEGER);"
         "INSERT INTO device VALUES (2, 'd2'); INSERT INTO placement VALUES (2, 1, 'B', 10, 20);",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink((m_dir.Path() + "topo.db").c_str());
        if (!c.sql.empty()) Build(c.sql);
        xqtest::RecordingHost host;
        host.SetRoot(m_dir.Path());
        host.SetUserConfig("TRANS", "TopoDBFile", "topo.db");
        NSXQ_util::XQScopedHost scope(&host);
        TScriptCmd cmd(1);
        EXPECT_EQ(AddDevTopoCmd(cmd, 2), kTopoQueryFailed);
        EXPECT_EQ(cmd.GetSize(), 0);
        EXPECT_TRUE(host.Traced("the topology of device 2 cannot be read"));
        EXPECT_EQ(host.Asserted("retval >= 0"), c.mapsFailed);
    }
}

// Another process holds the database's write lock beyond the engine's wait.
TEST_F(TopoCmdTest, DatabaseLockedByAnotherProcessIsReported) {
    Build(std::string(NSXQ_util::kTopoDBSchema) + kRows);
    int locked[2], release[2];
    ASSERT_EQ(::pipe(locked), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* db = nullptr;
        char byte = 0;
        int rc = sqlite3_open((m_dir.Path() + "topo.db").c_str(), &db) == SQLITE_OK &&
                         sqlite3_exec(db, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr) == SQLITE_OK
                     ? 0
                     : 1;
        if (::write(locked[1], &byte, 1) != 1) rc = 1;
        if (::read(release[0], &byte, 1) != 1) rc = 1;
        ::_exit(rc);
    }
    char byte = 0;
    ASSERT_EQ(::read(locked[0], &byte, 1), 1);
    TScriptCmd cmd(1);
    EXPECT_EQ(AddDevTopoCmd(cmd, 2), kTopoQueryFailed);
    EXPECT_EQ(cmd.GetSize(), 0);
    EXPECT_TRUE(m_host.Traced("locked"));
    EXPECT_TRUE(m_host.Traced("the topology of device 2 cannot be read"));
    ASSERT_EQ(::write(release[1], &byte, 1), 1);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {locked[0], locked[1], release[0], release[1]}) ::close(fd);
    TScriptCmd again(1);  // the lock gone, the same call succeeds
    EXPECT_EQ(AddDevTopoCmd(again, 2), 0u);
    EXPECT_EQ(again.GetSize(), 2);
}

// A WAL database whose last commits are still in its -wal file and whose -shm cannot be used
// for reading. A FIFO stands in for the -shm: permissions would not stop a process running as
// root, and a FIFO cannot be mapped by anyone.
TEST_F(TopoCmdTest, WalDatabaseWithoutUsableShmIsReported) {
    const std::string origin = m_dir.Path() + "origin.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(origin.c_str(), &db), SQLITE_OK);
    const std::string sql = std::string("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;") +
                            NSXQ_util::kTopoDBSchema + "PRAGMA wal_checkpoint(TRUNCATE);" + kRows;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    // The files as a writer that stopped before its checkpoint leaves them.
    const std::string wal = xqtest::TempDir::Read(origin + "-wal");
    ASSERT_FALSE(wal.empty());
    m_dir.Write("topo.db", xqtest::TempDir::Read(origin));
    m_dir.Write("topo.db-wal", wal);
    sqlite3_close(db);
    ASSERT_EQ(::mkfifo((m_dir.Path() + "topo.db-shm").c_str(), 0600), 0);

    TScriptCmd cmd(1);
    EXPECT_EQ(AddDevTopoCmd(cmd, 2), kTopoQueryFailed);
    EXPECT_EQ(cmd.GetSize(), 0);
    EXPECT_TRUE(m_host.Traced("the topology of device 2 cannot be read"));
}

// One device under a chain of 2000 maps, beside maps it has nothing to do with.
TEST_F(TopoCmdTest, DeepChainOfNestedMaps) {
    constexpr int kDepth = 2000;
    std::string sql = std::string(NSXQ_util::kTopoDBSchema) + "BEGIN;\n";
    std::string expected = "\"/";
    for (int i = 1; i <= kDepth; ++i) {
        const std::string parent = i == 1 ? "S102" : "M" + std::to_string(i - 1);
        sql += "INSERT INTO submap VALUES ('M" + std::to_string(i) + "', 'm" + std::to_string(i) + "', " +
               std::to_string(i) + ", " + std::to_string(-i) + ", '" + parent + "');\n";
        expected += "m" + std::to_string(i) + "," + std::to_string(i) + "," + std::to_string(-i) + "/";
        sql += "INSERT INTO submap VALUES ('X" + std::to_string(i) + "', 'x', 0, 0, 'S102');\n";
    }
    expected += "\"";
    sql +=
        "INSERT INTO device VALUES (9, 'deep');\n"
        "INSERT INTO placement VALUES (9, 1, 'M" +
        std::to_string(kDepth) + "', 4, 5);\nCOMMIT;\n";
    Build(sql);
    TScriptCmd cmd(1);
    EXPECT_EQ(AddDevTopoCmd(cmd, 9), 0u);
    EXPECT_EQ(Params(cmd), (std::map<std::string, std::string>{{"pos", "4&5"}, {"subnet", expected}}));
}

// A chain whose text would be longer than one value may be is reported, with "pos" alone.
TEST_F(TopoCmdTest, SubnetTooLongToReadBackIsReported) {
    std::map<std::string, SubmapStruct> maps;
    maps["B"] = SubmapStruct{std::string(70000, 'n'), 1, 2, {"S102"}};
    TScriptCmd cmd(1);
    EXPECT_EQ(AddSubnetCmd(cmd, maps, NodeStruct{"B", 3, 4}), kTopoNotAdded);
    EXPECT_EQ(Params(cmd), (std::map<std::string, std::string>{{"pos", "3&4"}}));
    EXPECT_TRUE(m_host.Traced("the subnet text of map B"));
}

TEST_F(TopoCmdTest, SubnetOfOnePlacement) {
    std::map<std::string, SubmapStruct> maps;
    maps["A"] = SubmapStruct{"A", 10, 20, {"S102"}};
    maps["B"] = SubmapStruct{"B", 30, 40, {"S102", "A"}};
    struct Case {
        const char* name;
        NodeStruct node;
        std::map<std::string, std::string> params;
    };
    const Case cases[] = {
        {"root", {"S102", 1, 2}, {{"pos", "1&2"}}},
        {"the example", {"B", 5, 6}, {{"pos", "5&6"}, {"subnet", "\"/A,10,20/B,30,40/\""}}},
        {"map unknown", {"Z", 0, 0}, {{"pos", "0&0"}, {"subnet", "\"/,0,0/\""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptCmd cmd(1);
        EXPECT_EQ(AddSubnetCmd(cmd, maps, c.node), 0u);
        EXPECT_EQ(Params(cmd), c.params);
    }
    EXPECT_EQ(maps.count("Z"), 1u);  // the unknown map was added, empty
    EXPECT_EQ(maps.size(), 3u);
}

}  // namespace
