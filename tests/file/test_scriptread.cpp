// Reading whole script files: the commands with their codes, parameters and lines in stream
// mode and in memory mode, refused commands, opening, the dispatcher's walk, counting,
// matching and the bound on one command text.
#include <gtest/gtest.h>

#include "record_dump.h"

#include <sys/resource.h>

#include <cstdio>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "peak_memory.h"
#include "host_fixture.h"
#include "recording_host.h"
#include "fileimpl_access.h"
#include "scriptutil/cmdnameconvert.h"
#include "scriptutil/convertdatastore.h"
#include "scriptutil/mmlparser.h"
#include "scriptutil/scriptresult.h"
#include "scriptutil/tscriptfileimpl.h"
#include "temp_dir.h"
#include "xqplatform/hostapi.h"
#include "xqplatform/xqhost.h"

using namespace NSXQ_script;

namespace {

constexpr unsigned long kCodeA = 0x7E0101;
constexpr unsigned long kCodeB = 0x7E0102;
constexpr unsigned long kCodeC = 0x7E0103;
constexpr unsigned long kCodeRejected = 0x7E0104;
constexpr uint32_t kRefused = 0x41017307;

// Commands named "cmd-rejected" fail the post-analysis; every other command passes.
bool RejectNamed(MMLCmdStruct& cmd) { return !(cmd.cmdName == "cmd-rejected"); }
const AutoRegisterPostAnalyseFunc g_rejectNamed(RejectNamed);

using xqtest::DumpList;

struct Cmd {
    unsigned long code;
    unsigned long line;
    std::string paras;
    friend bool operator==(const Cmd& a, const Cmd& b) {
        return a.code == b.code && a.line == b.line && a.paras == b.paras;
    }
};

void PrintTo(const Cmd& c, std::ostream* os) {
    *os << "{0x" << std::hex << c.code << std::dec << ", " << c.line << ", " << c.paras << "}";
}

Cmd Seen(const TScriptCmd& cmd) { return {cmd.GetCmdCode(), cmd.GetLineNO(), DumpList(cmd.GetParaList())}; }

// The refused lines of a list of results, after checking their other members.
std::vector<int> RefusedLines(const std::vector<TScriptResult>& results, const std::string& fileName) {
    std::vector<int> lines;
    for (const auto& r : results) {
        EXPECT_EQ(r.fileName, fileName.c_str());
        EXPECT_EQ(r.errorCode, kRefused);
        EXPECT_TRUE(r.description.isNull());
        lines.push_back(r.lineNo);
    }
    return lines;
}

struct Read {
    std::vector<Cmd> cmds;
    std::vector<int> refused;
};

class ScriptRead : public xqtest::HostFixture {
protected:
    void SetUp() override {
        CmdNameConvert::AddCmdNameIDMap("cmd-a", kCodeA);
        CmdNameConvert::AddCmdNameIDMap("cmd-b", kCodeB);
        CmdNameConvert::AddCmdNameIDMap("cmd-c", kCodeC);
        CmdNameConvert::AddCmdNameIDMap("cmd-rejected", kCodeRejected);
    }
    void TearDown() override {
        for (unsigned long code : {kCodeA, kCodeB, kCodeC, kCodeRejected}) CmdNameConvert::RemoveCmdNameIDMap(code);
        XQConvertDataStorage::Destroy();
        XQScriptErrMgr::Destroy();
    }

    // Every command of the file through GoToFirstCommand and GetOneCommand.
    // The parser's messages on refused texts go to the recording host.
    Read ReadStream(const std::string& name) {
        TScriptFileImpl file;
        Read got;
        const bool opened = file.OpenForRead(1, m_dir.Path().c_str(), name.c_str());
        const bool first = file.GoToFirstCommand();
        std::vector<unsigned long> currentLines, cmdLines;
        TScriptCmd cmd;
        while (file.GetOneCommand(cmd)) {
            got.cmds.push_back(Seen(cmd));
            currentLines.push_back(file.GetCurrentLineNO());
            cmdLines.push_back(cmd.GetLineNO());
        }
        const bool listEmpty = TScriptFileImplAccess(file).CommandCount() == 0;
        got.refused = RefusedLines(file.GetCmdAnalyzedResult(), name);
        EXPECT_TRUE(opened);
        EXPECT_TRUE(first);
        EXPECT_EQ(currentLines, cmdLines);
        EXPECT_TRUE(listEmpty);
        return got;
    }

