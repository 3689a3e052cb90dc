// AddDevTopoCmd on one device: under a chain of nested maps of growing depth, and in a map
// beside a growing number of unrelated maps. The baseline of the same run walks the same chain
// with SQLite alone (one read-only connection, one keyed query per map), the least any engine
// over this database does.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdlib>
#include <map>
#include <string>

#include "quiet_host.h"
#include "script_bench_env.h"
#include "scriptutil/scriptassist_topo.h"
#include "xqplatform/commdbengine.h"
#include "xqplatform/xqhost.h"

namespace {

// The bench host with "TopoDBFile" naming one database of the run.
class TopoHost : public xqtest::QuietHost {
public:
    TopoHost(const std::string& root, const std::string& db) : QuietHost(root), m_strDb(db) {}
    bool UserConfig(const std::string& section, const std::string& key, std::string& value) override {
        if (section != "TRANS" || key != "TopoDBFile") return QuietHost::UserConfig(section, key, value);
        value = m_strDb;
        return true;
    }

private:
    std::string m_strDb;
};

void Exec(sqlite3* db, const std::string& sql) {
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
}

// Device 1 in map "M<depth>", each map M<i> inside M<i-1> and M1 in the root, plus `others`
// maps directly in the root that hold nothing. Built once per shape; the path.
const std::string& Database(int depth, int others) {
    static std::map<std::pair<int, int>, std::string> built;
    auto it = built.find({depth, others});
    if (it != built.end()) return it->second;
    const std::string path = xqbench::Dir() + "topo_" + std::to_string(depth) + "_" + std::to_string(others) + ".db";
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::abort();
    Exec(db, NSXQ_util::kTopoDBSchema);
    Exec(db, "BEGIN");
    for (int i = 1; i <= depth; ++i) {
        const std::string parent = i == 1 ? "S102" : "M" + std::to_string(i - 1);
        Exec(db, "INSERT INTO submap VALUES ('M" + std::to_string(i) + "', 'map " + std::to_string(i) + "', " +
                     std::to_string(i) + ", " + std::to_string(i) + ", '" + parent + "')");
    }
    for (int i = 1; i <= others; ++i)
        Exec(db, "INSERT INTO submap VALUES ('X" + std::to_string(i) + "', 'other', 1, 1, 'S102')");
    Exec(db, "INSERT INTO device VALUES (1, 'ne')");
    Exec(db, "INSERT INTO placement VALUES (1, 1, 'M" + std::to_string(depth) + "', 5, 6)");
    Exec(db, "COMMIT");
    sqlite3_close(db);
    return built.emplace(std::make_pair(depth, others), path).first->second;
}

void RunAddDevTopoCmd(benchmark::State& state, int depth, int others) {
    TopoHost host(xqbench::Dir(), Database(depth, others));
    NSXQ_util::XQScopedHost scope(&host);
    for (auto _ : state) {
        NSXQ_script::TScriptCmd cmd(1);
        if (NSXQ_script::AddDevTopoCmd(cmd, 1) != 0 || cmd.GetSize() != 2) {
            state.SkipWithError("no topology");
            break;
        }
        benchmark::DoNotOptimize(cmd);
    }
}

// One device under a chain of state.range(0) maps.
void BM_TopoChain(benchmark::State& state) { RunAddDevTopoCmd(state, static_cast<int>(state.range(0)), 0); }
BENCHMARK(BM_TopoChain)->Arg(10)->Arg(500)->Arg(2000)->Arg(3000)->Unit(benchmark::kMillisecond);

// One device two maps deep, beside state.range(0) maps it is not in.
void BM_TopoBesideMaps(benchmark::State& state) { RunAddDevTopoCmd(state, 2, static_cast<int>(state.range(0))); }
BENCHMARK(BM_TopoBesideMaps)->Arg(0)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Baseline: the device's placement and the chain's rows by key with SQLite alone.
void BM_TopoBaseKeyedWalk(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    const std::string& path = Database(depth, 0);
    for (auto _ : state) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
        sqlite3_stmt* place = nullptr;
        sqlite3_stmt* map = nullptr;
        sqlite3_prepare_v2(db, "SELECT submap_id FROM placement WHERE dev_id = 1 ORDER BY seq", -1, &place, nullptr);
        sqlite3_prepare_v2(db, "SELECT name, x, y, parent_id FROM submap WHERE submap_id = ?1", -1, &map, nullptr);
        std::string id;
        if (sqlite3_step(place) == SQLITE_ROW) id = reinterpret_cast<const char*>(sqlite3_column_text(place, 0));
        int rows = 0;
        while (!id.empty()) {
            sqlite3_reset(map);
            sqlite3_bind_text(map, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(map) != SQLITE_ROW) break;
            ++rows;
            const unsigned char* parent = sqlite3_column_text(map, 3);
            id = parent ? reinterpret_cast<const char*>(parent) : "";
        }
        benchmark::DoNotOptimize(rows);
        sqlite3_finalize(place);
        sqlite3_finalize(map);
        sqlite3_close(db);
    }
}
BENCHMARK(BM_TopoBaseKeyedWalk)->Arg(10)->Arg(500)->Arg(2000)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace
