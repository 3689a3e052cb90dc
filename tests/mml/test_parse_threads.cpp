#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "command_gen.h"
#include "scriptutil/mmlparser.h"

using namespace NSXQ_script;

namespace {

// Everything a parse hands back, types included, as one text.
void Print(std::ostream& out, const XQValue& value) {
    switch (value.type()) {
    case RWDBValue::Int: out << "i" << value.asInt(); break;
    case RWDBValue::Double: out << "d" << value.asDouble(); break;
    case RWDBValue::String: out << "s\"" << value.text() << '"'; break;
    default: out << "?"; break;
    }
}

void Print(std::ostream& out, const MMLParaList& list) {
    out << '{';
    for (const MMLParaStruct& para : list) {
        Print(out, para.paraName);
        out << '=';
        for (const XQValue& value : para.paraValues) {
            Print(out, value);
            out << '&';
        }
        for (const MMLParaList& group : para.objectGroups) {
            Print(out, group);
            out << '&';
        }
        out << ',';
    }
    out << '}';
}

// Through AnalyseOneCommandEx, or through AnalyseOneCommand (`plain`; the error then stays
// empty), which must give the same record.
std::string Outcome(const RWCString& text, bool plain = false) {
    MMLCmdStruct cmd;
    MMLParseError error;
    const int rc = plain ? AnalyseOneCommand(text, cmd) : AnalyseOneCommandEx(text, cmd, error);
    std::ostringstream out;
    out << rc << ' ' << error.kind << ' ' << error.offset << ' ' << error.line << ':' << error.column << ' '
        << error.message << ' ' << cmd.cmdName.data();
    Print(out, cmd.paraList);
    return out.str();
}

// Each thread parses its own generated texts (a tenth refused) many times over while the
// others do the same; every result must equal that of the same text parsed alone, before any
// thread started. Accepted texts go through both entry points in turn (the plain one prints
// nothing for them).
TEST(ParserThreads, EveryThreadMatchesASingleThreadRun) {
    const size_t kThreads = 8;
    const int kRounds = 20;
    std::vector<std::vector<RWCString>> texts(kThreads);
    std::vector<std::vector<std::string>> alone(kThreads), alonePlain(kThreads);
    for (size_t t = 0; t < kThreads; ++t) {
        for (const std::string& text : xqgen::MakeCommands(77u + static_cast<uint32_t>(t), 150, 12, 10)) {
            texts[t].emplace_back(text);
            alone[t].push_back(Outcome(texts[t].back()));
            alonePlain[t].push_back(alone[t].back()[0] == '0' ? Outcome(texts[t].back(), true) : "");
        }
    }
    // The texts must hold both kinds, or the comparison proves little.
    size_t refused = 0;
    for (const auto& results : alone)
        for (const std::string& r : results) refused += r[0] == '1';
    ASSERT_GT(refused, 0u);
    ASSERT_LT(refused, kThreads * 150u / 2);

    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                for (size_t i = 0; i < texts[t].size(); ++i) {
                    const bool plain = round % 2 == 1 && !alonePlain[t][i].empty();
                    mismatches[t] += Outcome(texts[t][i], plain) != (plain ? alonePlain[t][i] : alone[t][i]);
                }
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (size_t t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
