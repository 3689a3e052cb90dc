// Reading hostile scripts: a tiny file whose ranges expand to millions of parameters, the
// memory budget of memory mode, and the settings that change both bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "peak_memory.h"
#include "host_fixture.h"
#include "scriptutil/cmdnameconvert.h"
#include "scriptutil/convertdatastore.h"
#include "scriptutil/mmlparser.h"
#include "scriptutil/scriptplaces.h"
#include "scriptutil/scriptlimits.h"
#include "scriptutil/scriptresult.h"
#include "scriptutil/tscriptfileimpl.h"

using namespace NSXQ_script;

namespace {

// The fixture maps two command names to these codes in SetUp and takes them out by the same codes
// in TearDown.
constexpr unsigned long kCodeA = 0x7E0201;
constexpr unsigned long kCodeNePara = 0x7E0202;
// One code stands for a refusal by the bound on a command, by the budget of a file and by the
// memory budget, so the tests tell them apart by the description.
constexpr uint32_t kRefused = 0x41017307;

using xqtest::kPeakIsMeaningful;
using xqtest::PeakKB;

struct Outcome {
    std::vector<unsigned long> lines;    // of the commands read
    std::vector<TScriptResult> refused;  // in the order met
};

class ReadBounds : public xqtest::HostFixture {
protected:
    void SetUp() override {
        CmdNameConvert::AddCmdNameIDMap("cmd-a", kCodeA);
        CmdNameConvert::AddCmdNameIDMap("cfg-nepara", kCodeNePara);
    }
    // The name map is reached through static calls and outlives the fixture object, so entries
    // left here would still be there for tests that run later in the same process.
    void TearDown() override {
        CmdNameConvert::RemoveCmdNameIDMap(kCodeA);
        CmdNameConvert::RemoveCmdNameIDMap(kCodeNePara);
        XQConvertDataStorage::Destroy();
        XQScriptErrMgr::Destroy();
    }

    // Binary mode keeps each "\n" one byte, so the file holds exactly the bytes given. A failed
    // ASSERT leaves this helper only, and the calling test goes on.
    void Write(const std::string& name, const std::string& bytes) {
        FILE* fp = std::fopen((m_dir.Path() + name).c_str(), "wb");
        ASSERT_NE(fp, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), fp);
        std::fclose(fp);
    }

    // Every command of the file, in memory mode (GetAllCommands) or in stream mode.
    Outcome Read(const std::string& name, bool memory) {
        Outcome got;
        TScriptFileImpl file;
        const bool opened = file.OpenForRead(8, m_dir.Path().c_str(), name.c_str());
        file.GoToFirstCommand();
        std::vector<TScriptResult> results;
        if (memory) file.GetAllCommands(results);
        // GetAllCommands comes first because it builds the records and fills `results`; the walk
        // below then starts again from the first command.
        if (memory) file.GoToFirstCommand();
        TScriptCmd cmd;
        while (file.GetOneCommand(cmd)) got.lines.push_back(cmd.GetLineNO());
        // Stream mode meets its refusals during the walk, so they are collected after it. Both
        // sources are joined in both modes, so the exact counts in the tests also show that no
        // refusal is reported in both.
        for (const TScriptResult& r : file.GetCmdAnalyzedResult()) got.refused.push_back(r);
        for (const TScriptResult& r : results) got.refused.push_back(r);
        // Read returns a value, and gtest's fatal assertions need a void function, so a failed
        // opening is recorded here without ending the test.
        EXPECT_TRUE(opened);
        return got;
    }
};

