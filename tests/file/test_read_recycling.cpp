// The reader and the writer reuse records (the caller's lists taken back, parser scratch kept, memory mode
// serialised and built again): every way of reading a file must give exactly what parsing its
// command texts one by one into fresh records gives, on generated files of both mixes in both
// encodings and on every script fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host_fixture.h"
#include "recordpool.h"
#include "script_gen.h"
#include "scriptutil/cmdnameconvert.h"
#include "scriptutil/mmlparser.h"
#include "script_gen_records.h"
#include "scriptutil/tscriptfileimpl.h"
#include "temp_dir.h"
#include "xqplatform/threadowned.h"

using namespace NSXQ_script;

namespace {

// Every detail of a value: its kind and its exact contents (a double by its bits).
void DumpValue(const XQValue& value, std::string& out) {
    char buf[40];
    switch (value.type()) {
    case RWDBValue::Int:
        std::snprintf(buf, sizeof buf, "i%ld", value.wholeNumber());
        out += buf;
        break;
    case RWDBValue::Double: {
        const double d = value.asDouble();
        unsigned long long bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        std::snprintf(buf, sizeof buf, "d%llx", bits);
        out += buf;
        break;
    }
    case RWDBValue::String: out += "s" + std::to_string(value.text().size()) + ":" + value.text(); break;
    default: out += "n"; break;
    }
}

void DumpList(const MMLParaList& list, std::string& out) {
    out += '{';
    for (const MMLParaStruct& para : list) {
        DumpValue(para.paraName, out);
        out += '=';
        for (const XQValue& value : para.paraValues) {
            DumpValue(value, out);
            out += '&';
        }
        for (const MMLParaList& group : para.objectGroups) DumpList(group, out);
        out += ';';
    }
    out += '}';
}

std::string Dump(const TScriptCmd& cmd) {
    std::string out = std::to_string(cmd.GetCmdCode()) + "@" + std::to_string(cmd.GetLineNO());
    DumpList(cmd.GetParaList(), out);
    return out;
}

// A character stream over bytes in memory: the cutter without the file reader's buffer.
class BytesStream : public TScriptStream {
public:
    BytesStream(const std::string& bytes, const std::string& encoding) : m_bytes(bytes) { m_strEncoding = encoding; }
    bool GetNextChar(char& c) override {
        if (m_pos >= m_bytes.size()) return false;
        c = m_bytes[m_pos++];
        return true;
    }

private:
    const std::string& m_bytes;
    size_t m_pos = 0;
};

class ReadRecycling : public xqtest::HostFixture {
protected:
    void SetUp() override {
        for (int i = 0; i < xqgen::kScriptCmdNames; ++i) Register(xqgen::ScriptCmdName(i));
    }
    void TearDown() override {
        for (const auto& entry : m_codes) CmdNameConvert::RemoveCmdNameIDMap(entry.second);
    }
    void Register(const std::string& name) {
        unsigned long code = 0;
        if (CmdNameConvert::GetCorrespondCmdID(name.c_str(), code)) return;
        code = 0x7A100000ul + m_codes.size();
        CmdNameConvert::AddCmdNameIDMap(name.c_str(), code);
        m_codes[name] = code;
    }

    // Every command text of `bytes` parsed on its own into a fresh record, the way the reader
    // would accept it (names registered on the way, so that no command is skipped as unknown).
    std::vector<std::string> Reference(const std::string& bytes, const std::string& encoding) {
        std::vector<std::string> cmds;
        BytesStream stream(bytes, encoding);
        RWCString text;
        for (unsigned long line = stream.GetNextCommandText(text); line != 0; line = stream.GetNextCommandText(text)) {
            MMLCmdStruct parsed;
            if (AnalyseOneCommand(text, parsed) != 0 || !TScriptFileImpl::PostAnalyseOneCommand(parsed)) continue;
            Register(parsed.cmdName.std());
            unsigned long code = 0;
            CmdNameConvert::GetCorrespondCmdID(parsed.cmdName.data(), code);
            cmds.push_back(Dump(TScriptCmd(code, parsed.paraList, line)));
        }
        return cmds;
    }