    // The same through GoToFirstCommand, GetAllCommands and a walk of the list.
    Read ReadMemory(const std::string& name) {
        TScriptFileImpl file;
        Read got;
        const bool opened = file.OpenForRead(1, m_dir.Path().c_str(), name.c_str());
        const bool first = file.GoToFirstCommand();
        std::vector<TScriptResult> results;
        const unsigned int count = file.GetAllCommands(results);
        const bool inMemory = TScriptFileImplAccess(file).AllInMemory();
        // The first command, read ahead in stream mode, was refused there, if at all.
        got.refused = RefusedLines(file.GetCmdAnalyzedResult(), name);
        for (int line : RefusedLines(results, name)) got.refused.push_back(line);
        const bool rewound = file.GoToFirstCommand();
        TScriptCmd cmd;
        while (file.GetOneCommand(cmd)) got.cmds.push_back(Seen(cmd));
        EXPECT_TRUE(opened);
        EXPECT_TRUE(first);
        EXPECT_TRUE(inMemory);
        EXPECT_EQ(rewound, count > 0);
        EXPECT_EQ(got.cmds.size(), count);
        return got;
    }
};

struct FileCase {
    const char* name;
    const char* fixture;  // copied from tests/data, or null: `bytes` written
    std::string bytes;
    std::vector<Cmd> cmds;
    std::vector<int> refused;
};

const std::string kGBKHead = "// SlotFlagVer=1.1 \n// encoding=\"GBK\"\n";
const std::string kISOHead = "// SlotFlagVer=1.1 \n// encoding=\"ISO8859-1\"\n";
const std::string kUTF8Head = "// SlotFlagVer=1.1 \n// encoding=\"UTF-8\"\n";

const FileCase kFileCases[] = {
    // Header, annotation lines, comments, quotes holding ";" "//" and braces, wrapped lines,
    // a command of an unknown name, a refused one and the check-code line at the end.
    {"WholeFileWithCheckCode",
     "read_commands.txt",
     "",
     {{kCodeA, 8, "{\"p\"=1}"},
      {kCodeB, 11, "{\"q\"=\"X;Y // {not} a comment\",\"r\"=\"ab\"}"},
      {kCodeA, 14, "{\"p\"=1,\"q\"=2}"},
      {kCodeC, 16, "{\"name\"=\"a\\\"b;c\",\"list\"=1&2&3,\"obj\"={\"x\"=1}&{\"y\"=2}}"},
      {kCodeB, 21, "{\"q\"=\"Line one\nline two\"}"}},
     {19}},
    // No header, no check code, CR LF line ends, a ";" on a line of its own and a last
    // command without ";", refused with the line at the end of the file.
    {"CarriageReturnsAndUnterminatedLast",
     "read_crlf_unterminated.txt",
     "",
     {{kCodeA, 1, "{\"p\"=1}"}, {kCodeB, 3, "{\"q\"=\"x\"}"}},
     {5}},
    {"BoardInfoStopsTheReading", "read_boardinfo.txt", "", {{kCodeA, 1, "{\"p\"=1}"}}, {}},
    {"HeaderOnly", nullptr, kUTF8Head + "\n// FileCheckCode = 00", {}, {}},
    {"PostAnalysisRejects",
     nullptr,
     ":cmd-rejected:{p=1};\n:cmd-a:{p=2};\n:cmd-rejected:{};\n",
     {{kCodeA, 2, "{\"p\"=2}"}},
     {1, 3}},
    // A GBK trail byte that looks like a backslash must not swallow the closing quote.
    {"GBKFile",
     nullptr,
     kGBKHead + ":CMD-B:{Q=\"\x81\x5c\", R=\"\xd6\xd0\xce\xc4\"};\n:cmd-a:{p=1};\n:cmd-b:{q=\"\xff\"};\n",
     {{kCodeB, 3, "{\"q\"=\"\xe4\xb9\x97\",\"r\"=\"\xe4\xb8\xad\xe6\x96\x87\"}"},
      {kCodeA, 4, "{\"p\"=1}"},
      {kCodeB, 5, "{\"q\"=\"\xc3\xbf\"}"}},  // not GBK: read as ISO8859-1
     {}},
    {"ISO88591File", nullptr, kISOHead + ":cmd-b:{q=\"Caf\xe9\"};\n", {{kCodeB, 3, "{\"q\"=\"Caf\xc3\xa9\"}"}}, {}},
    // The last GBK character of a text with a trail byte in the ASCII range ("@"), and ASCII
    // after it: only the bytes beyond ASCII are converted, the trail byte with them.
    {"GBKTrailByteLastBeyondAscii",
     nullptr,
     kGBKHead + ":cmd-b:{q=\"\xd6\xd0\x81\x40\", r=\"x\"};\n",
     {{kCodeB, 3, "{\"q\"=\"\xe4\xb8\xad\xe4\xb8\x82\",\"r\"=\"x\"}"}},
     {}},
};

TEST_F(ScriptRead, FilesGiveTheirCommandsInBothModes) {
    for (const auto& c : kFileCases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".txt";
        if (c.fixture) xqtest::CopyFixture(m_dir, c.fixture, name);
        else m_dir.Write(name, c.bytes);
        Read stream = ReadStream(name);
        EXPECT_EQ(stream.cmds, c.cmds);
        EXPECT_EQ(stream.refused, c.refused);
        Read memory = ReadMemory(name);
        EXPECT_EQ(memory.cmds, c.cmds);
        EXPECT_EQ(memory.refused, c.refused);
    }
    EXPECT_FALSE(m_host.Traced("convert falied"));
}

TEST_F(ScriptRead, UnconvertibleTextIsUsedRaw) {
    m_dir.Write("bad.txt", kUTF8Head + ":cmd-b:{q=\"\xff\"};\n");
    Read got = ReadStream("bad.txt");
    EXPECT_EQ(got.cmds, (std::vector<Cmd>{{kCodeB, 3, "{\"q\"=\"\xff\"}"}}));
    // The trace shows the text as it was cut, before its blanks were stripped.
    EXPECT_TRUE(m_host.Traced("Script Import string convert falied\xA3\xA1   :cmd-b:{q=\"\xff\"};, UTF-8."));
}

TEST_F(ScriptRead, UnknownCommandsAreTracedOnlyInMemoryMode) {
    m_dir.Write("old.txt", ":cmd-gone:{p=1};\n:cmd-a:{p=1};\n:cmd-gone:{p=2};\n");
    EXPECT_EQ(ReadStream("old.txt").cmds, (std::vector<Cmd>{{kCodeA, 2, "{\"p\"=1}"}}));
    EXPECT_FALSE(m_host.Traced("maybe include old commands"));
    EXPECT_EQ(ReadMemory("old.txt").cmds, (std::vector<Cmd>{{kCodeA, 2, "{\"p\"=1}"}}));
    EXPECT_TRUE(m_host.Traced("This script file maybe include old commands:cmd-gone.\n"));
}

TEST_F(ScriptRead, OverLongCommandIsRefusedAndReadingGoesOn) {
    m_dir.Write("long.txt", ":cmd-a:{p=1};\n:cmd-b:{q=\"" + std::string(100, 'x') +
                                ";\"};\n:cmd-a:{p=3};\n"
                                ":cmd-b:{q=\"" +
                                std::string(100, 'y') + "\"}");
    for (bool memory : {false, true}) {
        SCOPED_TRACE(memory ? "memory" : "stream");
        TScriptFileImpl file;
        TScriptFileImplAccess(file).SetMaxCommandText(64);
        ASSERT_TRUE(file.OpenForRead(8, m_dir.Path().c_str(), "long.txt"));
        ASSERT_TRUE(file.GoToFirstCommand());
        std::vector<TScriptResult> results;
        if (memory) file.GetAllCommands(results);
        std::vector<Cmd> cmds;
        TScriptCmd cmd;
        if (memory) file.GoToFirstCommand();
        while (file.GetOneCommand(cmd)) cmds.push_back(Seen(cmd));
        if (!memory) results = file.GetCmdAnalyzedResult();
        EXPECT_EQ(cmds, (std::vector<Cmd>{{kCodeA, 1, "{\"p\"=1}"}, {kCodeA, 3, "{\"p\"=3}"}}));
        EXPECT_EQ(RefusedLines(results, "long.txt"), (std::vector<int>{2, 4}));
    }
    EXPECT_TRUE(m_host.Traced("Script command longer than 64 bytes refused, file long.txt, line 2."));
}

TEST_F(ScriptRead, DispatcherSkipsCommandsNobodyTook) {
    m_dir.Write("walk.txt", ":cmd-a:{p=1};\n:cmd-b:{p=2};\n:cmd-c:{p=3};\n:cmd-a:{p=4};\n");
    TScriptFileImpl file;
    ASSERT_TRUE(file.OpenForRead(8, m_dir.Path().c_str(), "walk.txt"));
    unsigned long code = 0;
    EXPECT_FALSE(file.GetCmdCodeOfCurrCmdAndCheck(code));  // nothing read yet
    ASSERT_TRUE(file.GoToFirstCommand());
    ASSERT_TRUE(file.GetCmdCodeOfCurrCmdAndCheck(code));
    EXPECT_EQ(code, kCodeA);
    EXPECT_EQ(file.GetCurrentLineNO(), 1ul);
    ASSERT_TRUE(file.GetCmdCodeOfCurrCmdAndCheck(code));  // not taken: skipped
    EXPECT_EQ(code, kCodeB);
    EXPECT_EQ(file.GetCurrentLineNO(), 2ul);
    TScriptCmd cmd;
    ASSERT_TRUE(file.RepeatGetOneCommand(cmd));
    EXPECT_EQ(Seen(cmd), (Cmd{kCodeB, 2, "{\"p\"=2}"}));
    ASSERT_TRUE(file.GetOneCommand(cmd));  // taken
    EXPECT_EQ(Seen(cmd), (Cmd{kCodeB, 2, "{\"p\"=2}"}));
    ASSERT_TRUE(file.GetCmdCodeOfCurrCmdAndCheck(code));
    EXPECT_EQ(code, kCodeC);
    ASSERT_TRUE(file.GetCmdCodeOfCurrCmd(code));  // no move
    EXPECT_EQ(code, kCodeC);
    ASSERT_TRUE(file.GetCmdCodeOfCurrCmdAndCheck(code));
    EXPECT_EQ(code, kCodeA);
    EXPECT_EQ(file.GetCurrentLineNO(), 4ul);
    EXPECT_FALSE(file.GetCmdCodeOfCurrCmdAndCheck(code));
    EXPECT_FALSE(file.GetCmdCodeOfCurrCmd(code));
    EXPECT_FALSE(file.RepeatGetOneCommand(cmd));
    // A rewind starts again at the first command, not inspected yet.
    ASSERT_TRUE(file.GoToFirstCommand());
    ASSERT_TRUE(file.GetCmdCodeOfCurrCmdAndCheck(code));
    EXPECT_EQ(code, kCodeA);
}

TEST_F(ScriptRead, CountingRegisteredCommandsRewinds) {
    m_dir.Write("count.txt",
                "// :cmd-a:{p=0};\n:cmd-a:{p=1};\n:cmd-gone:{};\n:cmd-b:{p=};\n:CMD-C:{p=3};\n"
                ":cmd-a{p=4};\n");
    TScriptFileImpl file;
    ASSERT_TRUE(file.OpenForRead(8, m_dir.Path().c_str(), "count.txt"));
    // Names are only looked up, not parsed: the refused cmd-b counts, the nameless last does not.
    EXPECT_EQ(file.GetCmdCount(), 3ul);
    EXPECT_EQ(file.GetCmdCount(), 3ul);
    ASSERT_TRUE(file.GoToFirstCommand());
    TScriptCmd cmd;
    const bool got = file.GetOneCommand(cmd);
    ASSERT_TRUE(got);
    EXPECT_EQ(Seen(cmd), (Cmd{kCodeA, 2, "{\"p\"=1}"}));
}

// The reader takes the file in blocks of its own: texts, strings and GBK characters that
// straddle a block's end read as any others, a rewind starts again at the first byte, and
// the read position counts the bytes cut, not those read ahead.
TEST_F(ScriptRead, CommandsAcrossBlockEndsReadAsAnyOther) {
    for (const char* encoding : {kScriptEncodingUTF8, kScriptEncodingGBK}) {
        SCOPED_TRACE(encoding);
        const bool gbk = std::string(encoding) == kScriptEncodingGBK;
        // Values of every length from 1 to 700 bytes move the texts' ends across three blocks.
        std::string bytes = std::string("// encoding=\"") + encoding + "\"\n";
        std::vector<Cmd> expected;
        size_t firstEnd = 0;
        for (unsigned long i = 1; i <= 700; ++i) {
            std::string value(i, 'v');
            if (gbk && i % 3 == 0) value += "\xd6\xd0";  // one character in two bytes
            bytes += ":CMD-B:{Q=\"" + value + "\"};\n";
            if (i == 1) firstEnd = bytes.size() - 1;
            if (gbk && i % 3 == 0) value.replace(i, 2, "\xe4\xb8\xad");
            expected.push_back({kCodeB, i + 1, "{\"q\"=\"" + value + "\"}"});
        }
        ASSERT_GT(bytes.size(), 3 * (size_t(64) << 10));
        m_dir.Write("blocks.txt", bytes);
        TScriptFileImpl file;
        ASSERT_TRUE(file.OpenForRead(8, m_dir.Path().c_str(), "blocks.txt"));
        EXPECT_EQ(file.GetCmdCount(), 700ul);
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            ASSERT_TRUE(file.GoToFirstCommand());
            EXPECT_EQ(file.GetReadPosition(), firstEnd);  // the first command, read ahead
            std::vector<Cmd> got;
            TScriptCmd cmd;
            uint64_t position = file.GetReadPosition();
            while (file.GetOneCommand(cmd)) {
                got.push_back(Seen(cmd));
                EXPECT_GE(file.GetReadPosition(), position);
                position = file.GetReadPosition();
            }
            EXPECT_EQ(got, expected);
            EXPECT_EQ(file.GetReadPosition(), bytes.size());
        }
    }
}