// Twenty commands of 35 bytes, each naming a million parameters: 718 bytes that took gigabytes.
TEST_F(ReadBounds, ExpandingFileIsRefusedCommandByCommand) {
    xqtest::CopyFixture(m_dir, "read_expanding_718.txt", "expanding.txt");
    for (bool memory : {false, true}) {
        SCOPED_TRACE(memory ? "memory mode" : "stream mode");
        // Taken just before the read, so that only growth during it counts against the limit of 64
        // * 1024 KB, which is 64 MiB.
        const long before = PeakKB();
        const Outcome got = Read("expanding.txt", memory);
        EXPECT_TRUE(got.lines.empty());
        ASSERT_EQ(got.refused.size(), 20u);
        for (size_t i = 0; i < got.refused.size(); ++i) {
            EXPECT_EQ(got.refused[i].lineNo, static_cast<int32_t>(i + 2));
            EXPECT_EQ(got.refused[i].errorCode, kRefused);
            EXPECT_EQ(got.refused[i].fileName, "expanding.txt");
            EXPECT_EQ(got.refused[i].description.std(), "more than 65536 names and values");
        }
        // Far below a gigabyte: a refused command is never built whole.
        if (kPeakIsMeaningful) { EXPECT_LT(PeakKB() - before, 64 * 1024); }
    }
}

// Commands of 30000 parameters (60000 names and values) take more than a MiB each, single
// ones a few hundred bytes.
const std::string kBigCommand = ":cmd-a:{1&&30000=1};\n";
const std::string kSmallCommand = ":cmd-a:{p=1};\n";

