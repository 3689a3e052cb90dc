/*
 * Runs small XML documents through an event parser built on expat and checks which events arrive,
 * what the return value is and which messages reach the host. EventLog is both the template
 * argument and the subclass of the parser base, so its handlers are found by name and append to
 * one list of strings. A test first calls Create, which triggers OnPostCreate and so switches the
 * handlers on, then parses text or a file written to the fixture's temporary directory. Messages
 * are read back from the recording host, so a test can tell a silent failure from a reported one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_fixture.h"
#include "recording_host.h"
#include "scriptutil/expatimpl.h"
#include "temp_dir.h"
#include "xqplatform/xqhost.h"

namespace {

// Records every element event as "+name" / "-name", and XML declarations.
class EventLog : public NSXQ_util::CExpatImpl<EventLog> {
public:
    // Runs once per successful Create, and a new expat handle starts without handlers, so they are
    // enabled here and not in a constructor.
    void OnPostCreate() {
        EnableElementHandler(true);
        EnableXmlDeclHandler(true);
        ++m_iPostCreates;
    }
    // The event is logged before the abort, so the refused element is still the last entry in the
    // list.
    void OnStartElement(const XML_Char* name, const XML_Char**) {
        m_events.push_back(std::string("+") + name);
        if (!m_strAbortAt.empty() && m_strAbortAt == name) Abort("refused " + m_strAbortAt);
    }
    void OnEndElement(const XML_Char* name) { m_events.push_back(std::string("-") + name); }
    void OnXmlDecl(const XML_Char* version, const XML_Char*, bool standalone) {
        m_events.push_back(std::string("decl ") + version + (standalone ? " standalone" : ""));
    }

    // Nothing clears this list, so a second document parsed by the same object appends to it.
    std::vector<std::string> m_events;
    // Exact element name that makes the start handler abort; empty means no abort.
    std::string m_strAbortAt;
    int m_iPostCreates = 0;
};

class ExpatImplTest : public xqtest::HostFixture {
protected:
    EventLog m_parser;

    // Parses `path`; `out` gets the messages the parse sent to the host.
    bool ParseCaptured(const std::string& path, std::string& out) {
        bool ok = m_parser.ParseFile(path.c_str());
        // Taking the messages also empties the host's list, so a later capture starts fresh.
        out = m_host.TakeMessages();
        return ok;
    }
};

TEST_F(ExpatImplTest, ParsesAWholeFileAndSeesEveryEvent) {
    std::string path = m_dir.Write("a.xml", "<?xml version=\"1.0\" standalone=\"yes\"?>\n<r><a/><b></b></r>\n");
    ASSERT_TRUE(m_parser.Create());
    EXPECT_EQ(m_parser.m_iPostCreates, 1);
    std::string out;
    EXPECT_TRUE(ParseCaptured(path, out));
    EXPECT_EQ(out, "");
    EXPECT_EQ(m_parser.m_events, (std::vector<std::string>{"decl 1.0 standalone", "+r", "+a", "-a", "+b", "-b", "-r"}));
}

// A file that can't be opened is told apart from a bad document only by the missing message: both
// return false.
TEST_F(ExpatImplTest, MissingFileFailsSilently) {
    ASSERT_TRUE(m_parser.Create());
    std::string out;
    EXPECT_FALSE(ParseCaptured(m_dir.Path() + "none.xml", out));
    EXPECT_EQ(out, "");
}

TEST_F(ExpatImplTest, SyntaxErrorNamesFileAndLine) {
    std::string path = m_dir.Write("bad.xml", "<r>\n<a/>\n<b></c>\n</r>\n");
    ASSERT_TRUE(m_parser.Create());
    std::string out;
    EXPECT_FALSE(ParseCaptured(path, out));
    EXPECT_EQ(out, "Parse error in file " + path + ", at line 3:\nmismatched tag\n");
    // Expat finds the mismatch before it reports an end tag, so neither "-b" nor "-c" appears.
    EXPECT_EQ(m_parser.m_events, (std::vector<std::string>{"+r", "+a", "-a", "+b"}));
}

// Whatever the file's size, a document that stops inside an element is an error: expat is
// told where the input ends.
TEST_F(ExpatImplTest, TruncatedFilesFail) {
    std::string body = "<r>";
    for (int i = 0; i < 200; ++i) body += "<a x=\"1\"/>";
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"short", "<r><a>"},
        {"several_chunks", body},
        {"whole_chunk", std::string(256 - 3, ' ') + "<r>"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventLog parser;
        ASSERT_TRUE(parser.Create());
        std::string path = m_dir.Write(std::string(c.name) + ".xml", c.content);
        const bool ok = parser.ParseFile(path.c_str());
        std::string out = m_host.TakeMessages();
        EXPECT_FALSE(ok);
        // Only the start of the message is compared, as the error text after it may differ between
        // the cases.
        EXPECT_EQ(out.rfind("Parse error in file " + path + ", at line 1:\n", 0), 0u) << out;
    }
}

TEST_F(ExpatImplTest, FileOfWholeChunksParses) {
    // 3 + 505 + 4 = 512 bytes, so the input ends exactly on a 256-byte boundary. The spaces leave
    // no trace because EventLog enables no handler for character data.
    std::string content = "<r>" + std::string(512 - 7, ' ') + "</r>";
    ASSERT_EQ(content.size(), 512u);
    ASSERT_TRUE(m_parser.Create());
    std::string out;
    EXPECT_TRUE(ParseCaptured(m_dir.Write("a.xml", content), out));
    EXPECT_EQ(m_parser.m_events, (std::vector<std::string>{"+r", "-r"}));
}

TEST_F(ExpatImplTest, HostileDocumentsFailOrStayDefined) {
    // Each entity refers ten times to the one before: a is 10 characters, b 100, and h 10^8. The
    // ten references in the body would expand to 10^9 characters from a tiny file, so the parse
    // has to be refused.
    std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
    const char* prev = "a";
    const char* names[] = {"b", "c", "d", "e", "f", "g", "h"};
    for (const char* n : names) {
        bomb += std::string("<!ENTITY ") + n + " \"";
        for (int i = 0; i < 10; ++i) bomb += std::string("&") + prev + ";";
        bomb += "\">";
        prev = n;
    }
    bomb += "]><r>&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;</r>";
    EventLog parser;
    ASSERT_TRUE(parser.Create());
    const std::string bombPath = m_dir.Write("bomb.xml", bomb);
    const bool ok = parser.ParseFile(bombPath.c_str());
    EXPECT_NE(m_host.TakeMessages().find("Parse error in file"), std::string::npos);
    EXPECT_FALSE(ok);

    // Deep nesting is no danger to an event parser: it parses and every event is seen.
    std::string deep;
    for (int i = 0; i < 20000; ++i) deep += "<a>";
    for (int i = 0; i < 20000; ++i) deep += "</a>";
    EventLog deepParser;
    ASSERT_TRUE(deepParser.Create());
    EXPECT_TRUE(deepParser.ParseFile(m_dir.Write("deep.xml", deep).c_str()));
    EXPECT_EQ(deepParser.m_events.size(), 40000u);
}

TEST_F(ExpatImplTest, AbortFromAHandlerPrintsItsMessage) {
    std::string path = m_dir.Write("a.xml", "<r>\n<ok/>\n<stop><after/></stop></r>");
    ASSERT_TRUE(m_parser.Create());
    m_parser.m_strAbortAt = "stop";
    std::string out;
    EXPECT_FALSE(ParseCaptured(path, out));
    EXPECT_EQ(out, "Parse error in file " + path + ", at line 3:\nrefused stop\n");
    // "after" and the end of "stop" are missing: no handler ran once the abort was requested.
    EXPECT_EQ(m_parser.m_events, (std::vector<std::string>{"+r", "+ok", "-ok", "+stop"}));
}

TEST_F(ExpatImplTest, ParseTextAndEmptyCreateArguments) {
    ASSERT_TRUE(m_parser.Create("", ""));  // empty texts count as null
    EXPECT_TRUE(m_parser.Parse("<r><a/></r>", -1, true));
    EXPECT_EQ(m_parser.m_events, (std::vector<std::string>{"+r", "+a", "-a", "-r"}));
    EXPECT_EQ(m_parser.GetErrorCode(), XML_ERROR_NONE);

    ASSERT_TRUE(m_parser.Create(nullptr, nullptr));  // a new handle, the old one freed
    EXPECT_EQ(m_parser.m_iPostCreates, 2);
    EXPECT_FALSE(m_parser.Parse("<r></x>", -1, true));
    EXPECT_EQ(m_parser.GetErrorCode(), XML_ERROR_TAG_MISMATCH);
    EXPECT_STREQ(m_parser.GetErrorString(), "mismatched tag");
    EXPECT_EQ(m_parser.GetCurrentLineNumber(), 1u);
    m_parser.PrintParseError("something");
    // Exactly one message shows that the failed Parse above sent none itself. For text parsed from
    // memory the line names no file.
    EXPECT_EQ(m_host.Messages(), std::vector<std::string>{"Parse error:\nsomething\n"});
}

TEST_F(ExpatImplTest, WithoutHandleEverythingFails) {
    EXPECT_FALSE(m_parser.Parse("<r/>"));
    // The file exists, so the failure comes from the missing Create and not from opening it.
    EXPECT_FALSE(m_parser.ParseFile(m_dir.Write("a.xml", "<r/>").c_str()));
    EXPECT_EQ(m_parser.GetBuffer(16), nullptr);
    EXPECT_EQ(m_parser.GetErrorCode(), XML_ERROR_NONE);
    m_parser.EnableElementHandler(true);  // harmless
}

// Uses static functions only, so it needs neither fixture nor handle. The numbers are compared
// with the library loaded at run time, not with the header's macros, and a null output pointer is
// accepted.
TEST(ExpatVersion, ReportsTheLinkedLibrary) {
    int major = -1, minor = -1;
    NSXQ_util::CExpatImpl<EventLog>::GetExpatVersion(&major, &minor, nullptr);
    XML_Expat_Version v = XML_ExpatVersionInfo();
    EXPECT_EQ(major, v.major);
    EXPECT_EQ(minor, v.minor);
    EXPECT_EQ(std::string(NSXQ_util::CExpatImpl<EventLog>::GetExpatVersion()).rfind("expat_", 0), 0u);
    EXPECT_STREQ(NSXQ_util::CExpatImpl<EventLog>::GetErrorString(XML_ERROR_SYNTAX), "syntax error");
}

}  // namespace