// A reading resumed where a command text ended goes on as the reading from the start does:
// the same commands on the same lines, past comments, strings holding ";", texts over
// several lines and refused texts, in any order of resumption.
TEST_F(ScriptRead, AReadingResumedAtATextsEndGoesOnAsFromTheStart) {
    m_dir.Write("resume.txt",
                "// header;\n:cmd-a:{p=1}; // note;\n/* ; */ :cmd-b:{q=\"x;y\"};\n:cmd-a:{p=};\n"
                ":cmd-c:{r=3,\ns=4};\n\n:cmd-b:{q=5};");
    TScriptFileImpl file;
    ASSERT_TRUE(file.OpenForRead(8, m_dir.Path().c_str(), "resume.txt"));
    ASSERT_TRUE(file.GoToFirstCommand());
    // ends[k]: where the text of command k ended (read ahead), and its line.
    std::vector<std::pair<uint64_t, unsigned long>> ends;
    std::vector<Cmd> expected;
    TScriptCmd cmd;
    for (uint64_t end = file.GetReadPosition(); file.GetOneCommand(cmd); end = file.GetReadPosition()) {
        ends.emplace_back(end, cmd.GetLineNO());
        expected.push_back(Seen(cmd));
    }
    ASSERT_EQ(expected.size(), 4u);
    for (size_t k = ends.size() - 1; k-- > 0;) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(file.ResumeReadAt(ends[k].first, ends[k].second));
        ASSERT_TRUE(file.GetOneCommand(cmd));
        EXPECT_EQ(Seen(cmd), expected[k + 1]);
    }
    // From the last text's end nothing follows; line 0 is no line.
    ASSERT_TRUE(file.ResumeReadAt(ends.back().first, ends.back().second));
    EXPECT_FALSE(file.GetOneCommand(cmd));
    EXPECT_FALSE(file.ResumeReadAt(0, 0));
    // Memory mode has no reading to resume.
    std::vector<TScriptResult> results;
    file.GetAllCommands(results);
    EXPECT_FALSE(file.ResumeReadAt(ends[0].first, ends[0].second));
}

