// Reading generated script files from several threads at once: each thread's commands equal
// those of its file read alone, and equal what the generator wrote.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host_fixture.h"
#include "script_gen.h"
#include "script_gen_records.h"
#include "scriptutil/cmdnameconvert.h"
#include "scriptutil/tscriptfileimpl.h"

using namespace NSXQ_script;

namespace {

constexpr size_t kThreads = 8;
constexpr size_t kFileBytes = 96 * 1024;

// Adds one "name=type:text&," piece per parameter and calls itself for each nested group, between
// braces. The type stands beside the text, so a number and a string that print alike still differ.
// Values 1 and 2 of type T under p give "p=T:1&T:2&,".
void Print(std::ostream& out, const MMLParaList& list) {
    for (const MMLParaStruct& para : list) {
        out << para.paraName.asString().std() << '=';
        for (const XQValue& value : para.paraValues) out << value.type() << ':' << value.asString().std() << '&';
        for (const MMLParaList& group : para.objectGroups) {
            out << '{';
            Print(out, group);
            out << '}';
        }
        out << ',';
    }
}

// Every command of the file in stream mode, as one text per command, and the refusals.
std::vector<std::string> ReadAll(const std::string& dir, const std::string& name, size_t& refused) {
    std::vector<std::string> cmds;
    TScriptFileImpl file;
    // A failed open or a missing first command returns an empty list and leaves `refused` as the
    // caller set it. Callers therefore start it at 0 and rely on comparing the commands to notice
    // the failure.
    if (!file.OpenForRead(8, dir.c_str(), name.c_str()) || !file.GoToFirstCommand()) return cmds;
    TScriptCmd cmd;
    while (file.GetOneCommand(cmd)) {
        std::ostringstream out;
        // The line number is part of the text, so a command read whole but credited to another
        // line also breaks the comparison.
        out << cmd.GetCmdCode() << '@' << cmd.GetLineNO() << ':';
        Print(out, cmd.GetParaList());
        cmds.push_back(out.str());
    }
    refused = file.GetCmdAnalyzedResult().size();
    return cmds;
}

class ReadThreads : public xqtest::HostFixture {
protected:
    xqtest::GeneratedCmdNames m_names;

    // File `i`: odd ones in GBK. The generator's commands go to `model`.
    std::string WriteFile(size_t i, std::vector<xqgen::ScriptCmd>* model) {
        const bool gbk = i % 2 == 1;
        // The first argument differs per file, from 50 for file 0 to 57 for file 7. The encoding
        // named here must agree with the conversion below, so both depend on the same flag.
        std::string bytes = xqgen::MakeScript(50u + static_cast<uint32_t>(i), kFileBytes, model, gbk ? "GBK" : "UTF-8");
        if (gbk) bytes = xqgen::ToGBK(bytes);
        const std::string name = "script_4096_" + std::to_string(i) + ".txt";
        m_dir.Write(name, bytes);
        return name;
    }
};

TEST_F(ReadThreads, EveryThreadMatchesASingleThreadRunAndTheGenerator) {
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> alone(kThreads);
    for (size_t i = 0; i < kThreads; ++i) {
        SCOPED_TRACE(i);
        std::vector<xqgen::ScriptCmd> model;
        names.push_back(WriteFile(i, &model));
        size_t refused = 0;
        alone[i] = ReadAll(m_dir.Path(), names[i], refused);
        EXPECT_EQ(refused, 0u);
        // A failed ASSERT leaves the test at once. That is why such checks come before the threads
        // start: a std::thread destroyed while still joinable ends the whole program.
        ASSERT_EQ(alone[i].size(), model.size());
        // The typed readers give back what the generator put in, texts unescaped.
        TScriptFileImpl file;
        ASSERT_TRUE(file.OpenForRead(8, m_dir.Path().c_str(), names[i].c_str()));
        ASSERT_TRUE(file.GoToFirstCommand());
        TScriptCmd cmd;
        for (const xqgen::ScriptCmd& expected : model) {
            ASSERT_TRUE(file.GetOneCommand(cmd));
            EXPECT_EQ(cmd.GetCmdCode(), xqgen::kScriptCmdCodeBase + static_cast<unsigned long>(expected.nameIndex));
            ASSERT_EQ(cmd.GetSize(), static_cast<int>(expected.paras.size()));
            for (const xqgen::ScriptPara& p : expected.paras) {
                SCOPED_TRACE(p.name);
                if (p.kind == xqgen::kParaInt || p.kind == xqgen::kParaNeg) {
                    int v = 0;
                    EXPECT_TRUE(cmd.GetPara(p.name.c_str(), v));
                    EXPECT_EQ(v, p.number);
                } else if (p.kind == xqgen::kParaText || p.kind == xqgen::kParaWord) {
                    RWCString v;
                    EXPECT_TRUE(cmd.GetPara(p.name.c_str(), v));
                    EXPECT_EQ(v.std(), p.text);
                } else if (p.kind == xqgen::kParaList) {
                    std::vector<int> v;
                    EXPECT_TRUE(cmd.GetPara(p.name.c_str(), v, 0));
                    EXPECT_EQ(v, p.numbers);
                } else if (p.kind == xqgen::kParaRange) {
                    std::vector<int> v;
                    EXPECT_TRUE(cmd.GetPara(p.name.c_str(), v, 0));
                    // front() and back() are undefined on an empty vector, so the test stops here
                    // first. The range includes both ends: 3 to 7 must give 7 - 3 + 1 = 5 values.
                    ASSERT_FALSE(v.empty());
                    EXPECT_EQ(v.front(), p.numbers[0]);
                    EXPECT_EQ(v.back(), p.numbers[1]);
                    EXPECT_EQ(v.size(), static_cast<size_t>(p.numbers[1] - p.numbers[0] + 1));
                }
            }
        }
        // The loop has taken as many commands as the model holds, so one more call must fail, or
        // the reader has invented a command.
        EXPECT_FALSE(file.GetOneCommand(cmd));
    }
    std::vector<std::vector<std::string>> together(kThreads);
    // Both result vectors get their full size before any thread starts. Each thread writes only
    // the elements at its own index, so nothing reallocates and no lock is needed.
    std::vector<size_t> refused(kThreads, 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { together[i] = ReadAll(m_dir.Path(), names[i], refused[i]); });
    // Every thread must be joined before the results are compared, and before the vectors that the
    // lambdas hold by reference go away.
    for (auto& t : threads) t.join();
    for (size_t i = 0; i < kThreads; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(refused[i], 0u);
        EXPECT_EQ(together[i], alone[i]);
    }
}

}  // namespace
