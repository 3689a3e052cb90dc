#include <gtest/gtest.h>

#include <string>

#include "recording_host.h"
#include "script_writing.h"
#include "fileimpl_access.h"
#include "scriptutil/scriptresult.h"
#include "scriptutil/tscriptfileimpl.h"
#include "temp_dir.h"
#include "xqplatform/xqhost.h"

using namespace NSXQ_script;
using xqtest::MakeCmd;
using xqtest::TextPara;

namespace {

// 20 bytes with the leading line feed; 64 digits after it make the 84 bytes that sealing adds.
const char kMarker[] = "\n// FileCheckCode = ";

class CheckCode : public xqtest::ScriptWriteFixture {
protected:
    // Seals a type-1 file holding `content`; the file's bytes afterwards.
    std::string Sealed(const std::string& content, bool& ok) {
        const std::string path = m_dir.Write("seal.txt", content);
        {
            TScriptFileImpl file(1);
            // "r+b" keeps the content just written and allows both reading it for the digest and
            // writing the line behind it; a "w" mode would empty the file.
            FILE* fp = std::fopen(path.c_str(), "r+b");
            EXPECT_NE(fp, nullptr);
            TScriptFileImplAccess(file).AttachStream(fp, true);
            ok = file.AddSHA256CheckCode();
        }
        return xqtest::TempDir::Read(path);
    }
};

TEST_F(CheckCode, DigestOfEveryByteAsTheCommandLineToolGivesIt) {
    struct Case {
        const char* name;
        std::string content;
        const char* known;  // a published vector, when there is one
    };
    std::string withZero = std::string("// a\n") + '\0' + "after the zero byte\n";
    const Case cases[] = {
        {"empty file", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"one byte short of a block", std::string(1023, 'x'), nullptr},
        {"one block", std::string(1024, 'y'), nullptr},
        {"one byte past a block", std::string(1025, 'z'), nullptr},
        {"two full blocks", std::string(2048, 'w'), nullptr},
        {"a zero byte does not end the digest", withZero, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string copy = m_dir.Write("copy.txt", c.content);
        const std::string digest = xqtest::OpensslDigest(copy);
        ASSERT_EQ(digest.size(), 64u) << "the openssl command-line tool is needed";
        if (c.known) {
            EXPECT_EQ(digest, c.known);
        }
        bool ok = false;
        const std::string sealed = Sealed(c.content, ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(sealed, c.content + kMarker + digest);
        EXPECT_EQ(sealed.size(), c.content.size() + 84);
    }
}

TEST_F(CheckCode, SealedScriptIsByteExact) {
    const std::string path = m_dir.Path() + "ne.txt";
    {
        TScriptFileImpl file(1);
        ASSERT_TRUE(file.OpenForWrite(1, m_dir.Path().c_str(), "ne.txt", 42, true));
        TScriptCmd cmd = MakeCmd(kCfgA, {TextPara("P", {"1"}), TextPara("Q", {"a", "b"})});
        EXPECT_TRUE(file.WriteCommand(cmd));
        EXPECT_TRUE(file.AddSHA256CheckCode());
    }
    const std::string sealed = xqtest::TempDir::Read(path);
    EXPECT_EQ(sealed, xqtest::DataFile("write_sealed.txt"));
    // Without its last 84 bytes the file is what the digest covers. The comparison with the stored
    // file pins the bytes; this one shows that the code in them really belongs to the body.
    const std::string body = m_dir.Write("body.txt", sealed.substr(0, sealed.size() - 84));
    EXPECT_EQ(sealed.substr(sealed.size() - 64), xqtest::OpensslDigest(body));
}

TEST_F(CheckCode, FilesThatAreNotSealed) {
    struct Case {
        const char* name;
        unsigned int type;
        bool readable;  // opened so that it can be read back
        const char* trace;
    };
    const Case cases[] = {
        {"general script type", 8, true, nullptr},
        {"transmit script type", 6, true, nullptr},
        {"stream that cannot be read back", 1, false, "Script file not sealed, it cannot be read back!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xqtest::RecordingHost host;
        NSXQ_util::XQScopedHost scope(&host);
        const std::string path = m_dir.Path() + "unsealed.txt";
        {
            TScriptFileImpl file(c.type);
            ASSERT_TRUE(file.OpenForWriteNoHead(m_dir.Path().c_str(), "unsealed.txt", c.readable));
            file.WriteAnnotationCommand("// body\n");
            EXPECT_FALSE(file.AddSHA256CheckCode());
            // Writing goes on after a refused seal.
            file.WriteAnnotationCommand("// more\n");
        }
        EXPECT_EQ(xqtest::TempDir::Read(path), "// body\n// more\n");
        if (c.trace) {
            EXPECT_TRUE(host.Traced(c.trace));
        }
        EXPECT_EQ(ErrorCode(), 0);
    }
}

TEST_F(CheckCode, LineThatCannotBeWrittenIsAFailure) {
    struct Case {
        const char* name;
        long budget;  // bytes the file takes
        const char* trace;
        bool recorded;  // error code 0x42008134
    };
    const Case cases[] = {
        {"the line does not fit", 3, "Script check code write failed!", true},
        {"the body was already lost", 2, "Script file not sealed", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XQScriptErrMgr::Destroy();
        xqtest::FaultingHost host;
        host.SetRoot(m_dir.Path());
        NSXQ_util::XQScopedHost scope(&host);
        host.LimitWrites(c.budget);
        const std::string path = m_dir.Path() + "full.txt";
        {
            TScriptFileImpl file(1);
            ASSERT_TRUE(file.OpenForWriteNoHead(m_dir.Path().c_str(), "full.txt"));
            file.WriteAnnotationCommand("abc");
            EXPECT_FALSE(file.AddSHA256CheckCode());
            EXPECT_TRUE(host.Traced(c.trace));
            EXPECT_EQ(ErrorCode() == static_cast<long>(kScriptWriteErrorCode), c.recorded);
        }
        EXPECT_EQ(xqtest::TempDir::Read(path), std::string("abc").substr(0, c.budget));
    }
}

}  // namespace