    // Stream mode, into one reused command or into a fresh one each time.
    std::vector<std::string> ReadStream(const std::string& name, bool reuse) {
        std::vector<std::string> cmds;
        TScriptFileImpl file;
        EXPECT_TRUE(file.OpenForRead(8, m_dir.Path().c_str(), name.c_str()));
        EXPECT_TRUE(file.GoToFirstCommand());
        TScriptCmd kept;
        for (;;) {
            TScriptCmd fresh;
            TScriptCmd& cmd = reuse ? kept : fresh;
            if (!file.GetOneCommand(cmd)) break;
            cmds.push_back(Dump(cmd));
        }
        return cmds;
    }

    // Memory mode: every command twice (RepeatGetOneCommand, then GetOneCommand), and the
    // walk again after a copy of the object.
    std::vector<std::string> ReadMemory(const std::string& name) {
        std::vector<std::string> cmds;
        TScriptFileImpl file;
        EXPECT_TRUE(file.OpenForRead(8, m_dir.Path().c_str(), name.c_str()));
        std::vector<TScriptResult> results;
        const unsigned int count = file.GetAllCommands(results);
        TScriptCmd cmd, again;
        file.GoToFirstCommand();
        while (file.RepeatGetOneCommand(again) && file.GetOneCommand(cmd)) {
            EXPECT_EQ(Dump(again), Dump(cmd));
            cmds.push_back(Dump(cmd));
        }
        EXPECT_EQ(cmds.size(), count);
        TScriptFileImpl copy(file);
        copy.GoToFirstCommand();
        std::vector<std::string> copied;
        while (copy.GetOneCommand(cmd)) copied.push_back(Dump(cmd));
        EXPECT_EQ(copied, cmds);
        return cmds;
    }

    // The number of commands the reference found.
    size_t CheckFile(const std::string& bytes, const std::string& encoding) {
        // An NE ID in the name keeps the slot conversion off, as for a device's own file.
        const std::string name = "script_4096_check.txt";
        m_dir.Write(name, bytes);
        const std::vector<std::string> expected = Reference(bytes, encoding);
        const std::vector<std::string> reused = ReadStream(name, true);
        const std::vector<std::string> fresh = ReadStream(name, false);
        const std::vector<std::string> memory = ReadMemory(name);
        EXPECT_EQ(reused, expected);
        EXPECT_EQ(fresh, expected);
        EXPECT_EQ(memory, expected);
        return expected.size();
    }

    std::map<std::string, unsigned long> m_codes;
};

TEST_F(ReadRecycling, GeneratedFilesReadAsFreshRecords) {
    for (xqgen::ScriptMix mix : {xqgen::ScriptMix::kHeavy, xqgen::ScriptMix::kLight}) {
        for (const char* encoding : {kScriptEncodingUTF8, kScriptEncodingGBK}) {
            SCOPED_TRACE(std::string(mix == xqgen::ScriptMix::kHeavy ? "bench mix, " : "light mix, ") + encoding);
            const bool gbk = std::string(encoding) == kScriptEncodingGBK;
            std::string bytes = xqgen::MakeScript(7, 400 * 1024, nullptr, encoding, mix);
            if (gbk) bytes = xqgen::ToGBK(bytes);
            ASSERT_FALSE(bytes.empty());
            EXPECT_GT(CheckFile(bytes, encoding), 1000u);
        }
    }
}

TEST_F(ReadRecycling, FixturesReadAsFreshRecords) {
    const std::string dir = XQ_TEST_DATA_DIR;
    DIR* d = opendir(dir.c_str());
    ASSERT_NE(d, nullptr);
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) names.push_back(name);
    }
    closedir(d);
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string bytes = xqtest::TempDir::Read(dir + "/" + name);
        // The reader takes the encoding from the header; the reference follows it.
        std::string encoding = kScriptEncodingUTF8;
        if (bytes.find("encoding=\"GBK\"") != std::string::npos) encoding = kScriptEncodingGBK;
        else if (bytes.find("encoding=\"ISO8859-1\"") != std::string::npos) encoding = kScriptEncodingISO88591;
        CheckFile(bytes, encoding);
    }
}

