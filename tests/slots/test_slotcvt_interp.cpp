// The interpreter of the slot conversion command file: the shapes it reads, what it passes
// over, and its bounds against hostile files.
#include <gtest/gtest.h>

#include <climits>
#include <list>
#include <string>
#include <vector>

#include "fixture_files.h"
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

// 'sign'[pos(sub),...]; a position without a sub shows its number only.
std::string Show(const SeparatorSignDesc& separator) {
    std::string out = "'" + separator.sign + "'[";
    bool first = true;
    for (const auto& position : separator.positions) {
        out += (first ? "" : ",") + std::to_string(position.pos);
        if (!position.sub.null()) out += "(" + Show(*position.sub) + ")";
        first = false;
    }
    return out + "]";
}

// name{neid:sep|slot:sep;...}
std::string Show(const XQScriptCfgCmdInfo& info) {
    std::string out = info.cfgCmdName + "{";
    bool first = true;
    for (const auto& pair : info.neSlotDescs) {
        out += (first ? "" : ";") + pair.neidDesc.name + ":" + Show(pair.neidDesc.separator) + "|" +
               pair.slotidDesc.name + ":" + Show(pair.slotidDesc.separator);
        first = false;
    }
    return out + "}";
}

class SlotCfgInterpreterTest : public xqtest::HostFixture {
protected:
    void TearDown() override {
        XQConvertDataStorage::Destroy();
        SDXMLInterpreterMgr::Instance()->RegisterInterpreter(kInterpreterName, nullptr);
    }
    std::vector<std::string> Load() {
        XQConvertDataStorage::Instance()->Init();
        std::list<XQScriptCfgCmdInfo> infos;
        XQConvertDataStorage::Instance()->GetSlotCmdInfo(infos);
        std::vector<std::string> shown;
        for (const auto& info : infos) shown.push_back(Show(info));
        return shown;
    }
    std::vector<std::string> LoadText(const std::string& body) {
        m_dir.Write(kCfgPath, "<cfg>\n" + body + "\n</cfg>\n");
        return Load();
    }
};

TEST_F(SlotCfgInterpreterTest, StoreRegistersTheInterpreterAndReadsTheFixture) {
    xqtest::CopyFixture(m_dir, "slotcvt_interp.xml", kCfgPath);
    std::vector<std::string> shown = Load();
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "cfg-a{ne:''[]|slot:'-'[2('&&'[]),0,0(''[]),-4(''[])]}",
                         "cfg-b{}",
                         "{:''[]|s:'.'[]}",
                     }));
    EXPECT_NE(
        dynamic_cast<slotcovertcfgfileinterpreter*>(SDXMLInterpreterMgr::Instance()->GetInterpreter(kInterpreterName)),
        nullptr);
}

TEST_F(SlotCfgInterpreterTest, SeparatorTextsStandInForTheAmpersand) {
    const struct {
        const char* sign;
        const char* expected;
    } cases[] = {{"+", "&"}, {"++", "&&"}, {"+++", "+++"}, {"&amp;", "&"}, {"-", "-"}, {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sign);
        std::vector<std::string> shown = LoadText(
            "<cfg_cmd_desc cfg_cmd_name=\"c\"><neid_slotid_desc><slotid_desc slotid_name=\"s\">"
            "<separator_sign_desc separator_sign=\"" +
            std::string(c.sign) + "\"/></slotid_desc></neid_slotid_desc></cfg_cmd_desc>");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], "c{:''[]|s:'" + std::string(c.expected) + "'[]}");
        XQConvertDataStorage::Destroy();
        SDXMLInterpreterMgr::Instance()->RegisterInterpreter(kInterpreterName, nullptr);
    }
}

TEST(SlotCfgPositions, NumbersReadFromTheStartOfTheText) {
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"3", 3},
        {" +2x", 2},
        {"\t7", 7},
        {"-1", -1},
        {"0x10", 0},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-99999999999999999999999", INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadSlotCfgPos(c.text), c.expected);
    }
}

