// What the writer writes reads back: texts holding the board-info marker, which ends the
// reading wherever it stands, and texts the file's encoding cannot hold.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "script_writing.h"
#include "fileimpl_access.h"
#include "scriptutil/cmdnameconvert.h"
#include "scriptutil/scriptfile.h"
#include "scriptutil/tscriptfileimpl.h"
#include "temp_dir.h"
#include "xqplatform/xqtask.h"

using namespace NSXQ_script;

namespace {

// A management-system version whose scripts use the current escaping scheme (3.8.0.0), and
// the fixture's own one (2.1.3.2, the old scheme).
const char kCurrentSchemeVer[] = "VER = LUMEN NM  V300R008C00B000\n";
constexpr long kWriteError = 0x42008134;
constexpr unsigned long kCode = 0x7E0301;  // "cmd-rb": the reader makes names small

class WriteReadBack : public xqtest::ScriptWriteFixture {
protected:
    void SetUp() override {
        ScriptWriteFixture::SetUp();
        CmdNameConvert::AddCmdNameIDMap("cmd-rb", kCode);
    }
    void TearDown() override {
        CmdNameConvert::RemoveCmdNameIDMap(kCode);
        ScriptWriteFixture::TearDown();
    }

    // The texts of parameter "v" of every command of the file, restored, read inside a task
    // (the task carries the file's script version to the restore step).
    std::vector<std::string> ReadBack(const std::string& name) {
        NSXQ_util::XQTaskScope task;
        std::vector<std::string> texts;
        TScriptFileImpl file;
        const bool opened = file.OpenForRead(8, m_dir.Path().c_str(), name.c_str());
        file.GoToFirstCommand();
        TScriptCmd cmd;
        size_t missing = 0;
        while (file.GetOneCommand(cmd)) {
            RWCString text;
            if (!cmd.GetPara("v", text)) ++missing;
            texts.push_back(text.std());
        }
        EXPECT_TRUE(opened);
        EXPECT_EQ(missing, 0u) << "commands without a readable \"v\"";
        return texts;
    }

