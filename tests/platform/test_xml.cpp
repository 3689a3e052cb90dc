/*
 * Runs the XML loading code on small documents written into the fixture's temporary directory.
 * ParseXMLDocument is tried first, on a good document and on broken ones, judged by its result,
 * the caller's node and the text the recording host traced. Then LoadStaticData takes the same
 * path one step further: it parses a file, hands the root to a registered interpreter and swaps a
 * registered manager. The helpers for that report through counters in the test, and they stay
 * registered after it, so they are static or on the heap. Lookups in expat-style attribute arrays
 * close the file.
 */
#include <gtest/gtest.h>

#include <string>

#include "host_fixture.h"
#include "recording_host.h"
#include "temp_dir.h"
#include "xqplatform/hostapi.h"
#include "xqplatform/xqhost.h"

using namespace NSXQ_util;

namespace {

class XmlTest : public xqtest::HostFixture {};

TEST_F(XmlTest, BuildsTheTreeInDocumentOrder) {
    std::string path =
        m_dir.Write("a.xml",
                    "<?xml version=\"1.0\"?>\n<Root v=\"1\"><Cmd cmdid=\"65537\"><Para name=\"x\"/></Cmd>"
                    "<Other>text</Other></Root>");
    XMLNode root;
    ASSERT_EQ(ParseXMLDocument(path, root), 0);
    EXPECT_EQ(root.name, "Root");
    ASSERT_NE(root.Attribute("v"), nullptr);
    EXPECT_EQ(*root.Attribute("v"), "1");
    EXPECT_EQ(root.Attribute("w"), nullptr);
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0]->name, "Cmd");
    EXPECT_EQ(root.children[0]->children[0]->name, "Para");
    EXPECT_EQ(root.children[1]->text, "text");
}

struct BadCase {
    const char* name;
    std::string content;
    const char* traced;
};

TEST_F(XmlTest, BrokenDocumentsFailWithPosition) {
    std::string deep;
    // Well-formed XML with 300 open elements, so the nesting depth alone can be the reason for the
    // refusal.
    for (int i = 0; i < 300; ++i) deep += "<a>";
    for (int i = 0; i < 300; ++i) deep += "</a>";
    // In the entity case a is ten characters and each later entity repeats the one before ten
    // times, so h would expand to 10^8 characters and the ten uses of h to 10^9. The mismatched
    // tag sits after a line feed, hence position 2.
    const BadCase cases[] = {
        {"cut_inside_element", "<Root><Cmd cmdid=\"1\">", "a.xml:1:"},
        {"mismatched_tag", "<Root>\n<Cmd></Para></Root>", "a.xml:2:"},
        {"empty_file", "", "a.xml:"},
        {"too_deep", deep, "nest deeper"},
        {"entity_bomb",
         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">"
         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
         "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
         "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
         "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]><r>&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;</r>",
         "a.xml:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = m_dir.Write("a.xml", c.content);
        XMLNode root;
        // A failed parse must not leave a half-built tree in the caller's node; this name would be
        // lost if it did.
        root.name = "untouched";
        EXPECT_EQ(ParseXMLDocument(path, root), -1);
        EXPECT_EQ(root.name, "untouched");
        EXPECT_TRUE(m_host.Traced(c.traced));
    }
}

TEST_F(XmlTest, MissingFileFails) {
    XMLNode root;
    EXPECT_EQ(ParseXMLDocument(m_dir.Path() + "none.xml", root), -1);
    EXPECT_TRUE(m_host.Traced("cannot open XML file"));
}

class CountingInterpreter : public SDXMLInterpreter {
public:
    explicit CountingInterpreter(int* calls, bool* onLoadThread) : m_pCalls(calls), m_pOnLoad(onLoadThread) {}
    int Interpret(const XMLNode& root) override {
        ++*m_pCalls;
        *m_pOnLoad = IsLoadDataThID();
        // The root name selects success or failure, so the same interpreter serves both loads.
        return root.name == "Good" ? 0 : -1;
    }

private:
    int* m_pCalls;
    bool* m_pOnLoad;
};

class CountingMgr : public SDMgr {
public:
    int SwapInst() override { return ++m_iSwaps, 0; }
    int m_iSwaps = 0;
};

TEST_F(XmlTest, LoadsRunInterpretersThenSwapManagers) {
    // The interpreter keeps these addresses and is not unregistered here, so locals on the stack
    // would dangle.
    static int calls = 0;
    static bool onLoad = false;
    SDXMLInterpreterMgr::Instance()->RegisterInterpreter("test_counting_interpreter",
                                                         new CountingInterpreter(&calls, &onLoad));
    static CountingMgr mgr;
    InsertSDMgr("test_counting_mgr", &mgr);
    EXPECT_EQ(GetSDMgr("test_counting_mgr"), &mgr);
    std::string good = m_dir.Write("good.xml", "<Good/>");
    std::string bad = m_dir.Write("bad.xml", "<Bad/>");
    calls = 0;
    mgr.m_iSwaps = 0;
    EXPECT_EQ(LoadStaticData({{"test_counting_interpreter", good}}), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(onLoad);
    // The mark that the interpreter saw during the load must not remain on the calling thread.
    EXPECT_FALSE(IsLoadDataThID());
    EXPECT_EQ(mgr.m_iSwaps, 1);
    EXPECT_EQ(LoadStaticData({{"test_counting_interpreter", bad}}), -1);
    // The count goes from 1 to 2 although the load returned -1: a refused document does not keep
    // managers from being swapped.
    EXPECT_EQ(mgr.m_iSwaps, 2);
    EXPECT_EQ(SDXMLInterpreterMgr::Instance()->ParseXMLFile(good, "no_such_interpreter"), -1);
}

TEST(XmlAttrs, ExpatAttributeArrays) {
    // Names and values alternate and a null pointer ends the array, the form in which expat passes
    // attributes.
    const char* attrs[] = {"name", "slot", "num", "12", nullptr};
    EXPECT_STREQ(xmlGetAttrValueStr(attrs, "name"), "slot");
    EXPECT_EQ(xmlGetAttrValueStr(attrs, "none"), nullptr);
    EXPECT_EQ(xmlGetAttrValueInt(attrs, "num"), 12);
    // A missing number reads as 0, so a caller who must tell it from a real 0 has to ask for the
    // string.
    EXPECT_EQ(xmlGetAttrValueInt(attrs, "none"), 0);
    EXPECT_EQ(xmlGetAttrValueStr(nullptr, "name"), nullptr);
}

}  // namespace