// A slot element whose piece is cut `levels` times below the parameter's separator.
std::string Nested(int levels) {
    std::string open, close;
    for (int i = 0; i <= levels; ++i) {
        open += "<separator_sign_desc separator_sign=\"-\">";
        if (i < levels) {
            open += "<separator_pos_desc separator_pos=\"1\">";
            close = "</separator_pos_desc></separator_sign_desc>" + close;
        } else {
            close = "</separator_sign_desc>" + close;
        }
    }
    return "<cfg_cmd_desc cfg_cmd_name=\"deep\"><neid_slotid_desc><slotid_desc slotid_name=\"s\">" + open + close +
           "</slotid_desc></neid_slotid_desc></cfg_cmd_desc>\n<cfg_cmd_desc cfg_cmd_name=\"next\"/>";
}

TEST_F(SlotCfgInterpreterTest, DescriptionsBreakingABoundAreLeftOutWhole) {
    const std::string name256(kMaxSlotCfgNameLength, 'n'), name257(kMaxSlotCfgNameLength + 1, 'n');
    const std::string sign16(kMaxSlotCfgSignLength, '-'), sign17(kMaxSlotCfgSignLength + 1, '-');
    auto pairWith = [](const std::string& neid, const std::string& sign) {
        return "<cfg_cmd_desc cfg_cmd_name=\"p\"><neid_slotid_desc><neid_desc neid_name=\"" + neid +
               "\"/><slotid_desc slotid_name=\"s\"><separator_sign_desc separator_sign=\"" + sign +
               "\"/></slotid_desc></neid_slotid_desc></cfg_cmd_desc>\n<cfg_cmd_desc cfg_cmd_name=\"next\"/>";
    };
    const struct {
        const char* name;
        std::string body;
        size_t descriptions;  // kept, "next" included
        const char* trace;    // expected when something was left out
    } cases[] = {
        {"cmd_name_at_limit", "<cfg_cmd_desc cfg_cmd_name=\"" + name256 + "\"/><cfg_cmd_desc cfg_cmd_name=\"next\"/>",
         2, nullptr},
        {"cmd_name_too_long", "<cfg_cmd_desc cfg_cmd_name=\"" + name257 + "\"/><cfg_cmd_desc cfg_cmd_name=\"next\"/>",
         1, "attribute cfg_cmd_name of <cfg_cmd_desc> is 257 bytes long"},
        {"para_name_at_limit", pairWith(name256, "-"), 2, nullptr},
        {"para_name_too_long", pairWith(name257, "-"), 1, "attribute neid_name of <neid_desc> is 257 bytes long"},
        {"sign_at_limit", pairWith("n", sign16), 2, nullptr},
        {"sign_too_long", pairWith("n", sign17), 1, "attribute separator_sign of <separator_sign_desc> is 17"},
        {"nesting_at_limit", Nested(kMaxSlotCfgSubDepth), 2, nullptr},
        {"nesting_too_deep", Nested(kMaxSlotCfgSubDepth + 1), 1, "pieces cut more than 8 times"},
        {"nesting_far_too_deep", Nested(100), 1, "pieces cut more than 8 times"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t before = m_host.Traces().size();
        std::vector<std::string> shown = LoadText(c.body);
        EXPECT_EQ(shown.size(), c.descriptions);
        if (!shown.empty()) { EXPECT_EQ(shown.back(), "next{}"); }
        bool left = false, bound = false;
        std::vector<std::string> traces = m_host.Traces();
        for (size_t i = before; i < traces.size(); ++i) {
            if (traces[i].find("left out") != std::string::npos) left = true;
            if (c.trace && traces[i].find(c.trace) != std::string::npos) bound = true;
        }
        EXPECT_EQ(left, c.trace != nullptr);
        EXPECT_EQ(bound, c.trace != nullptr);
        XQConvertDataStorage::Destroy();
        SDXMLInterpreterMgr::Instance()->RegisterInterpreter(kInterpreterName, nullptr);
    }
}

TEST_F(SlotCfgInterpreterTest, NestingAtTheLimitKeepsEveryLevel) {
    std::vector<std::string> shown = LoadText(Nested(2));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "deep{:''[]|s:'-'[1('-'[1('-'[])])]}");
}

TEST_F(SlotCfgInterpreterTest, DocumentsTooDeepForTheHostLoadNothing) {
    std::string body;
    for (int i = 0; i < 300; ++i) body += "<x>";
    for (int i = 0; i < 300; ++i) body += "</x>";
    std::vector<std::string> shown = LoadText("<cfg_cmd_desc cfg_cmd_name=\"a\"/>" + body);
    EXPECT_TRUE(shown.empty());
}

}  // namespace