    TScriptCmd Command(const std::string& value) {
        TScriptCmd cmd(kCode);
        EXPECT_TRUE(cmd.AddPara("v", value.c_str(), true, true));
        return cmd;
    }
};

struct MarkerCase {
    const char* name;
    std::string text;
};

const MarkerCase kMarkerCases[] = {
    {"marker alone", "/*NeBoardInfo"},
    {"inside a text", "slot /*NeBoardInf 3"},
    {"twice", "/*NeBoardInf/*NeBoardInf"},
    {"after a slash", "//*NeBoardInfo"},
    {"after a backslash and a quote", "\\\"/*NeBoardInfo\\"},
};

TEST_F(WriteReadBack, MarkerInAValueReadsBackUnderTheCurrentScheme) {
    m_dir.Write("conf/orb.cfg", kCurrentSchemeVer);
    for (const MarkerCase& c : kMarkerCases) {
        SCOPED_TRACE(c.name);
        {
            TScriptFileImpl file(1);
            ASSERT_TRUE(file.OpenForWrite(1, m_dir.Path().c_str(), "marker.txt", 1, true));
            TScriptCmd first = Command(c.text);
            TScriptCmd second = Command("after");
            EXPECT_TRUE(file.WriteCommand(first));
            EXPECT_TRUE(file.WriteCommand(second));
        }
        EXPECT_EQ(xqtest::TempDir::Read(m_dir.Path() + "marker.txt").find("/*NeBoardInf"), std::string::npos);
        EXPECT_EQ(ReadBack("marker.txt"), (std::vector<std::string>{c.text, "after"}));
    }
}

TEST_F(WriteReadBack, MarkerInANameAndInAGroupReadsBack) {
    m_dir.Write("conf/orb.cfg", kCurrentSchemeVer);
    {
        TScriptFileImpl file(1);
        ASSERT_TRUE(file.OpenForWrite(1, m_dir.Path().c_str(), "marker.txt", 1, true));
        TScriptCmd cmd(kCode);
        ASSERT_TRUE(cmd.AddPara("v", "outer", true));
        TScriptCmdRef group = cmd.AddObjectPara("g");
        ASSERT_TRUE(group.AddPara("w", "in /*NeBoardInfo", true, true));
        cmd.m_paraList.push_back(xqtest::TextPara("\"n/*NeBoardInf\"", {"1"}));
        EXPECT_TRUE(file.WriteCommand(cmd));
        TScriptCmd second = Command("after");
        EXPECT_TRUE(file.WriteCommand(second));
    }
    EXPECT_EQ(ReadBack("marker.txt"), (std::vector<std::string>{"outer", "after"}));
    NSXQ_util::XQTaskScope task;
    TScriptFileImpl file;
    ASSERT_TRUE(file.OpenForRead(8, m_dir.Path().c_str(), "marker.txt"));
    file.GoToFirstCommand();
    TScriptCmd cmd;
    ASSERT_TRUE(file.GetOneCommand(cmd));
    TScriptCmd group;
    ASSERT_TRUE(cmd.GetObjectPara("g", group));
    RWCString text;
    ASSERT_TRUE(group.GetPara("w", text));
    EXPECT_EQ(text.std(), "in /*NeBoardInfo");
    RWCString name, value;
    ASSERT_TRUE(cmd.GetPara(2u, name, value));
    std::string restored;
    UnConvertSpecialCharInStr(restored, name.std());
    EXPECT_EQ(restored, "n/*NeBoardInf");  // a quoted name reads back as the string's text
}

// The old scheme keeps a backslash before any character but a quote: no form of the marker
// restores to it, so the command is refused whole and the next ones still read.
TEST_F(WriteReadBack, MarkerIsRefusedWhereTheSchemeHasNoForm) {
    for (const MarkerCase& c : kMarkerCases) {
        SCOPED_TRACE(c.name);
        XQScriptErrMgr::Destroy();
        {
            TScriptFileImpl file(1);
            ASSERT_TRUE(file.OpenForWrite(1, m_dir.Path().c_str(), "marker.txt", 1, true));
            TScriptCmd before = Command("before");
            TScriptCmd marked = Command(c.text);
            TScriptCmd after = Command("after");
            EXPECT_TRUE(file.WriteCommand(before));
            EXPECT_FALSE(file.WriteCommand(marked));
            EXPECT_EQ(ErrorCode(), kWriteError);
            EXPECT_EQ(
                file.GetWriteFailure().rfind("a text holds the board-info marker \"/*NeBoardInf\", which this file", 0),
                0u)
                << file.GetWriteFailure();
            EXPECT_TRUE(file.WriteCommand(after));
            EXPECT_EQ(file.GetWriteFailure(), "");
        }
        EXPECT_TRUE(m_host.Traced("holds the board-info marker"));
        EXPECT_EQ(ReadBack("marker.txt"), (std::vector<std::string>{"before", "after"}));
    }
    // A file without header reads with the default version: the same.
    TScriptFileImpl file(1);
    ASSERT_TRUE(file.OpenForWriteNoHead(m_dir.Path().c_str(), "plain.txt"));
    TScriptCmd marked = Command("/*NeBoardInfo");
    EXPECT_FALSE(file.WriteCommand(marked));
}

TEST_F(WriteReadBack, MarkerInCommentsAnnotationsAndHeadersIsNeverWritten) {
    m_dir.Write("conf/orb.cfg", kCurrentSchemeVer);  // even where values could hold it
    {
        TScriptFileImpl file(1);
        ASSERT_TRUE(file.OpenForWrite(1, m_dir.Path().c_str(), "marker.txt", 1, true));
        TScriptCmd comment = xqtest::MakeCmd(kComment, {xqtest::TextPara("c", {"\"note /*NeBoardInfo\""})});
        EXPECT_FALSE(file.WriteCommand(comment));
        XQScriptErrMgr::Destroy();
        file.WriteAnnotationCommand("// /*NeBoardInfo\n");
        EXPECT_EQ(ErrorCode(), kWriteError);
        EXPECT_FALSE(file.WriteScriptExporterInfo(1, "eve/*NeBoardInfo"));
        TScriptCmd after = Command("after");
        EXPECT_TRUE(file.WriteCommand(after));
    }
    EXPECT_EQ(xqtest::TempDir::Read(m_dir.Path() + "marker.txt").find("NeBoardInf"), std::string::npos);
    EXPECT_EQ(ReadBack("marker.txt"), (std::vector<std::string>{"after"}));

    // A title given to the factory: no file object.
    std::unique_ptr<ScriptFile> titled(OpenFileForWrite(m_dir.Path().c_str(), "titled.txt", "t/*NeBoardInfo", 1, 0));
    EXPECT_EQ(titled, nullptr);
    EXPECT_TRUE(m_host.Traced("title"));

    // A user name from the host is cut before the marker: the header stays whole.
    m_host.FixUserName("mallory/*NeBoardInfo");
    {
        TScriptFileImpl file(1);
        ASSERT_TRUE(file.OpenForWrite(1, m_dir.Path().c_str(), "user.txt", 1, true));
        TScriptCmd cmd = Command("first");
        EXPECT_TRUE(file.WriteCommand(cmd));
    }
    const std::string bytes = xqtest::TempDir::Read(m_dir.Path() + "user.txt");
    EXPECT_NE(bytes.find(" Created by mallory\n"), std::string::npos);
    EXPECT_NE(bytes.find("// encoding=\"UTF-8\""), std::string::npos);
    EXPECT_EQ(ReadBack("user.txt"), (std::vector<std::string>{"first"}));
}

// Backslashes and quotes read back under either scheme, the old one's escaped single quote
// included (an escaped backslash right before a quote once came back with one more).
TEST_F(WriteReadBack, BackslashesBeforeQuotesReadBackUnderBothSchemes) {
    const std::vector<std::string> texts = {"\\'", "\\\\'", "a\\'b\\\\\\'", "'\\", "\\\"'", "it's", "\\\\"};
    for (const char* ver : {kCurrentSchemeVer, "VER = V200R001C01\n"}) {
        SCOPED_TRACE(ver);
        m_dir.Write("conf/orb.cfg", ver);
        {
            TScriptFileImpl file(1);
            ASSERT_TRUE(file.OpenForWrite(1, m_dir.Path().c_str(), "quotes.txt", 1, true));
            for (const std::string& text : texts) {
                TScriptCmd cmd = Command(text);
                EXPECT_TRUE(file.WriteCommand(cmd));
            }
        }
        EXPECT_EQ(ReadBack("quotes.txt"), texts);
    }
}

struct FallbackCase {
    const char* name;
    const char* encoding;
    std::string text;
    bool fellBack;
};

TEST_F(WriteReadBack, TextsTheEncodingCannotHoldAreReported) {
    const FallbackCase cases[] = {
        {"ISO8859-1 holds Latin", kScriptEncodingISO88591, "caf\xc3\xa9", false},
        {"ISO8859-1 lacks Chinese", kScriptEncodingISO88591, "caf\xc3\xa9 \xe4\xbd\xa0\xe5\xa5\xbd", true},
        {"GBK holds Chinese", kScriptEncodingGBK, "\xe4\xbd\xa0\xe5\xa5\xbd", false},
        {"GBK lacks Cyrillic", kScriptEncodingGBK, "\xe4\xbd\xa0 \xd0\x96\xd1\x84\xd2\x92", true},
        {"UTF-8 holds all", kScriptEncodingUTF8, "\xe4\xbd\xa0 \xd0\x96", false},
        {"not UTF-8 at all", kScriptEncodingUTF8, "bad \xff\xfe", true},
    };
    for (const FallbackCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptFileImpl file(1);
        TScriptFileImplAccess(file).SetEncoding(c.encoding);
        ASSERT_TRUE(file.OpenForWrite(1, m_dir.Path().c_str(), "enc.txt", 1, true));
        TScriptCmd cmd = Command(c.text);
        EXPECT_TRUE(file.WriteCommand(cmd));  // written all the same: stored files rely on it
        std::string text;
        EXPECT_EQ(file.GetEncodingFallback(text), c.fellBack);
        if (c.fellBack) { EXPECT_NE(text.find(c.text), std::string::npos); }
        // The next command starts afresh.
        TScriptCmd plain = Command("ascii");
        EXPECT_TRUE(file.WriteCommand(plain));
        EXPECT_FALSE(file.GetEncodingFallback(text));
    }
}

}  // namespace
