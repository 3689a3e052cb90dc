// Parameter reading and writing through the enumeration table, and the configured encoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enum_fixture.h"
#include "fixture_files.h"
#include "recording_host.h"
#include "scriptutil/mmlcmd.h"
#include "scriptutil/scriptenumcfg.h"
#include "scriptutil/scriptservices.h"
#include "scriptutil/xqscriptenummgr.h"
#include "temp_dir.h"
#include "xqplatform/xqhost.h"

using namespace NSXQ_script;

namespace {

const unsigned long kBoard = 65538;  // cfg-board in the fixture table

class EnumParams : public xqtest::EnumTableFixture {
protected:
    void InstallTable() { Install("enum_small.xml"); }
};
TEST_F(EnumParams, ReadersTakeTheEnumeratedCodeFirst) {
    InstallTable();
    XQScriptEnumMgr::Loader enums;
    ASSERT_EQ(enums.Result(), 0);
    TScriptCmd cmd(kBoard);
    ASSERT_TRUE(cmd.AddPara("admstate", "lock", false, false));
    ASSERT_TRUE(cmd.AddPara("plain", "7", false, false));
    ASSERT_TRUE(cmd.AddPara("list", "x", false, false));
    cmd.m_paraList.back().paraValues = {XQValue(std::string("unlock"), false), XQValue(4L)};
    int v = 0;
    ASSERT_TRUE(cmd.GetPara("admstate", v));
    EXPECT_EQ(v, 1);
    ASSERT_TRUE(cmd.GetPara("plain", v));  // no enumerated text: the number itself
    EXPECT_EQ(v, 7);
    std::vector<int> list;
    ASSERT_TRUE(cmd.GetPara("list", list, 0));  // "unlock" belongs to admstate, not to list
    EXPECT_EQ(list, (std::vector<int>{4}));
    RWCString name;
    ASSERT_TRUE(cmd.GetPara(0u, name, v));  // by position the name found is the lookup name
    EXPECT_EQ(v, 1);

    TScriptCmd other(kBoard + 100);
    other.AddPara("admstate", "lock", false, false);
    EXPECT_FALSE(other.GetPara("admstate", v));  // another command's table has no such text
}

// The readers' view of the table follows every load and the last release, on this thread
// and without a table in between.
TEST_F(EnumParams, ReadersFollowTheTableThroughLoadAndRelease) {
    InstallTable();
    TScriptCmd cmd(kBoard);
    cmd.m_paraList.emplace_back();
    cmd.m_paraList.back().paraName = XQValue(std::string("admstate"), false);
    cmd.m_paraList.back().paraValues = {XQValue(std::string("lock"), false)};
    int v = 0;
    EXPECT_FALSE(cmd.GetPara("admstate", v));  // no table yet: "lock" is no number
    {
        XQScriptEnumMgr::Loader enums;
        ASSERT_EQ(enums.Result(), 0);
        ASSERT_TRUE(cmd.GetPara("admstate", v));
        EXPECT_EQ(v, 1);
    }
    EXPECT_FALSE(cmd.GetPara("admstate", v));
    XQScriptEnumMgr::Loader again;
    ASSERT_EQ(again.Result(), 0);
    v = 0;
    ASSERT_TRUE(cmd.GetPara("admstate", v));
    EXPECT_EQ(v, 1);
}

TEST_F(EnumParams, WritersUseTheEnumeratedText) {
    InstallTable();
    XQScriptEnumMgr::Loader enums;
    ASSERT_EQ(enums.Result(), 0);
    TScriptCmd cmd(kBoard);
    ASSERT_TRUE(cmd.AddPara("admstate", 1));
    ASSERT_TRUE(cmd.AddPara("admstate", std::vector<int>{0, 1, 9}));
    ASSERT_TRUE(cmd.AddPara("other", 1));
    EXPECT_EQ(cmd.GetParaList()[0].paraValues[0].asString().std(), "lock");
    EXPECT_EQ(cmd.GetParaList()[1].paraValues[0].asString().std(), "unlock&lock&9");
    EXPECT_EQ(cmd.GetParaList()[2].paraValues[0].asString().std(), "1");
}

TEST_F(EnumParams, WithoutATableNumbersStayNumbers) {
    TScriptCmd cmd(kBoard);
    ASSERT_TRUE(cmd.AddPara("admstate", 1));
    EXPECT_EQ(cmd.GetParaList()[0].paraValues[0].asString().std(), "1");
    int v = 0;
    ASSERT_TRUE(cmd.GetPara("admstate", v));
    EXPECT_EQ(v, 1);
}

struct EncodingCase {
    const char* name;
    const char* configured;  // null: not configured
    const char* expected;
};

TEST_F(EnumParams, ConfiguredScriptEncoding) {
    const EncodingCase cases[] = {
        {"gbk", "0", "GBK"},
        {"utf8", "1", "UTF-8"},
        {"latin1", "2", "ISO8859-1"},
        {"other_number", "7", "UTF-8"},
        {"absent_reads_as_zero", nullptr, "GBK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XQScriptEnumMgr::Destroy();
        xqtest::RecordingHost host;
        host.SetRoot(m_dir.Path());
        NSXQ_util::XQScopedHost scope(&host);
        InstallTable();
        if (c.configured) host.SetUserConfig("TRANS", "encoding", c.configured);
        XQScriptEnumMgr::Loader enums;
        ASSERT_EQ(enums.Result(), 0);
        EXPECT_STREQ(GetCfgEncoding(), c.expected);
    }
}

TEST_F(EnumParams, EncodingWithoutATableIsUtf8) { EXPECT_STREQ(GetCfgEncoding(), "UTF-8"); }

}  // namespace