TEST_F(ReadBounds, MemoryBudgetRefusesCommandsBeyondItAndReadsOn) {
    Write("mixed.txt", kSmallCommand + kBigCommand + kSmallCommand + kBigCommand + kSmallCommand);
    // Set before Read, because the settings are taken when the file is opened.
    m_host.SetUserConfig("TRANS", "ScriptMemoryBudgetMB", "1");
    const Outcome got = Read("mixed.txt", true);
    EXPECT_EQ(got.lines, (std::vector<unsigned long>{1, 3, 5}));
    ASSERT_EQ(got.refused.size(), 2u);
    EXPECT_EQ(got.refused[0].lineNo, 2);
    EXPECT_EQ(got.refused[1].lineNo, 4);
    for (const TScriptResult& r : got.refused) {
        EXPECT_EQ(r.errorCode, kRefused);
        EXPECT_EQ(r.description.std(), "records of the file beyond the memory budget of 1048576 bytes");
    }
    // Checked before the stream read below, so the trace can come only from the memory mode read.
    EXPECT_TRUE(m_host.Traced("beyond the memory budget"));

    // Stream mode holds one command at a time: the budget does not apply there.
    const Outcome streamed = Read("mixed.txt", false);
    EXPECT_EQ(streamed.lines, (std::vector<unsigned long>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(streamed.refused.empty());
}

TEST_F(ReadBounds, DefaultBudgetHoldsOrdinaryFiles) {
    // Two big commands are well within the floor of the default budget.
    Write("mixed.txt", kSmallCommand + kBigCommand + kSmallCommand + kBigCommand + kSmallCommand);
    // No budget is set here, so the floor of 64 MiB applies to so small a file.
    const Outcome got = Read("mixed.txt", true);
    EXPECT_EQ(got.lines, (std::vector<unsigned long>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(got.refused.empty());
}

// The wide command has 70000 names and 70000 values, 140000 in all. A setting of exactly 140000
// lets it through, and a setting of 2 still lets `{p=1}` through with its one name and one value,
// so the bound itself is allowed.
TEST_F(ReadBounds, CommandValueBoundFromTheSettings) {
    const std::string bytes = ":cmd-a:{1&&70000=1};\n" + kSmallCommand;
    Write("wide.txt", bytes);
    struct Case {
        const char* name;
        const char* setting;
        size_t read;
        // Null when nothing is to be refused.
        const char* reason;
    };
    const Case cases[] = {
        {"default", nullptr, 1, "more than 65536 names and values"},
        {"raised", "140000", 2, nullptr},
        {"lowered", "2", 1, "more than 2 names and values"},
        {"not a number", "many", 1, "more than 65536 names and values"},
        {"zero", "0", 1, "more than 65536 names and values"},
        {"negative", "-5", 1, "more than 65536 names and values"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A setting stays in force until a later row replaces it, so the row without one has to
        // come first.
        if (c.setting) m_host.SetUserConfig("TRANS", "ScriptMaxCommandValues", c.setting);
        for (bool memory : {false, true}) {
            const Outcome got = Read("wide.txt", memory);
            EXPECT_EQ(got.lines.size(), c.read);
            ASSERT_EQ(got.refused.size(), c.reason ? 1u : 0u);
            if (c.reason) { EXPECT_EQ(got.refused[0].description.std(), c.reason); }
        }
    }
    EXPECT_TRUE(m_host.Traced("ScriptMaxCommandValues is not a positive whole number"));
}

// A few kilobytes of ranges must not expand to hundreds of megabytes in either mode: the file's
// budget of names and values refuses the commands beyond it, with the reason, and the setting
// moves it.
TEST_F(ReadBounds, FileBudgetOfNamesAndValuesRefusesTheRest) {
    // Each command is 21 bytes, so 163 of them make 3423 bytes that name 163 * 65536 = 10682368
    // names and values. Each stands exactly at the bound for one command, which leaves the budget
    // of the file to do the refusing.
    std::string bytes;
    for (int i = 0; i < 163; ++i) bytes += ":cmd-a:{1&&32768=1};\n";  // 65536 names and values each
    ASSERT_LT(bytes.size(), 4096u);
    Write("ranges.txt", bytes);
    const std::string reason =
        "names and values of the file beyond its budget of " + std::to_string(NSXQ_script::kFileValuesFloor);
    for (bool memory : {false, true}) {
        SCOPED_TRACE(memory ? "memory" : "stream");
        const Outcome got = Read("ranges.txt", memory);
        EXPECT_EQ(got.lines, (std::vector<unsigned long>{1, 2, 3, 4}));  // the floor holds four
        // The 163 commands less the four that fit.
        ASSERT_EQ(got.refused.size(), 159u);
        EXPECT_EQ(got.refused.front().lineNo, 5);
        for (const TScriptResult& r : got.refused) {
            EXPECT_EQ(r.errorCode, kRefused);
            EXPECT_EQ(r.description.std(), reason);
        }
    }
    m_host.SetUserConfig("TRANS", "ScriptMaxFileValues", "200000");
    // Three commands take 196608 of the 200000; a fourth would bring them to 262144.
    EXPECT_EQ(Read("ranges.txt", false).lines.size(), 3u);
    m_host.SetUserConfig("TRANS", "ScriptMaxFileValues", "20000000");
    EXPECT_EQ(Read("ranges.txt", false).lines.size(), 163u);
}

// The budget grows with the size of the file but not below the floor, and stops at the largest
// 64-bit number where the product would wrap round to a small one. A configured value replaces
// both, even one far below the floor.
TEST(ScriptLimits, FileValuesBudget) {
    XQScriptLimits limits;
    EXPECT_EQ(FileValuesBudget(limits, 0), kFileValuesFloor);
    EXPECT_EQ(FileValuesBudget(limits, 100 << 20), (uint64_t(100) << 20) * kFileValuesPerByte);
    EXPECT_EQ(FileValuesBudget(limits, ~uint64_t(0)), ~uint64_t(0));
    limits.maxFileValues = 7;
    EXPECT_EQ(FileValuesBudget(limits, 100 << 20), 7u);
}

// Tells of each refused text the reason the reader gives for it.
class RefusalLog : public TScriptReadObserver {
public:
    explicit RefusalLog(const TScriptFileImpl& file) : m_file(file) {}
    // The reason is fetched inside the callback, while the refusal the reader last recorded is
    // still the one for this text.
    void OnCommandText(const RWCString&, const TCommandTextPlaces&, CommandTextOutcome outcome) override {
        if (outcome == CommandTextOutcome::kRefused) reasons.push_back(m_file.GetLastRefusal().message);
    }
    std::vector<std::string> reasons;

private:
    const TScriptFileImpl& m_file;
};

// False refuses the command. The check matches a single name, since once registered it also sees
// the commands of other files.
bool RefuseVetoed(MMLCmdStruct& cmd) { return cmd.cmdName.std() != "cmd-vetoed"; }

// The settings are read when the file is opened, never again for a command; the reasons a
// reader gives are its own, under the bounds it applied.
TEST_F(ReadBounds, SettingsAreReadOncePerFileAndRefusalsCarryTheReadersReason) {
    // Static, so the check is registered once, when this test first runs, and the object lasts
    // until the process ends.
    static AutoRegisterPostAnalyseFunc s_refuseVetoed(RefuseVetoed);
    m_host.SetUserConfig("TRANS", "ScriptMaxCommandValues", "3");
    // Gives 20000 refused semicolons, then a range of 10 names and values against a bound of 3,
    // then a command within the bound that the check refuses, then one that is read. That makes
    // 20002 reasons, the last two at indexes 20000 and 20001.
    Write("semicolons.txt", std::string(20000, ';') + "\n:cmd-a:{1&&5=1};\n:cmd-vetoed:{p=1};\n" + kSmallCommand);
    for (bool memory : {false, true}) {
        SCOPED_TRACE(memory ? "memory" : "stream");
        TScriptFileImpl file;
        RefusalLog log(file);
        file.SetReadObserver(&log);
        // Counted from before the opening, so that its own lookups are included. With over 20000
        // texts in the file, even one lookup for each would go far beyond the four allowed.
        const int before = m_host.UserConfigLookups();
        ASSERT_TRUE(file.OpenForRead(8, m_dir.Path().c_str(), "semicolons.txt"));
        std::vector<TScriptResult> results;
        if (memory) file.GetAllCommands(results);
        file.GoToFirstCommand();
        TScriptCmd cmd;
        unsigned long read = 0;
        while (file.GetOneCommand(cmd)) ++read;
        EXPECT_EQ(read, 1u);
        EXPECT_LE(m_host.UserConfigLookups() - before, 4);
        ASSERT_EQ(log.reasons.size(), 20002u);
        EXPECT_EQ(log.reasons[0], "unexpected \";\", expected \":\"");
        EXPECT_EQ(log.reasons[20000], "more than 3 names and values");
        EXPECT_EQ(log.reasons[20001], "command \"cmd-vetoed\" refused by a post-analysis check");
    }
}

// The budget is 64 times the file size with a floor of 64 MiB: the two meet at 1 MiB, and 10 MiB
// gives 640 MiB. A configured 5 MiB wins over both.
TEST(ScriptLimits, MemoryModeBudget) {
    constexpr uint64_t kMiB = uint64_t(1) << 20;
    XQScriptLimits configured;
    configured.memoryBudget = 5 * kMiB;
    struct Case {
        const char* name;
        XQScriptLimits limits;
        uint64_t fileBytes;
        uint64_t budget;
    };
    const Case cases[] = {
        {"empty file: the floor", {}, 0, 64 * kMiB},     {"small file: the floor", {}, 718, 64 * kMiB},
        {"at the floor", {}, kMiB, 64 * kMiB},           {"large file: in proportion", {}, 10 * kMiB, 640 * kMiB},
        {"no overflow", {}, UINT64_MAX / 2, UINT64_MAX}, {"configured", configured, 10 * kMiB, 5 * kMiB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MemoryModeBudget(c.limits, c.fileBytes), c.budget);
    }
}

TEST(ScriptLimits, RecordBytesCountEveryValueAndGroup) {
    MMLParaList list(3);
    list[0].paraValues.resize(10);
    list[1].objectGroups.resize(2);
    list[1].objectGroups[0].resize(4);
    list[2].paraName = XQValue(std::string(1000, 'n'), false);
    const uint64_t bytes = CommandRecordBytes(list);
    // Seven parameters are the three of the list and the four in the first group; the second group
    // is empty. The 1000 is the length of the long name. This is a lower limit, as the count may
    // include more than these.
    EXPECT_GE(bytes, 7 * sizeof(MMLParaStruct) + 10 * sizeof(XQValue) + 1000);
    MMLParaList empty;
    EXPECT_EQ(CommandRecordBytes(empty), 0u);
}

}  // namespace
