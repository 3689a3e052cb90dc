/*
 * Checks the enumeration store that the host fills from XML documents. LoadStaticData hands a
 * document to the registered interpreter, new entries gather in a table of their own, and SwapInst
 * makes that table the current one for readers. A thread inside XQLoadDataScope sees the gathering
 * table instead, and a DataRef keeps a table usable across later swaps. The store is a singleton,
 * so the fixture destroys it around each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "fixture_files.h"
#include "host_fixture.h"
#include "recording_host.h"
#include "scriptutil/scriptenumcfg.h"
#include "scriptutil/xqscriptenummgr.h"
#include "temp_dir.h"
#include "xqplatform/xqhost.h"

using namespace NSXQ_script;

namespace {

class EnumCfgTest : public xqtest::HostFixture {
protected:
    // Both singletons outlive a single test. Data left by an earlier one would break checks such
    // as GetEnumMap() being null before the first load, so they are dropped here as well as in
    // TearDown.
    void SetUp() override {
        ScriptEnumCfg::Destroy();
        XQScriptEnumMgr::Destroy();
    }
    void TearDown() override {
        XQScriptEnumMgr::Destroy();
        ScriptEnumCfg::Destroy();
    }
    // Writes the content to the temporary directory and loads it under the interpreter's name. The
    // result is 0 on success and -1 for a document that does not parse.
    int Load(const std::string& name, const std::string& content) {
        return NSXQ_util::LoadStaticData({{"script_enum_interpreter", m_dir.Write(name, content)}});
    }
    // The map may hold equal keys, and find() could return any of them, so lower_bound picks the
    // first one inserted. It can also land on the next larger key, hence the comparison. A null
    // map or an absent key gives null.
    static const XQEnumPairList* Find(const XQEnumMap* map, const XQEnumMapKey& key) {
        if (!map) return nullptr;
        auto it = map->lower_bound(key);
        return it != map->end() && it->first == key ? &it->second : nullptr;
    }
};

TEST_F(EnumCfgTest, RegisteredWithTheHostAtLoad) {
    EXPECT_NE(SDXMLInterpreterMgr::Instance()->GetInterpreter("script_enum_interpreter"), nullptr);
    ScriptEnumCfg* store = ScriptEnumCfg::Instance();
    EXPECT_EQ(NSXQ_util::GetSDMgr("xq_scriptutil"), store);
    // Destroying the store also has to withdraw it from the host's registry; the next Instance()
    // registers the new one.
    ScriptEnumCfg::Destroy();
    EXPECT_EQ(NSXQ_util::GetSDMgr("xq_scriptutil"), nullptr);  // never left dangling
    store = ScriptEnumCfg::Instance();
    EXPECT_EQ(NSXQ_util::GetSDMgr("xq_scriptutil"), store);
}

TEST_F(EnumCfgTest, ReadsEveryParaOfTheDocument) {
    ASSERT_EQ(Load("a.xml",
                   "<Doc><Cmd cmdid=\" 65537x\"><Para name=\"state\" type=\"text\" extendid=\"2\">"
                   "<Value num=\"1\" str=\"on\"/><Other/><Value num=\"-4\"/></Para>"
                   "<Para><Value num=\"7\" str=\"same-name\"/></Para>"
                   "<Para name=\"empty\"/></Cmd>"
                   "<Cmd><Para name=\"nocode\"><Value num=\"abc\" str=\"z\"/></Para></Cmd>"
                   "<cmd cmdid=\"5\"><Para name=\"lower\"/></cmd></Doc>"),
              0);
    const XQEnumMap* map = ScriptEnumCfg::Instance()->GetEnumMap();
    ASSERT_NE(map, nullptr);
    // Two entries for "state", one for "empty" and one for "nocode". The lower-case cmd element
    // adds nothing, as element names are case-sensitive.
    EXPECT_EQ(map->size(), 4u);
    const XQEnumPairList* state = Find(map, XQEnumMapKey(65537, "state", 2));
    ASSERT_NE(state, nullptr);
    // The Other element yields a pair too, with number 0 and no text; a Value without str gets an
    // empty text.
    EXPECT_EQ(*state, (XQEnumPairList{{1, "on"}, {0, ""}, {-4, ""}}));
    // A Para without name or extendid keeps those of the previous Para of the Cmd.
    ASSERT_EQ(map->count(XQEnumMapKey(65537, "state", 2)), 2u);
    EXPECT_EQ(std::next(map->lower_bound(XQEnumMapKey(65537, "state", 2)))->second, (XQEnumPairList{{7, "same-name"}}));
    const XQEnumPairList* empty = Find(map, XQEnumMapKey(65537, "empty", 2));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->empty());
    // The second Cmd has no cmdid and so gets code 0. The extend id starts at 0 again instead of
    // carrying over the 2 of the first Cmd, and num "abc" reads as 0.
    const XQEnumPairList* nocode = Find(map, XQEnumMapKey(0, "nocode", 0));
    ASSERT_NE(nocode, nullptr);
    EXPECT_EQ(*nocode, (XQEnumPairList{{0, "z"}}));
}

TEST_F(EnumCfgTest, EachLoadReplacesThePrevious) {
    ScriptEnumCfg* store = ScriptEnumCfg::Instance();
    EXPECT_EQ(store->GetEnumMap(), nullptr);
    ASSERT_EQ(Load("1.xml", "<r><Cmd cmdid=\"1\"><Para name=\"a\"><Value num=\"1\" str=\"x\"/></Para></Cmd></r>"), 0);
    ScriptEnumCfg::DataRef first = store->GetDataImplRef();
    ASSERT_EQ(Load("2.xml", "<r><Cmd cmdid=\"1\"><Para name=\"b\"><Value num=\"2\" str=\"y\"/></Para></Cmd></r>"), 0);
    const XQEnumMap* map = store->GetEnumMap();
    EXPECT_EQ(Find(map, XQEnumMapKey(1, "a", 0)), nullptr);
    EXPECT_NE(Find(map, XQEnumMapKey(1, "b", 0)), nullptr);
    // The reference taken before the second load still holds the first table.
    auto* old = dynamic_cast<ScriptEnumCfgImpl*>(first.get());
    ASSERT_NE(old, nullptr);
    EXPECT_NE(Find(old->GetEnumMap(), XQEnumMapKey(1, "a", 0)), nullptr);
}

TEST_F(EnumCfgTest, SwapWithoutLoadGivesAnEmptyTable) {
    ScriptEnumCfg* store = ScriptEnumCfg::Instance();
    // With nothing added the swap reports -1 but still installs an empty table, so GetEnumMap() is
    // not null afterwards.
    EXPECT_EQ(store->SwapInst(), -1);
    EXPECT_EQ(store->SwapInst(), -1);
    const XQEnumMap* map = store->GetEnumMap();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->empty());
    store->AddEnumMap(XQEnumMapKey(3, "p", 0), XQEnumPairList{{1, "q"}});
    EXPECT_TRUE(store->GetEnumMap()->empty());  // not current before the swap
    EXPECT_EQ(store->SwapInst(), 0);
    EXPECT_NE(Find(store->GetEnumMap(), XQEnumMapKey(3, "p", 0)), nullptr);
    EXPECT_EQ(store->SwapInst(), -1);  // current data stays
    EXPECT_NE(Find(store->GetEnumMap(), XQEnumMapKey(3, "p", 0)), nullptr);
}

TEST_F(EnumCfgTest, LoadingThreadSeesWhatItLoads) {
    ScriptEnumCfg* store = ScriptEnumCfg::Instance();
    store->AddEnumMap(XQEnumMapKey(1, "old", 0), XQEnumPairList{});
    store->SwapInst();
    store->AddEnumMap(XQEnumMapKey(1, "new", 0), XQEnumPairList{});
    {
        // Marks this thread as loading, so the same call returns the table still being filled;
        // when the scope ends, it returns the current one again.
        NSXQ_util::XQLoadDataScope loading;
        EXPECT_NE(Find(store->GetEnumMap(), XQEnumMapKey(1, "new", 0)), nullptr);
    }
    EXPECT_NE(Find(store->GetEnumMap(), XQEnumMapKey(1, "old", 0)), nullptr);
    EXPECT_EQ(Find(store->GetEnumMap(), XQEnumMapKey(1, "new", 0)), nullptr);
}

TEST_F(EnumCfgTest, BrokenDocumentReachesNoInterpreter) {
    ScriptEnumCfg::Instance();  // as from library load: registered, nothing loaded
    EXPECT_EQ(Load("bad.xml", "<r><Cmd cmdid=\"1\"><Para name=\"a\">"), -1);
    const XQEnumMap* map = ScriptEnumCfg::Instance()->GetEnumMap();
    ASSERT_NE(map, nullptr);  // the swap after the failed load installs an empty table
    EXPECT_TRUE(map->empty());
}

// Reloads on the loading thread while other threads convert and read the store: every table a
// reader holds stays whole (all its entries come from one load).
TEST_F(EnumCfgTest, ReloadWhileOtherThreadsConvert) {
    xqtest::CopyFixture(m_dir, "enum_small.xml", std::string(xqtest::kScriptConfDir) + "script_enum.xml");
    // Holds the table behind ValueS2C for the whole test. The reloads below go to the other store,
    // so "lock" must convert to 1 throughout.
    XQScriptEnumMgr::Loader enums;
    ASSERT_EQ(enums.Result(), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                int code = -1;
                if (!ValueS2C(code, std::string("lock"), 65538, std::string("admstate"), 0) || code != 1) ++failures;
                // Keeps the table referenced during the walk, since the loading thread may swap in
                // another at any moment.
                ScriptEnumCfg::DataRef holder;
                const XQEnumMap* map = ScriptEnumCfg::Instance()->GetEnumMap(holder);
                // The readers start before the first load, when there is no table yet.
                if (!map) continue;
                int generation = -1;
                for (const auto& entry : *map)
                    for (const XQEnumPair& pair : entry.second) {
                        // The first pair sets the number that the rest of this table must share.
                        if (generation < 0) generation = pair.num;
                        if (pair.num != generation) ++failures;
                    }
            }
        });
    // All Paras of one document carry the load counter: load 12 gives p0 to p19 the number 12, so
    // a mix of two loads would show as differing numbers.
    for (int load = 0; load < 200; ++load) {
        std::string doc = "<r><Cmd cmdid=\"65537\">";
        for (int p = 0; p < 20; ++p)
            doc += "<Para name=\"p" + std::to_string(p) + "\"><Value num=\"" + std::to_string(load) +
                   "\" str=\"v\"/></Para>";
        doc += "</Cmd></r>";
        if (Load("reload.xml", doc) != 0) ++failures;
    }
    // Has to come before the joins, as the readers loop until they see it.
    stop.store(true);
    for (auto& th : readers) th.join();
    EXPECT_EQ(failures.load(), 0);
    const XQEnumPairList* last = Find(ScriptEnumCfg::Instance()->GetEnumMap(), XQEnumMapKey(65537, "p0", 0));
    ASSERT_NE(last, nullptr);
    // The counter runs from 0 to 199, so the last load leaves 199.
    EXPECT_EQ(*last, (XQEnumPairList{{199, "v"}}));
}

}  // namespace