// A caller that keeps one command for a whole file hands back big lists too: a recycled list
// keeps no more than its bound, and the commands after a huge one still read as fresh.
TEST_F(ReadRecycling, HugeCommandBetweenSmallOnes) {
    // Beyond the bounds of the pool: 150 value lists of 301 values, then 600 parameters in
    // one list, then a range of 60000 values (all within the parser's bounds).
    std::string bytes = ":cfg-board-1:{i0=1, l1=1&2&3};\n:cfg-board-1:{";
    for (int i = 0; i < 150; ++i) bytes += (i ? ",l" : "l") + std::to_string(i) + "=" + std::to_string(i) + "&1&&300";
    bytes += "};\n:cfg-board-1:{i0=2, g1={i0=1}&{w1=x}};\n:cfg-board-1:{";
    for (int i = 0; i < 600; ++i) bytes += (i ? ",i" : "i") + std::to_string(i) + "=" + std::to_string(i);
    bytes += "};\n:cfg-board-1:{r0=1&&60000};\n:cfg-board-1:{i0=3};\n";
    EXPECT_EQ(CheckFile(bytes, kScriptEncodingUTF8), 6u);
}

// The memory budget counts each command as its records are, not the room its recycled lists
// kept from a wider command before it: a budget that holds the small commands holds them all.
TEST_F(ReadRecycling, MemoryBudgetCountsRecordsNotRecycledRoom) {
    std::string bytes = ":cfg-board-1:{";
    for (int i = 0; i < 250; ++i) bytes += (i ? ",i" : "i") + std::to_string(i) + "=1";
    bytes += "};\n";
    for (int i = 0; i < 2000; ++i) bytes += ":cfg-board-1:{i0=" + std::to_string(i) + ", w1=x};\n";
    m_host.SetUserConfig("TRANS", "ScriptMemoryBudgetMB", "1");
    EXPECT_EQ(CheckFile(bytes, kScriptEncodingUTF8), 2001u);
}

}  // namespace

namespace {

class WriteRecycling : public xqtest::HostFixture {
protected:
    xqtest::GeneratedCmdNames m_names;

    // The commands written one after the other, each into a fresh record or all into one
    // record cleared with DeleteAllPara.
    void Write(const std::vector<xqgen::ScriptCmd>& cmds, bool reuse, const char* name) {
        TScriptFileImpl file(8);
        EXPECT_TRUE(file.OpenForWriteNoHead(m_dir.Path().c_str(), name));
        TScriptCmd kept;
        for (const xqgen::ScriptCmd& c : cmds) {
            TScriptCmd fresh;
            TScriptCmd& cmd = reuse ? kept : fresh;
            cmd.DeleteAllPara();
            cmd.SetCmdCode(xqgen::kScriptCmdCodeBase + static_cast<unsigned long>(c.nameIndex));
            xqtest::AddGeneratedParas(cmd, c.paras);
            EXPECT_TRUE(file.WriteCommand(cmd));
        }
    }
};

// A record cleared and filled again gets its lists from the thread's pool: what it writes is
// what fresh records write, for both mixes, and it reads back as the same commands.
TEST_F(WriteRecycling, OneClearedRecordWritesWhatFreshRecordsWrite) {
    for (xqgen::ScriptMix mix : {xqgen::ScriptMix::kHeavy, xqgen::ScriptMix::kLight}) {
        std::vector<xqgen::ScriptCmd> cmds;
        xqgen::MakeScript(11, 300 * 1024, &cmds, "UTF-8", mix);
        Write(cmds, false, "fresh_4096_.txt");
        Write(cmds, true, "reused_4096_.txt");
        const std::string fresh = xqtest::TempDir::Read(m_dir.Path() + "fresh_4096_.txt");
        const std::string reused = xqtest::TempDir::Read(m_dir.Path() + "reused_4096_.txt");
        EXPECT_GT(fresh.size(), 200u * 1024);
        EXPECT_TRUE(fresh == reused);
    }
}

}  // namespace