TEST_F(ScriptRead, MatchingAnalysesOnlyTextsWithAKey) {
    m_dir.Write("match.txt", ":cmd-a:{p=1};\n:cmd-b:{P=\"Key\"};\n:cmd-c:{key=3};\n:cmd-a:{p=};\n:cmd-b:{q=4};\n");
    TScriptFileImpl file;
    ASSERT_TRUE(file.OpenForRead(8, m_dir.Path().c_str(), "match.txt"));
    std::vector<TScriptResult> results;
    // No GoToFirstCommand: the reading starts at the file's start.
    const unsigned int matched = file.GetMatchCommands({"key", ":cmd-a:"}, results);
    EXPECT_EQ(matched, 2u);
    EXPECT_EQ(RefusedLines(results, "match.txt"), (std::vector<int>{4}));
    std::vector<Cmd> cmds;
    TScriptCmd cmd;
    EXPECT_EQ(file.GetCurrentLineNO(), 0ul);
    while (file.GetOneCommand(cmd)) cmds.push_back(Seen(cmd));
    // "Key" in quotes keeps its case and does not match.
    EXPECT_EQ(cmds, (std::vector<Cmd>{{kCodeA, 1, "{\"p\"=1}"}, {kCodeC, 3, "{\"key\"=3}"}}));
    EXPECT_TRUE(file.GoToFirstCommand());
    results.clear();
    EXPECT_EQ(file.GetMatchCommands({}, results), 2u);  // the file is used up; the list stays
    EXPECT_TRUE(results.empty());
}

