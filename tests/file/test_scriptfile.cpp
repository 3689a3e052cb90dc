/*
 * Exercises the script file object directly: its defaults, copying and assigning, who closes the
 * underlying file, how bytes are read and how text is converted on writing. Many tests wrap the
 * object in an access peer that attaches files, sets commands and flags, and calls the string
 * writer. Written files are mostly read back after the object's scope has ended, because its
 * destructor is what closes them. Host services such as opening, conversion, progress and user
 * names go through a test host, so reports and injected failures can be checked along with the
 * results.
 */
#include <gtest/gtest.h>

#include "host_fixture.h"

#include <string>
#include <vector>

#include "recording_host.h"
#include "fileimpl_access.h"
#include "scriptutil/scriptfile.h"
#include "scriptutil/sendgauge.h"
#include "scriptutil/tscriptfileimpl.h"
#include "temp_dir.h"
#include "xqplatform/hostapi.h"
#include "xqplatform/xqhost.h"

using namespace NSXQ_script;

namespace {

class ScriptFileObject : public xqtest::HostFixture {
protected:
    bool Asserted(const std::string& text) const { return m_host.Asserted(text); }
};

TEST_F(ScriptFileObject, FreshObjectIsClosedInMemoryModeWithDefaults) {
    TScriptFileImpl file;
    TScriptFileImplAccess peer(file);
    EXPECT_EQ(file.GetScriptType(), 8u);
    EXPECT_EQ(file.GetVersion(), 0x02010302ul);
    EXPECT_EQ(file.GetCurrentLineNO(), 0ul);
    EXPECT_TRUE(file.GetCmdAnalyzedResult().empty());
    EXPECT_EQ(file.GetFileHandle(), nullptr);
    EXPECT_EQ(file.GetScriptFileName(), "");
    EXPECT_EQ(file.GetEncoding(), "UTF-8");  // nothing configured
    EXPECT_FALSE(file.GetPerConfigState());
    EXPECT_TRUE(peer.AllInMemory());
    EXPECT_EQ(peer.Current(), nullptr);
    EXPECT_FALSE(peer.SlotFlag11());
    EXPECT_FALSE(peer.HasSlotFlag());

    // Has to come before the next call: reading an NE ID that was not set returns 0 and also
    // reports an assertion.
    EXPECT_TRUE(m_host.Debugs().empty());
    EXPECT_EQ(file.GetCurrNEID(), 0ul);
    EXPECT_TRUE(Asserted("0 != m_idCurNE"));
}

TEST_F(ScriptFileObject, NEIDCanBeSetOnlyForGeneralAndTransmitScripts) {
    struct Case {
        unsigned int type;
        bool settable;
    };
    const Case cases[] = {{1, false}, {2, false}, {3, false},  {4, false},  {5, false}, {6, true},
                          {7, false}, {8, true},  {10, false}, {15, false}, {40, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // A host per case, so the reports counted below come from this object alone.
        xqtest::RecordingHost host;
        NSXQ_util::XQScopedHost scope(&host);
        TScriptFileImpl file(c.type);
        EXPECT_EQ(file.GetScriptType(), c.type);
        EXPECT_EQ(file.SetCurrNEID(5), c.settable);
        EXPECT_EQ(file.GetCurrNEID(), c.settable ? 5ul : 0ul);
        EXPECT_EQ(host.Debugs().empty(), c.settable);  // only the missing NE ID is reported
    }
    TScriptFileImpl file(8);
    // Bits above the low 32 are dropped: 0x100000005 is stored as 5.
    ASSERT_TRUE(file.SetCurrNEID(0x100000005ul));  // NE IDs are 32-bit numbers
    EXPECT_EQ(file.GetCurrNEID(), 5ul);
}

TEST_F(ScriptFileObject, PreConfigStateReturnsThePreviousValue) {
    TScriptFileImpl file;
    // Each setter returns the state it replaces, beginning with the default false, so these calls
    // depend on their order.
    EXPECT_FALSE(file.SetPreConfitState(true));
    EXPECT_TRUE(file.GetPerConfigState());
    EXPECT_TRUE(file.SetPreConfitState(false));
    EXPECT_FALSE(file.GetPerConfigState());
    EXPECT_FALSE(file.SetPreConfitState(false));
}

TEST_F(ScriptFileObject, NEIdListIsCopiedAtConstruction) {
    std::vector<unsigned long> ids = {7, 9};
    TScriptFileImpl file(1, &ids);
    ids.push_back(11);
    EXPECT_EQ(TScriptFileImplAccess(file).NEIdList(), (std::vector<unsigned long>{7, 9}));
    TScriptFileImpl none(1, nullptr);
    EXPECT_TRUE(TScriptFileImplAccess(none).NEIdList().empty());
}

// Callers may derive from the object: the library's own calls of the ScriptFile operations
// reach the overrides.
class CountingScriptFile : public TScriptFileImpl {
public:
    // Both overrides count first and then forward, so the object behaves as its base does while
    // the calls made by the library become visible.
    bool GetOneCommand(TScriptCmd& cmd) override {
        ++taken;
        return TScriptFileImpl::GetOneCommand(cmd);
    }
    bool GetCmdCodeOfCurrCmd(unsigned long& cmdCode) override {
        ++looked;
        return TScriptFileImpl::GetCmdCodeOfCurrCmd(cmdCode);
    }
    int taken = 0;
    int looked = 0;
};

TEST_F(ScriptFileObject, TheLibrarysCallsReachASubclasssOverrides) {
    CountingScriptFile file;
    // The second argument is the index of the current command, here the first of the two.
    TScriptFileImplAccess(file).SetCommands({0x10001, 0x10002}, 0);
    unsigned long code = 0;
    ASSERT_TRUE(file.GetCmdCodeOfCurrCmdAndCheck(code));
    EXPECT_EQ(code, 0x10001u);
    EXPECT_EQ(file.looked, 1);
    // Looked at and not taken: the check takes it through the override, then looks again.
    ASSERT_TRUE(file.GetCmdCodeOfCurrCmdAndCheck(code));
    EXPECT_EQ(code, 0x10002u);
    EXPECT_EQ(file.taken, 1);
    EXPECT_EQ(file.looked, 2);
}

TEST_F(ScriptFileObject, CopyOfAnOpenObjectHasNoFileAndTheOriginalKeepsIt) {
    const std::string path = m_dir.Path() + "open.txt";
    std::vector<unsigned long> ids = {3};
    TScriptResult refused;
    refused.fileName = "open.txt";
    refused.lineNo = 4;
    refused.errorCode = 0x41017307;
    {
        TScriptFileImpl original(1, &ids);
        TScriptFileImplAccess peer(original);
        ASSERT_TRUE(peer.Attach(path, NSXQ_util::COrbAppFile::ModeWriteWithHeader, true));
        // Position 1 makes 0x20 the current command, which the copy must reproduce.
        peer.SetCommands({0x10, 0x20, 0x30}, 1);
        peer.SetVersion(0x03080000);
        peer.SetSlotFlags(true, true);
        peer.AddAnalysisResult(refused);
        original.SetPreConfitState(true);
        ASSERT_TRUE(peer.WriteString("first\n"));
        {
            TScriptFileImpl copy(original);
            TScriptFileImplAccess copyPeer(copy);
            EXPECT_EQ(copy.GetFileHandle(), nullptr);
            EXPECT_FALSE(copyPeer.HasAppFile());
            EXPECT_FALSE(copyPeer.WriteString("from the copy\n"));  // no file, nothing written
            EXPECT_EQ(copy.GetScriptType(), 1u);
            EXPECT_EQ(copy.GetVersion(), 0x03080000ul);
            EXPECT_EQ(copy.GetEncoding(), original.GetEncoding());
            EXPECT_TRUE(copy.GetPerConfigState());
            EXPECT_TRUE(copyPeer.SlotFlag11());
            EXPECT_TRUE(copyPeer.HasSlotFlag());
            // The writing mode is copied even though the file is not, so the refused write above
            // is due to the missing file.
            EXPECT_TRUE(copyPeer.OpenForWriting());
            EXPECT_EQ(copyPeer.NEIdList(), ids);
            ASSERT_EQ(copy.GetCmdAnalyzedResult().size(), 1u);
            EXPECT_TRUE(copy.GetCmdAnalyzedResult()[0] == refused);
            // The current position is the same element of the copy's own commands.
            ASSERT_EQ(copyPeer.CommandCount(), 3u);
            ASSERT_NE(copyPeer.Current(), nullptr);
            EXPECT_EQ(copyPeer.Current()->GetCmdCode(), 0x20ul);
            // Growing the copy leaves the original at three commands, so the two lists are
            // independent.
            EXPECT_TRUE(copy.PushOneCommand(TScriptCmd(0x40)));
            EXPECT_EQ(copyPeer.CommandCount(), 4u);
            EXPECT_EQ(peer.CommandCount(), 3u);
        }
        // The copy is gone; the original still writes into its file.
        ASSERT_NE(original.GetFileHandle(), nullptr);
        EXPECT_TRUE(peer.WriteString("second\n"));
        // Index 1 lies just past the single command, so there is no current one; a copy has to
        // keep this end position as well.
        peer.SetCommands({0x10}, 1);  // no current command
        TScriptFileImpl atEnd(original);
        EXPECT_EQ(TScriptFileImplAccess(atEnd).Current(), nullptr);
        EXPECT_EQ(TScriptFileImplAccess(atEnd).CommandCount(), 1u);
    }
    // Only the original closed the file, once (a second close would be caught by the
    // sanitizer build), and everything it wrote is there.
    EXPECT_EQ(xqtest::TempDir::Read(path), "first\nsecond\n");
}

TEST_F(ScriptFileObject, AssignmentClosesTheTargetsFileAndTakesNoFile) {
    const std::string sourcePath = m_dir.Path() + "source.txt";
    const std::string targetPath = m_dir.Path() + "target.txt";
    TScriptFileImpl source(6);
    TScriptFileImplAccess sourcePeer(source);
    ASSERT_TRUE(sourcePeer.Attach(sourcePath, NSXQ_util::COrbAppFile::ModeWriteWithHeader, true));
    ASSERT_TRUE(source.SetCurrNEID(12));

    TScriptFileImpl target(1);
    TScriptFileImplAccess targetPeer(target);
    FILE* own = std::fopen(targetPath.c_str(), "w");  // owned directly, as after appending
    ASSERT_NE(own, nullptr);
    targetPeer.AttachStream(own, true);
    ASSERT_TRUE(targetPeer.WriteString("target line\n"));

    // The target must close its own file before it takes over the source's state; otherwise the
    // stream would leak and its last line might not reach the disk.
    target = source;
    EXPECT_EQ(target.GetFileHandle(), nullptr);
    EXPECT_EQ(target.GetScriptType(), 6u);
    EXPECT_EQ(target.GetCurrNEID(), 12ul);
    // The target's own file was closed (its line is on disk); the source's is still open.
    EXPECT_EQ(xqtest::TempDir::Read(targetPath), "target line\n");
    ASSERT_NE(source.GetFileHandle(), nullptr);
    EXPECT_TRUE(sourcePeer.WriteString("still open\n"));

    // Assignment closes the target's file, so without a guard this would close the very file that
    // has to stay open. The reference avoids the warning some compilers give for a plain source =
    // source.
    TScriptFileImpl& self = source;
    source = self;  // self-assignment keeps the file
    ASSERT_NE(source.GetFileHandle(), nullptr);
    EXPECT_TRUE(sourcePeer.WriteString("and again\n"));
}

TEST_F(ScriptFileObject, DestructionClosesTheFileOnce) {
    const std::string path = m_dir.Path() + "closed.txt";
    {
        // Two kinds of ownership end in the destructor: a file opened through the host, and a
        // stream handed over directly. Reading after each block shows that the bytes reached the
        // disk.
        TScriptFileImpl file;
        TScriptFileImplAccess peer(file);
        ASSERT_TRUE(peer.Attach(path, NSXQ_util::COrbAppFile::ModeWrite, true));
        ASSERT_TRUE(peer.WriteString("through the host file\n"));
    }
    EXPECT_EQ(xqtest::TempDir::Read(path), "through the host file\n");
    {
        TScriptFileImpl file;
        // Append mode keeps the line from the first block, so the final comparison covers both.
        FILE* fp = std::fopen(path.c_str(), "a");
        ASSERT_NE(fp, nullptr);
        TScriptFileImplAccess(file).AttachStream(fp, true);
        ASSERT_TRUE(TScriptFileImplAccess(file).WriteString("directly\n"));
    }
    EXPECT_EQ(xqtest::TempDir::Read(path), "through the host file\ndirectly\n");
    {
        TScriptFileImpl file;  // a host open that failed leaves the object without a stream
        TScriptFileImplAccess peer(file);
        EXPECT_FALSE(peer.Attach(m_dir.Path() + "missing/x.txt", NSXQ_util::COrbAppFile::ModeRead, false));
        EXPECT_EQ(file.GetFileHandle(), nullptr);
    }
}

TEST_F(ScriptFileObject, NextCharDeliversTheFilesBytes) {
    TScriptFileImpl file;
    TScriptStream& stream = file;
    char c = 'x';
    EXPECT_FALSE(stream.GetNextChar(c));  // no file
    // The byte 0xFF becomes -1 where char is signed, which equals EOF on common platforms. A
    // reader that narrowed the value before testing for the end would stop after two bytes instead
    // of three.
    const std::string path = m_dir.Write("chars.txt", std::string("a\n\xff", 3));
    ASSERT_TRUE(TScriptFileImplAccess(file).Attach(path, NSXQ_util::COrbAppFile::ModeRead, false));
    std::string got;
    while (stream.GetNextChar(c)) got += c;
    EXPECT_EQ(got, std::string("a\n\xff", 3));
    EXPECT_EQ(c, '\0');  // nothing read at the end
}

TEST_F(ScriptFileObject, StringWriterConvertsToTheFilesEncoding) {
    struct Case {
        const char* name;
        const char* encoding;
        int failConversionAt;  // 0: none
        std::string text;
        std::string written;
        bool traced;
    };
    // The writer tries the file's encoding, then the other one of GBK and ISO8859-1, and at last
    // writes the UTF-8 bytes unchanged and traces a report. With conversion 1 failing, the text
    // for a GBK file comes out as ISO8859-1, so \xc3\xa9 is written as \xe9. The four-byte
    // character exists in neither encoding and takes the last path.
    const Case cases[] = {
        {"utf-8 as is", "UTF-8", 0, "a\xe5\xbc\xa0", "a\xe5\xbc\xa0", false},
        {"to GBK", "GBK", 0, "\xe5\xbc\xa0\xe4\xb8\x89", "\xd5\xc5\xc8\xfd", false},
        {"to ISO8859-1", "ISO8859-1", 0, "caf\xc3\xa9", "caf\xe9", false},
        {"GBK failed, ISO8859-1 next", "GBK", 1, "caf\xc3\xa9", "caf\xe9", false},
        {"ISO8859-1 failed, GBK next", "ISO8859-1", 1, "\xe5\xbc\xa0", "\xd5\xc5", false},
        {"neither takes it, raw text", "GBK", 0, "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", true},
        // Text that is already in the file's encoding is not converted, so a failing converter
        // is never asked; text that UTF-8 cannot hold still goes through it.
        {"no other for UTF-8, raw text", "UTF-8", 0, "a\xff", "a\xff", true},
        {"ASCII needs no conversion", "GBK", 1, "abc", "abc", false},
        {"UTF-8 needs no conversion", "UTF-8", 1, "a\xe5\xbc\xa0", "a\xe5\xbc\xa0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xqtest::FaultingHost host;
        NSXQ_util::XQScopedHost scope(&host);
        const std::string path = m_dir.Path() + "string.txt";
        {
            TScriptFileImpl file;
            TScriptFileImplAccess peer(file);
            ASSERT_TRUE(peer.Attach(path, NSXQ_util::COrbAppFile::ModeWriteWithHeader, true));
            peer.SetEncoding(c.encoding);
            // Armed just before the write, so conversion 1 is the first one the writer asks for.
            host.FailConvertAt(c.failConversionAt);
            EXPECT_TRUE(peer.WriteString(c.text.c_str()));
        }
        EXPECT_EQ(xqtest::TempDir::Read(path), c.written);
        // Checks the absence of the report too: a successful second try must stay silent.
        EXPECT_EQ(host.Traced("Script export write string failed! It will write originally str. " + c.text + " to " +
                              c.encoding),
                  c.traced);
    }
}

TEST_F(ScriptFileObject, StringWriterRefusesObjectsNotOpenForWriting) {
    TScriptFileImpl closed;
    EXPECT_FALSE(TScriptFileImplAccess(closed).WriteString("x"));
    // Even empty text is refused without a file, while the open file below accepts both null and
    // empty text. Whether the object is open therefore has to be decided before whether there is
    // anything to write.
    EXPECT_FALSE(TScriptFileImplAccess(closed).WriteString(""));

    const std::string path = m_dir.Write("read.txt", "content");
    TScriptFileImpl reading;
    TScriptFileImplAccess peer(reading);
    ASSERT_TRUE(peer.Attach(path, NSXQ_util::COrbAppFile::ModeRead, false));
    EXPECT_FALSE(peer.WriteString("x"));

    TScriptFileImpl writing;
    TScriptFileImplAccess writer(writing);
    ASSERT_TRUE(writer.Attach(m_dir.Path() + "w.txt", NSXQ_util::COrbAppFile::ModeWrite, true));
    EXPECT_TRUE(writer.WriteString(nullptr));
    EXPECT_TRUE(writer.WriteString(""));

    // A stream that cannot take the bytes reports the failed write.
    TScriptFileImpl broken;
    TScriptFileImplAccess brokenPeer(broken);
    // Attached as writable although the stream is read-only, so the object's own check passes and
    // the error comes from the stream.
    FILE* readOnly = std::fopen(path.c_str(), "r");
    ASSERT_NE(readOnly, nullptr);
    brokenPeer.AttachStream(readOnly, true);
    EXPECT_FALSE(brokenPeer.WriteString("x"));
    EXPECT_EQ(xqtest::TempDir::Read(path), "content");
}

TEST_F(ScriptFileObject, DescriptionGoesToTheProgressDetail) {
    xqtest::RecordingListener listener;
    m_host.Progress().SetListener(&listener);
    ResetGaugeData();
    {
        TScriptFileImpl file;
        ScriptFile& script = file;
        script.SendDescription("reading a.txt");
        // Null arrives as an empty detail rather than being dropped.
        script.SendDescription(nullptr);
    }
    // Taken before the cleanup, so that the count covers the two descriptions and nothing the
    // reset might send.
    auto events = listener.Events();
    ResetGaugeData();
    XQSCGuageMgr::Destroy();
    // The listener is a local object, so it has to be unregistered before the assertions: a
    // failing ASSERT returns at once and would leave the host holding a pointer to it.
    m_host.Progress().SetListener(nullptr);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].percent, -1);  // nothing sent since the reset
    EXPECT_EQ(events[0].detail, "reading a.txt");
    EXPECT_EQ(events[1].detail, "");
}

TEST(IFileCmd, DefaultCopyAndAssignment) {
    IFileCmd empty;
    EXPECT_EQ(empty.m_ulCmdCode, 0ul);
    EXPECT_EQ(empty.m_strCmdText, "");
    EXPECT_EQ(empty.m_ulLineNO, 0ul);
    IFileCmd cmd;
    cmd.m_ulCmdCode = 0x70020;
    cmd.m_strCmdText = ":cfg-a:{p=1};";
    cmd.m_ulLineNO = 3;
    IFileCmd copy(cmd);
    EXPECT_EQ(copy.m_strCmdText, ":cfg-a:{p=1};");
    // Goes through the copy into an object that was built empty, so one chain covers default
    // construction, copying and assignment.
    empty = copy;
    EXPECT_EQ(empty.m_ulCmdCode, 0x70020ul);
    EXPECT_EQ(empty.m_ulLineNO, 3ul);
}

TEST_F(ScriptFileObject, UserNameComesFromTheHost) {
    m_host.FixUserName("alice");
    std::string name;
    EXPECT_TRUE(OrbCommonDBUtility::OrbGetUserName(42, name));
    EXPECT_EQ(name, "alice");
    EXPECT_EQ(m_host.LastUserId(), 42);
    // Four bytes hold three characters and the terminator, so alice becomes ali, and the call
    // still counts as a success.
    char buffer[4] = "xxx";
    EXPECT_TRUE(OrbCommonDBUtility::OrbGetUserName(1, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "ali");  // cut to the buffer, terminated
    // With no room even for a terminator, or with no buffer, the call fails instead of writing.
    EXPECT_FALSE(OrbCommonDBUtility::OrbGetUserName(1, buffer, 0));
    EXPECT_FALSE(OrbCommonDBUtility::OrbGetUserName(1, nullptr, 8));

    m_host.FixUserName("", false);
    EXPECT_FALSE(OrbCommonDBUtility::OrbGetUserName(1, name));
    // A failed lookup still replaces the name, so a caller that ignores the result prints unknown
    // and not the alice left from before.
    EXPECT_EQ(name, "unknown");

    // The default host names the process's user, whatever the ID.
    NSXQ_util::XQScopedHost plain(NSXQ_util::DefaultHost());
    EXPECT_TRUE(OrbCommonDBUtility::OrbGetUserName(99, name));
    EXPECT_FALSE(name.empty());
}

}  // namespace
