/*
 * Reads fixture, hand-written and shipped XML through DataMapXMLInit and checks which keys and
 * board pairs land in the XQDataMap. A test first puts a datamap.xml into the temporary
 * configuration directory, or leaves it out on purpose, then calls the reader and inspects the map
 * and the messages the recording host collected.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture_files.h"
#include "host_fixture.h"
#include "recording_host.h"
#include "scriptutil/datamap.h"
#include "temp_dir.h"
#include "xqplatform/xqhost.h"

using namespace NSXQ_script;

namespace {

class DataMapTest : public xqtest::HostFixture {
protected:
    std::string Install(const char* fixture) {
        return xqtest::CopyFixture(m_dir, fixture, std::string(xqtest::kScriptConfDir) + "datamap.xml");
    }
};

struct Entry {
    std::string name;
    int num;
    std::vector<std::pair<std::string, std::string>> boards;
};

// Keeps the map's iteration order, so one comparison covers keys, boards and the order of equal
// keys.
std::vector<Entry> Flatten(const XQDataMap& map) {
    std::vector<Entry> out;
    for (const auto& e : map) {
        Entry entry{e.first.name, e.first.num, {}};
        for (const XQBDNAME& b : e.second) entry.boards.emplace_back(b.v1name, b.v2name);
        out.push_back(entry);
    }
    return out;
}

// Found by argument-dependent lookup when EXPECT_EQ compares two vectors of Entry, so it must stay
// in Entry's namespace.
bool operator==(const Entry& a, const Entry& b) { return a.name == b.name && a.num == b.num && a.boards == b.boards; }

TEST_F(DataMapTest, ReadsTheFileInKeyOrder) {
    Install("datamap_small.xml");
    XQDataMap map;
    ASSERT_TRUE(DataMapXMLInit(&map));
    const std::vector<Entry> expected = {
        {"", 4, {}},  // outside any Cmd
        {"cfg-board", -3, {}},
        {"cfg-board", 1, {{"ctrl", "ctrl2"}, {"line", ""}}},
        {"cfg-board", 1, {{"fan", "fan2"}}},  // same key again, in file order
        {"cfg-port", 2, {{"line", "linex"}}},
    };
    EXPECT_EQ(Flatten(map), expected);
    ASSERT_TRUE(DataMapXMLInit(&map));  // not emptied first
    // Equal keys are kept side by side: five entries from each read, 5 + 5 = 10.
    EXPECT_EQ(map.size(), 10u);
}

TEST_F(DataMapTest, MissingBrokenAndHostileFiles) {
    XQDataMap map;
    // An absent file counts as success, with an empty map and no message.
    bool ok = DataMapXMLInit(&map);
    EXPECT_EQ(m_host.TakeMessages(), "");
    EXPECT_TRUE(ok);
    EXPECT_TRUE(map.empty());

    // The 5000-byte v1name exceeds the 4096-byte limit while num 2 is still open, after num 1 has
    // been closed.
    m_dir.Write(std::string(xqtest::kScriptConfDir) + "datamap.xml",
                "<r><Cmd name=\"c\"><Devicetype num=\"1\"><Board v1name=\"a\" v2name=\"b\"/></Devicetype>"
                "<Devicetype num=\"2\"><Board v1name=\"" +
                    std::string(5000, 'x') + "\"/></Devicetype></Cmd></r>");
    ok = DataMapXMLInit(&map);
    std::string out = m_host.TakeMessages();
    // The error shows in the message, not in the result.
    EXPECT_TRUE(ok);
    EXPECT_NE(out.find("attribute \"v1name\" of element \"Board\" is longer than 4096 bytes"), std::string::npos)
        << out;
    ASSERT_EQ(map.size(), 1u);  // what was complete before the error stays
    EXPECT_EQ(map.begin()->first.num, 1);

    EXPECT_FALSE(DataMapXMLInit(nullptr));
}

TEST_F(DataMapTest, ShippedFileReads) {
    xqtest::CopyShipped(m_dir, std::string(xqtest::kScriptConfDir) + "datamap.xml");
    XQDataMap map;
    const bool ok = DataMapXMLInit(&map);
    EXPECT_EQ(m_host.TakeMessages(), "");
    ASSERT_TRUE(ok);
    auto it = map.find(XQDataMapKey{"cfg-board", 2});
    // ASSERT rather than EXPECT, because the lines below dereference the iterator.
    ASSERT_NE(it, map.end());
    ASSERT_FALSE(it->second.empty());
    EXPECT_EQ(it->second[0].v1name, "ctrl");
    EXPECT_EQ(it->second[0].v2name, "ctrlx");
}

}  // namespace
