/*
 * Checks which function IDs GetAllSupportFuncID collects for an operation code from
 * script_funcid.xml in the script configuration directory. Each test first puts a file there, a
 * small fixture, inline XML or the shipped catalogue, and then calls the function, whose result
 * follows the file present at that moment.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture_files.h"
#include "host_fixture.h"
#include "recording_host.h"
#include "scriptutil/scriptfuncid.h"
#include "temp_dir.h"
#include "xqplatform/xqhost.h"

using namespace NSXQ_script;

namespace {

class FuncIdTest : public xqtest::HostFixture {
protected:
    void Write(const std::string& content) {
        m_dir.Write(std::string(xqtest::kScriptConfDir) + "script_funcid.xml", content);
    }
};

TEST_F(FuncIdTest, ListsPerOperation) {
    xqtest::CopyFixture(m_dir, "funcid_small.xml", std::string(xqtest::kScriptConfDir) + "script_funcid.xml");
    struct Case {
        unsigned long operation;
        std::vector<unsigned long> expected;
    };
    const Case cases[] = {
        {0x203147, {100, 1, 2, 3, 4}},  // after what the vector held; "scriptoperation" is not read
        {0x20314B, {100, 1, 2, 3, 4}},
        {0x20314D, {100, 7}},
        {0x203148, {100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        // Starts with one entry to show that the IDs are appended and the vector is not cleared.
        std::vector<unsigned long> ids{100};
        EXPECT_TRUE(GetAllSupportFuncID(ids, c.operation));
        EXPECT_EQ(ids, c.expected);
    }
}

TEST_F(FuncIdTest, BadListsAndFiles) {
    // The XML parser's messages of each call.
    auto quietly = [this](std::vector<unsigned long>& into, unsigned long operation, std::string& out) {
        const bool ok = GetAllSupportFuncID(into, operation);
        out = m_host.TakeMessages();
        return ok;
    };
    std::vector<unsigned long> ids;
    std::string out;
    // A missing file counts as success and simply adds no IDs.
    EXPECT_TRUE(quietly(ids, 0x203147, out));  // missing file
    EXPECT_TRUE(ids.empty());

    Write("<r><ScriptOperation funcid=\"1,x\"/></r>");
    // "x" is no number, so the whole list is rejected. The vector is not cleared before the next
    // call, whose result {5} proves that the leading 1 was not added either.
    EXPECT_FALSE(quietly(ids, 0x203147, out));
    EXPECT_TRUE(m_host.Traced("parser file script_funcid.xml err!"));
    Write("<r><ScriptOperation funcid=\"1,x\"/><ScriptOperation funcid=\"5\"/></r>");
    EXPECT_TRUE(quietly(ids, 0x203147, out));  // the last matching element decides
    EXPECT_EQ(ids, (std::vector<unsigned long>{5}));

    ids.clear();
    Write("<r><UpgradeOperation funcid=\"-1\"/><UpgradeOperation funcid=\"2\">");  // cut off
    // Elements read before the break still count and the call succeeds; -1 wraps round to
    // 0xFFFFFFFF. Only the parser's message tells of the damage.
    EXPECT_TRUE(quietly(ids, 0x20314D, out));
    EXPECT_EQ(ids, (std::vector<unsigned long>{0xFFFFFFFFUL, 2}));
    EXPECT_NE(out.find("Parse error in file"), std::string::npos) << out;
}

TEST_F(FuncIdTest, ShippedCatalogue) {
    // Ties the test to the real file: changing the IDs of 0x20314D there means changing the
    // expected list as well.
    xqtest::CopyShipped(m_dir, std::string(xqtest::kScriptConfDir) + "script_funcid.xml");
    std::vector<unsigned long> ids;
    EXPECT_TRUE(GetAllSupportFuncID(ids, 0x20314D));
    EXPECT_EQ(ids, (std::vector<unsigned long>{1, 6}));
}

}  // namespace
