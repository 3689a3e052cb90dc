/*
 * Exercises the process-wide XQConvertDataStorage: the conversion type it derives, the copies it
 * takes and hands out, and the one-time load of the slot description file. The loading tests write
 * an XML file below the fixture's root and call Init, which reaches a counting interpreter through
 * an installed maker function; that interpreter adds each named command back to the same store.
 * Two global counters show how often an interpreter was made and how often it ran. As the store,
 * the maker and the registered interpreter outlive a single test, the fixture resets the counters
 * beforehand and undoes the rest afterwards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host_fixture.h"
#include "recording_host.h"
#include "scriptutil/convertdatastore.h"
#include "slotconvertinterp.h"
#include "temp_dir.h"
#include "xqplatform/hostapi.h"
#include "xqplatform/xqhost.h"

using namespace NSXQ_script;

namespace {

const char* const kCfgPath = "cbb/trans/core/conf/xml/script/xml_script/slotcovert_cmd_cfg.xml";
const char* const kInterpreterName = "slotcovert_cmd_cfg_xml_interpreter";

// Atomic because ConcurrentInitLoadsOnce calls Init from four threads, and whichever of them loads
// the file increments these.
std::atomic<int> g_made{0};
std::atomic<int> g_interpreted{0};

// Appends one description per <cmd name="..."/> of the document.
class CountingInterpreter : public XMLInterpreter {
public:
    // Runs inside Init and calls back into the same store, so Init must not hold a lock that
    // AddSlotCmdInfo would wait for. Children with another tag or without a name attribute are
    // skipped and do not make the result an error.
    int Interpret(const NSXQ_util::XMLNode& root) override {
        ++g_interpreted;
        for (const auto& child : root.children) {
            const std::string* name = child->Attribute("name");
            if (child->name != "cmd" || !name) continue;
            XQScriptCfgCmdInfo info;
            info.cfgCmdName = *name;
            XQConvertDataStorage::Instance()->AddSlotCmdInfo(info);
        }
        return 0;
    }
};

// Matches the maker's signature: hands over a new object by raw pointer and keeps no reference to
// it. Counting here tells making an interpreter apart from running it.
XMLInterpreter* MakeCounting() {
    ++g_made;
    return new CountingInterpreter;
}

class ConvertStoreTest : public xqtest::HostFixture {
protected:
    void SetUp() override {
        g_made = 0;
        g_interpreted = 0;
        // The setter returns the maker it replaces; TearDown needs that one to put the earlier
        // state back.
        m_previousMaker = SetSlotCovertInterpreterMaker(&MakeCounting);
    }
    void TearDown() override {
        // Destroying the store here makes the next Instance() call start with no descriptions, an
        // empty device map and type 0.
        XQConvertDataStorage::Destroy();
        SetSlotCovertInterpreterMaker(m_previousMaker);
        // The host keeps interpreters for good; leave none of ours behind for other tests.
        SDXMLInterpreterMgr::Instance()->RegisterInterpreter(kInterpreterName, nullptr);
    }
    std::vector<std::string> Names() {
        std::list<XQScriptCfgCmdInfo> infos;
        XQConvertDataStorage::Instance()->GetSlotCmdInfo(infos);
        std::vector<std::string> names;
        for (const auto& i : infos) names.push_back(i.cfgCmdName);
        return names;
    }
    SlotCovertInterpreterMaker m_previousMaker = nullptr;
};

// Without the flag the type is 0 whatever else is set. With it, flag11 gives 3 for operation types
// 0 and 1; without flag11, operation type 0 gives 1 and 1 gives 2. Any other tested operation
// type, such as -1, 2 or 7, gives 0.
TEST_F(ConvertStoreTest, ConversionTypeFromTheSlotFlagsAndTheOperationType) {
    const struct {
        bool hasFlag, flag11;
        int operType, expected;
    } cases[] = {
        {false, true, 0, 0}, {false, false, 1, 0}, {true, true, 0, 3},   {true, true, 1, 3},  {true, true, 2, 0},
        {true, false, 0, 1}, {true, false, 1, 2},  {true, false, -1, 0}, {true, false, 7, 0},
    };
    XQConvertDataStorage* store = XQConvertDataStorage::Instance();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetCvtType(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hasFlag << c.flag11 << c.operType);
        // The operation type has to be set first, since PrepareScriptOper combines it with the two
        // flags.
        store->SetOperType(c.operType);
        store->PrepareScriptOper(c.flag11, c.hasFlag);
        EXPECT_EQ(store->GetCvtType(), c.expected);
        // The host collects traces over all rows, so only the newest one belongs to this row.
        EXPECT_NE(m_host.Traces().back().find("Convert Ttype has been set to: " + std::to_string(c.expected)),
                  std::string::npos);
    }
}

TEST_F(ConvertStoreTest, DeviceMapAndSupportedTypesAreCopies) {
    XQConvertDataStorage* store = XQConvertDataStorage::Instance();
    EXPECT_FALSE(store->IsNEINDEVMap(0));
    // The second key is 2 to the power 32 plus 2; cut to 32 bits it becomes 2, the key expected
    // below.
    std::map<unsigned long, unsigned long> devMap = {{0x00090001, 7}, {0x100000002ul, 8}};
    store->SetDevMap(devMap);
    devMap.clear();  // the store keeps its own copy
    EXPECT_TRUE(store->IsNEINDEVMap(0x00090001));
    EXPECT_TRUE(store->IsNEINDEVMap(2));  // NE IDs are 32-bit
    EXPECT_FALSE(store->IsNEINDEVMap(0));
    // The entry 99 must be gone afterwards: the getter replaces the caller's map and does not
    // merge into it.
    std::map<unsigned long, unsigned long> out = {{99, 99}};
    store->GetDevMap(out);
    EXPECT_EQ(out, (std::map<unsigned long, unsigned long>{{2, 8}, {0x00090001, 7}}));
    std::map<unsigned long, unsigned long> none;
    // An empty map replaces the stored one too, so NE 2 is no longer found.
    store->SetDevMap(none);
    EXPECT_FALSE(store->IsNEINDEVMap(2));

    // The repeated 3 and the unsorted order must survive; the store keeps a plain list, not a set.
    std::vector<unsigned long> types = {3, 1, 3};
    store->SetSupportNEType(types);
    std::vector<unsigned long> outTypes = {9};
    store->GetSupportNEType(outTypes);
    EXPECT_EQ(outTypes, types);

    EXPECT_FALSE(store->ScriptONELanIsEn());
    store->SetScriptONELanEn(true);
    EXPECT_TRUE(store->ScriptONELanIsEn());
}

TEST_F(ConvertStoreTest, DescriptionsAreCopiedOutAndShareTheirSubtrees) {
    XQConvertDataStorage* store = XQConvertDataStorage::Instance();
    XQScriptCfgCmdInfo info;
    info.cfgCmdName = "cfg-nepara";
    NeidSlotidDesc pair;
    pair.neidDesc.name = "neid";
    pair.slotidDesc.name = "slot";
    pair.slotidDesc.separator.sign = "&";
    SeparatorPosDesc pos;
    pos.pos = 2;
    pos.sub.reset(new SeparatorSignDesc);
    pos.sub->sign = "-";
    pair.slotidDesc.separator.positions.push_back(pos);
    info.neSlotDescs.push_back(pair);
    store->AddSlotCmdInfo(info);
    info.cfgCmdName = "changed";  // the store appended a copy

    std::list<XQScriptCfgCmdInfo> out(3);  // entries already there are replaced
    store->GetSlotCmdInfo(out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out.front().cfgCmdName, "cfg-nepara");
    const SeparatorPosDesc& copied = out.front().neSlotDescs.front().slotidDesc.separator.positions.front();
    EXPECT_EQ(copied.pos, 2);
    ASSERT_FALSE(copied.sub.null());
    EXPECT_EQ(copied.sub->sign, "-");
    // Equal addresses show that copying a description shares the nested separator, so a change
    // made through one copy is seen in the others.
    EXPECT_EQ(copied.sub.get(), pos.sub.get());

    store->Release();
    EXPECT_TRUE(Names().empty());
    // Release clears the loaded mark together with the descriptions.
    EXPECT_FALSE(XQConvertDataStorage::m_bLoaded);
}

TEST_F(ConvertStoreTest, InitLoadsTheFileOnce) {
    m_dir.Write(kCfgPath, "<cfg>\n  <cmd name=\"cfg-nepara\"/>\n  <cmd name=\"cfg-board\"/>\n</cfg>\n");
    XQConvertDataStorage* store = XQConvertDataStorage::Instance();
    store->SetOperType(1);
    store->Init();
    EXPECT_EQ(Names(), (std::vector<std::string>{"cfg-nepara", "cfg-board"}));
    store->Init();  // neither a second interpreter nor a second parse
    EXPECT_EQ(g_made.load(), 1);
    EXPECT_EQ(g_interpreted.load(), 1);
    EXPECT_EQ(Names().size(), 2u);
    store->Release();  // only a new run of the interpreter fills them again
    store->Init();
    EXPECT_TRUE(Names().empty());
}

// The four threads also race for the first Instance() call. Joining them before the counters and
// names are read makes the totals final.
TEST_F(ConvertStoreTest, ConcurrentInitLoadsOnce) {
    m_dir.Write(kCfgPath, "<cfg><cmd name=\"cfg-nepara\"/></cfg>");
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([] { XQConvertDataStorage::Instance()->Init(); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(g_made.load(), 1);
    EXPECT_EQ(g_interpreted.load(), 1);
    EXPECT_EQ(Names(), std::vector<std::string>{"cfg-nepara"});
}

TEST_F(ConvertStoreTest, MissingOrMalformedFileLeavesNoDescriptions) {
    const struct {
        const char* name;
        const char* content;  // null: no file
    } cases[] = {{"missing", nullptr}, {"malformed", "<cfg><cmd name=\"x\"></cfg>"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.content) m_dir.Write(kCfgPath, c.content);
        // Each case counts from zero: the Destroy at the end of the previous round makes the new
        // store ask for an interpreter again, even when there is no file to read.
        g_made = 0;
        XQConvertDataStorage::Instance()->Init();
        EXPECT_EQ(g_made.load(), 1);
        EXPECT_TRUE(Names().empty());
        XQConvertDataStorage::Destroy();
    }
}

TEST_F(ConvertStoreTest, NoInterpreterMeansNoLoad) {
    m_dir.Write(kCfgPath, "<cfg><cmd name=\"cfg-nepara\"/></cfg>");
    // TearDown still restores the earlier maker, because it was saved before this call.
    SetSlotCovertInterpreterMaker(nullptr);
    XQConvertDataStorage* store = XQConvertDataStorage::Instance();
    store->Init();
    store->Init();
    ASSERT_EQ(m_host.Debugs().size(), 1u);  // reported once; later calls do nothing
    EXPECT_NE(m_host.Debugs()[0].find("assertion failed for 'false'"), std::string::npos);
    EXPECT_TRUE(Names().empty());
    // The file exists and is well formed, so a count of zero comes from the lack of an interpreter
    // alone.
    EXPECT_EQ(g_interpreted.load(), 0);
}

}  // namespace