namespace {

MMLParaList ListWithValueRoom(const std::vector<size_t>& rooms) {
    MMLParaList list;
    for (size_t room : rooms) {
        MMLParaStruct& para = list.emplace_back();
        para.paraName = XQValue("p", false);
        para.paraValues.reserve(room);
        para.paraValues.emplace_back(1);
    }
    return list;
}

// The pool keeps no list beyond its bound, and no more room in all than its bound.
TEST(RecordPool, KeepsListsWithinItsBounds) {
    TRecordPool pool;
    MMLParaList big = ListWithValueRoom({TRecordPool::kMaxKeptCapacity + 1});
    pool.Reclaim(big);
    EXPECT_TRUE(big.empty());
    EXPECT_EQ(pool.TakeValues().capacity(), 0u);  // freed, not kept

    MMLParaList small = ListWithValueRoom({8, 16});
    pool.Reclaim(small);
    std::vector<size_t> kept;
    for (std::vector<XQValue> list = pool.TakeValues(); list.capacity() != 0; list = pool.TakeValues()) {
        EXPECT_TRUE(list.empty());
        kept.push_back(list.capacity());
    }
    EXPECT_EQ(kept, (std::vector<size_t>{16, 8}));

    // Lists at the largest room kept, more than the pool may hold in all.
    const size_t lists = TRecordPool::kMaxKeptElements / TRecordPool::kMaxKeptCapacity + 10;
    MMLParaList many = ListWithValueRoom(std::vector<size_t>(lists, TRecordPool::kMaxKeptCapacity));
    pool.Reclaim(many);
    size_t room = 0;
    for (std::vector<XQValue> list = pool.TakeValues(); list.capacity() != 0; list = pool.TakeValues())
        room += list.capacity();
    EXPECT_EQ(room, TRecordPool::kMaxKeptElements);

    // A parameter list keeps its own room only within the bound.
    MMLParaList wide(TRecordPool::kMaxKeptCapacity + 1);
    pool.Reclaim(wide);
    EXPECT_EQ(wide.capacity(), 0u);
}

// An object parameter gives back its list of groups, its groups and what they hold, at every
// depth, each as an empty list with its room.
TEST(RecordPool, TakesBackObjectGroupsAtEveryDepth) {
    TRecordPool pool;
    MMLParaList list(1);
    MMLParaStruct& object = list[0];
    object.paraName = XQValue("o", false);
    object.objectGroups.reserve(4);
    object.objectGroups.push_back(ListWithValueRoom({3}));
    MMLParaStruct& inner = object.objectGroups[0].emplace_back();
    inner.objectGroups.reserve(2);
    inner.objectGroups.push_back(ListWithValueRoom({5}));
    pool.Reclaim(list);
    EXPECT_TRUE(list.empty());

    std::vector<size_t> groups;
    for (std::vector<MMLParaList> g = pool.TakeGroups(); g.capacity() != 0; g = pool.TakeGroups()) {
        EXPECT_TRUE(g.empty());
        groups.push_back(g.capacity());
    }
    std::sort(groups.begin(), groups.end());
    EXPECT_EQ(groups, (std::vector<size_t>{2, 4}));
    std::vector<size_t> values;
    for (std::vector<XQValue> v = pool.TakeValues(); v.capacity() != 0; v = pool.TakeValues())
        values.push_back(v.capacity());
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<size_t>{3, 5}));
    size_t lists = 0;
    for (MMLParaList l = pool.TakeList(); l.capacity() != 0; l = pool.TakeList()) {
        EXPECT_TRUE(l.empty());
        ++lists;
    }
    EXPECT_EQ(lists, 2u);
}

// What a thread keeps is its own, the same from one call to the next, and goes with the thread.
struct CountedRoom {
    static std::atomic<int> alive;
    CountedRoom() { ++alive; }
    ~CountedRoom() { --alive; }
};
std::atomic<int> CountedRoom::alive{0};

TEST(ThreadOwned, OneObjectAThreadGoneWithTheThread) {
    CountedRoom* mine = NSXQ_util::ThreadOwned<CountedRoom>();
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(NSXQ_util::ThreadOwned<CountedRoom>(), mine);
    const int before = CountedRoom::alive;
    bool theirsIsMine = true;
    std::thread other([&theirsIsMine, mine] {
        CountedRoom* theirs = NSXQ_util::ThreadOwned<CountedRoom>();
        EXPECT_EQ(NSXQ_util::ThreadOwned<CountedRoom>(), theirs);
        theirsIsMine = theirs == mine;
    });
    other.join();
    EXPECT_FALSE(theirsIsMine);
    EXPECT_EQ(CountedRoom::alive, before);  // the other thread's went with it
}

}  // namespace