TEST_F(ScriptRead, PushedCommandsAreWalkedInMemory) {
    TScriptFileImpl file;
    EXPECT_FALSE(file.GoToFirstCommand());
    TScriptCmd cmd;
    EXPECT_FALSE(file.GetOneCommand(cmd));
    MMLParaList paras(1);
    paras[0].paraName = XQValue("p", false);
    paras[0].paraValues.emplace_back(7);
    EXPECT_TRUE(file.PushOneCommand(TScriptCmd(kCodeA, paras, 3)));
    EXPECT_FALSE(file.GetOneCommand(cmd));  // no current command until the rewind
    EXPECT_TRUE(file.PushOneCommand(TScriptCmd(kCodeB)));
    ASSERT_TRUE(file.GoToFirstCommand());
    ASSERT_TRUE(file.GetOneCommand(cmd));
    EXPECT_EQ(Seen(cmd), (Cmd{kCodeA, 3, "{\"p\"=7}"}));
    EXPECT_EQ(file.GetCurrentLineNO(), 3ul);
    ASSERT_TRUE(file.GetOneCommand(cmd));
    EXPECT_EQ(Seen(cmd), (Cmd{kCodeB, 0, "{}"}));
    EXPECT_FALSE(file.GetOneCommand(cmd));
    ASSERT_TRUE(file.GoToFirstCommand());  // the list is still whole
    ASSERT_TRUE(file.GetOneCommand(cmd));
    EXPECT_EQ(cmd.GetCmdCode(), kCodeA);
}

