// Where the default host sends the library's messages and trace lines: messages to standard
// output, trace lines nowhere until tracing is switched on (XQ_TRACE, the settings, the
// program), failed checks always to standard error. Each case runs in a child process with the
// default host and its own environment, so that the test's descriptors stay where they are.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "child_output.h"
#include "recording_host.h"
#include "scriptutil/expatimpl.h"
#include "scriptutil/mmlparser.h"
#include "temp_dir.h"
#include "xqplatform/hostapi.h"
#include "xqplatform/xqhost.h"

namespace {

using NSXQ_util::XQMessageRoute;

const char kSyntaxError[] = "Script parse error : syntax error \n";

// One refused parse, one trace line and one debug line.
void ParseTraceAndDebug() {
    NSXQ_script::MMLCmdStruct cmd;
    NSXQ_script::AnalyseOneCommand(":c:{a=};", cmd);
    NSXQ_util::XQTrace("trace line");
    NSXQ_util::GetDefaultDebugInterface()->Output(1, "debug line\n");
}

struct OutputCase {
    const char* name;
    const char* xqTrace;   // XQ_TRACE, or null: unset
    std::string settings;  // the [TRANS] lines of conf/usercfg.ini
    std::string out, err;
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class DefaultHostOutput : public testing::TestWithParam<OutputCase> {};

TEST_P(DefaultHostOutput, GoesWhereTheEnvironmentAndSettingsSay) {
    const OutputCase& c = GetParam();
    xqtest::TempDir root;
    root.Write("conf/usercfg.ini", "[TRANS]\n" + c.settings);
    const xqtest::ChildOutput got = xqtest::RunInChild([&] {
        NSXQ_util::SetHost(nullptr);
        ::setenv("XQ_ROOT", root.Path().c_str(), 1);
        if (c.xqTrace) ::setenv("XQ_TRACE", c.xqTrace, 1);
        else ::unsetenv("XQ_TRACE");
        NSXQ_util::ReloadDefaultHostOutput();
        ParseTraceAndDebug();
    });
    ASSERT_TRUE(got.exited);
    EXPECT_EQ(got.out, c.out);
    EXPECT_EQ(got.err, c.err);
}

const OutputCase kOutputCases[] = {
    {"Default", nullptr, "", kSyntaxError, ""},
    {"EnvironmentTraces", "1", "", kSyntaxError, "trace line\ndebug line\n"},
    {"EnvironmentZeroIsOff", "0", "ScriptTrace = 1\n", kSyntaxError, ""},
    {"EmptyEnvironmentIsOff", "", "", kSyntaxError, ""},
    {"SettingTraces", nullptr, "ScriptTrace = 1\n", kSyntaxError, "trace line\ndebug line\n"},
    {"MessagesToTheTrace", nullptr, "ScriptTrace = 1\nScriptMessages = trace\n", "",
     std::string(kSyntaxError) + "trace line\ndebug line\n"},
    {"MessagesToTheTraceWithTracingOff", nullptr, "ScriptMessages = trace\n", "", ""},
    {"MessagesNowhere", "1", "ScriptMessages = none\n", "", "trace line\ndebug line\n"},
    {"UnknownRouteIsTracedAndStdoutApplies", "1", "ScriptMessages = printer\n", kSyntaxError,
     "TRANS/ScriptMessages is none of stdout, trace, none (printer); stdout applies.\ntrace line\ndebug line\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DefaultHostOutput, testing::ValuesIn(kOutputCases),
                         [](const testing::TestParamInfo<OutputCase>& p) { return std::string(p.param.name); });

TEST(DefaultHostOutputFixed, TheProgramsChoiceWinsUntilReloaded) {
    xqtest::TempDir root;
    root.Write("conf/usercfg.ini", "[TRANS]\nScriptMessages = none\n");
    const xqtest::ChildOutput got = xqtest::RunInChild([&] {
        NSXQ_util::SetHost(nullptr);
        ::setenv("XQ_ROOT", root.Path().c_str(), 1);
        ::setenv("XQ_TRACE", "1", 1);
        NSXQ_util::SetDefaultHostOutput(false, XQMessageRoute::kStandardOutput);
        const bool tracing = NSXQ_util::DefaultHostTracing();
        ParseTraceAndDebug();
        NSXQ_util::ReloadDefaultHostOutput();  // back to the environment and the settings
        std::printf("%d|", tracing ? 1 : 0);
        ParseTraceAndDebug();
    });
    ASSERT_TRUE(got.exited);
    EXPECT_EQ(got.out, std::string(kSyntaxError) + "0|");
    EXPECT_EQ(got.err, "trace line\ndebug line\n");
}

TEST(DefaultHostOutputFixed, FailedChecksAreShownWithoutTracing) {
    const xqtest::ChildOutput got = xqtest::RunInChild([] {
        NSXQ_util::SetHost(nullptr);
        ::unsetenv("XQ_TRACE");
        NSXQ_util::SetDefaultHostOutput(false, XQMessageRoute::kNowhere);
        XQ_ASSERT(1 + 1 == 3);
    });
    ASSERT_TRUE(got.exited);
    EXPECT_EQ(got.out, "");
    EXPECT_NE(got.err.find("assertion failed for '1 + 1 == 3'"), std::string::npos) << got.err;
}

// The XML reader's parse errors take the same way as the parser's.
class XmlLog : public NSXQ_util::CExpatImpl<XmlLog> {
public:
    void OnPostCreate() {}
};

TEST(DefaultHostOutputFixed, XmlParseErrorsAreMessages) {
    xqtest::TempDir dir;
    const std::string path = dir.Write("bad.xml", "<r>\n</x>\n");
    const xqtest::ChildOutput got = xqtest::RunInChild([&] {
        NSXQ_util::SetHost(nullptr);
        NSXQ_util::SetDefaultHostOutput(false, XQMessageRoute::kStandardOutput);
        XmlLog parser;
        if (parser.Create()) parser.ParseFile(path.c_str());
    });
    ASSERT_TRUE(got.exited);
    EXPECT_EQ(got.out, "Parse error in file " + path + ", at line 2:\nmismatched tag\n");
    EXPECT_EQ(got.err, "");
}

// A host of the program's own gets every message, whatever the default host would do.
TEST(HostMessages, AnInstalledHostGetsThemAndNothingIsPrinted) {
    const xqtest::ChildOutput got = xqtest::RunInChild([] {
        NSXQ_util::SetHost(nullptr);
        NSXQ_util::SetDefaultHostOutput(true, XQMessageRoute::kStandardOutput);
        xqtest::RecordingHost host;
        NSXQ_util::XQScopedHost scope(&host);
        NSXQ_script::MMLCmdStruct cmd;
        NSXQ_script::AnalyseOneCommand(":c:{a=[" + std::string(70000, 'x') + "};", cmd);
        NSXQ_script::AnalyseOneCommand(":c:{a=1}", cmd);
        for (const std::string& m : host.Messages()) std::fprintf(stderr, "<%s>", m.c_str());
    });
    ASSERT_TRUE(got.exited);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, "<Input string too long, limit 65536\n><Script parse error : syntax error \n>");
}

// Threads that write messages and trace lines while the settings are read for the first time,
// and while they are read again: every message whole, on its own line.
TEST(DefaultHostOutputThreads, FirstUseAndReloadFromManyThreads) {
    xqtest::TempDir root;
    root.Write("conf/usercfg.ini", "[TRANS]\nScriptMessages = stdout\n");
    constexpr int kThreads = 8, kEach = 200;
    const xqtest::ChildOutput got = xqtest::RunInChild([&] {
        NSXQ_util::SetHost(nullptr);
        ::setenv("XQ_ROOT", root.Path().c_str(), 1);
        ::unsetenv("XQ_TRACE");
        NSXQ_util::ReloadDefaultHostOutput();
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < kEach; ++i) {
                    if (t == 0 && i % 50 == 0) NSXQ_util::ReloadDefaultHostOutput();
                    NSXQ_script::MMLCmdStruct cmd;
                    NSXQ_script::AnalyseOneCommand(":c:{a=};", cmd);
                    NSXQ_util::XQTrace("trace line");
                }
            });
        for (auto& thread : threads) thread.join();
    });
    ASSERT_TRUE(got.exited);
    std::string expected;
    for (int i = 0; i < kThreads * kEach; ++i) expected += kSyntaxError;
    EXPECT_EQ(got.out, expected);
    EXPECT_EQ(got.err, "");
}

}  // namespace
