#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <sqlite3.h>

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

class TopoCmdTest : public testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("XQ_ROOT");
        m_host.SetRoot(m_dir.Path());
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
        for (const auto& p : cmd.GetParaList())
            out[p.paraName.asString().std()] = p.paraValues.at(0).asString().std();
        return out;
    }
    xqtest::TempDir m_dir;
    xqtest::RecordingHost m_host;
    NSXQ_util::XQScopedHost m_scope{&m_host};
};

TEST_F(TopoCmdTest, DevicesGetTheirPositionAndSubnet) {
    Build(std::string(NSXQ_util::kTopoDBSchema) + kRows);
    struct Case { const char* name; unsigned int devId; std::map<std::string, std::string> params; };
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

TEST_F(TopoCmdTest, FailedQueriesAddNothing) {
    struct Case { const char* name; std::string sql; bool reported; };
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
        EXPECT_EQ(AddDevTopoCmd(cmd, 2), 0u);
        EXPECT_EQ(cmd.GetSize(), 0);
        bool asserted = false;
        for (const auto& d : host.Debugs())
            if (d.find("assertion failed for 'retval >= 0'") != std::string::npos) asserted = true;
        EXPECT_EQ(asserted, c.reported);
    }
}

TEST_F(TopoCmdTest, SubnetOfOnePlacement) {
    std::map<std::string, SubmapStruct> maps;
    maps["A"] = SubmapStruct{"A", 10, 20, {"S102"}};
    maps["B"] = SubmapStruct{"B", 30, 40, {"S102", "A"}};
    struct Case { const char* name; NodeStruct node; std::map<std::string, std::string> params; };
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