TEST_F(ScriptRead, OpeningForRead) {
    m_dir.Write("NEData_589825_a.txt", kUTF8Head + ":cmd-a:{p=1};\n");
    m_dir.Write("sub/plain.txt", ":cmd-a:{p=1};\n");
    struct Case {
        const char* dir;  // "@": the test directory
        const char* name;
        bool ok;
        unsigned long neId;
        const char* encoding;
    };
    const std::string dir = m_dir.Path().substr(0, m_dir.Path().size() - 1);
    const std::string subPath = m_dir.Path() + "sub/plain.txt";
    const Case cases[] = {
        {"@", "NEData_589825_a.txt", true, 589825, "UTF-8"},
        {nullptr, subPath.c_str(), true, 0, "GBK"},  // no directory: the name is the path
        {"", subPath.c_str(), true, 0, "GBK"},
        {"@", "missing.txt", false, 0, nullptr},
        {"@", nullptr, false, 0, nullptr},
        {"", "", false, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "null");
        NSXQ_util::XQTaskScope task;
        TScriptFileImpl file;
        const char* d = c.dir && std::string(c.dir) == "@" ? dir.c_str() : c.dir;
        EXPECT_EQ(file.OpenForRead(1, d, c.name), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(file.GetCurrNEID(), c.neId);
        EXPECT_EQ(file.GetScriptFileName(), c.name);
        EXPECT_EQ(file.GetEncoding(), c.encoding);
        EXPECT_FALSE(TScriptFileImplAccess(file).AllInMemory());
        // Files without an NE take part in the slot conversion.
        EXPECT_EQ(TScriptFileImplAccess(file).SlotConvert(), c.neId == 0);
        std::string flag;
        EXPECT_TRUE(task.Context().GetTaskFlag("Script_Version", flag));
        EXPECT_EQ(flag, "33620738");
        EXPECT_TRUE(file.GoToFirstCommand());
        TScriptCmd cmd;
        ASSERT_TRUE(file.GetOneCommand(cmd));
        EXPECT_EQ(cmd.GetCmdCode(), kCodeA);
    }
}

TEST_F(ScriptRead, OpeningAnotherFileReadsThatFile) {
    m_dir.Write("one.txt", ":cmd-a:{p=1};\n");
    m_dir.Write("two.txt", ":cmd-b:{p=2};\n");
    TScriptFileImpl file;
    ASSERT_TRUE(file.OpenForRead(8, m_dir.Path().c_str(), "one.txt"));
    EXPECT_FALSE(file.OpenForRead(8, m_dir.Path().c_str(), "missing.txt"));
    ASSERT_TRUE(file.OpenForRead(8, m_dir.Path().c_str(), "two.txt"));
    ASSERT_TRUE(file.GoToFirstCommand());
    TScriptCmd cmd;
    ASSERT_TRUE(file.GetOneCommand(cmd));
    EXPECT_EQ(Seen(cmd), (Cmd{kCodeB, 1, "{\"p\"=2}"}));
}

TEST(ScriptFileName, NEIDBetweenTheFirstTwoUnderscores) {
    xqtest::RecordingHost host;
    NSXQ_util::XQScopedHost scope(&host);
    struct Case {
        const char* name;
        unsigned long neId;
    };
    const Case cases[] = {
        {"NEData_589825_a.txt", 589825},
        {"dir_1_x/NEData_77_a_b.txt", 77},  // only the last path part counts
        {"NEData_0x90001_a.txt", 0},        // not an NE ID text of this host
        {"NEData_12.txt", 0},               // one "_"
        {"abc.txt", 0},
        {"NEData__a.txt", 0},
        {"NEData_4294967296_a.txt", 0},  // beyond 32 bits
        {nullptr, 0},
    };
    TScriptFileImpl file;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "null");
        EXPECT_EQ(file.GetNEIDFromFileName(c.name), c.neId);
    }
}

using xqtest::kPeakIsMeaningful;
using xqtest::PeakKB;

TEST_F(ScriptRead, LargeFileIsReadInConstantMemory) {
    // About 32 MiB of commands, each with a long quoted value.
    const std::string path = m_dir.Path() + "large.txt";
    const unsigned long count = 120000;
    const std::string value(240, 'v');
    {
        FILE* fp = std::fopen(path.c_str(), "w");
        ASSERT_NE(fp, nullptr);
        std::fputs("// encoding=\"UTF-8\"\n", fp);
        for (unsigned long i = 0; i < count; ++i) std::fprintf(fp, ":cmd-a:{p=%lu,q=\"%s\"};\n", i, value.c_str());
        std::fclose(fp);
    }
    const long before = PeakKB();
    TScriptFileImpl file;
    ASSERT_TRUE(file.OpenForRead(8, m_dir.Path().c_str(), "large.txt"));
    ASSERT_TRUE(file.GoToFirstCommand());
    TScriptCmd cmd;
    unsigned long seen = 0;
    while (file.GetOneCommand(cmd)) ++seen;
    EXPECT_EQ(seen, count);
    EXPECT_EQ(cmd.GetLineNO(), count + 1);
    if (kPeakIsMeaningful) { EXPECT_LT(PeakKB() - before, 8 * 1024); }
}

}  // namespace
