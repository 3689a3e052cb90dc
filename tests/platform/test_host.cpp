/*
 * Checks the platform layer through the host object that is current at the time: roots and
 * settings, task contexts, traces, code set conversion, files, numbers, time and random values.
 * Tests either take the host and temporary directory of a fixture or install a host of their own
 * with a scope, act through the free functions, then ask the host what it recorded. An installed
 * host has to outlive its scope, so it is declared first. The last tests cover how a default root
 * is listed from the library's location and then chosen by looking for the tables.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host_fixture.h"
#include "recording_host.h"
#include "rootpath.h"
#include "scriptutil/libversion.h"
#include "temp_dir.h"
#include "xqplatform/hostapi.h"
#include "xqplatform/xqhost.h"

using namespace NSXQ_util;

namespace {

class HostTest : public xqtest::HostFixture {
protected:
    // The variable outranks the host's root, so a value inherited from the shell would send the
    // path and settings tests away from the temporary directory.
    void SetUp() override { ::unsetenv("XQ_ROOT"); }
};

// The order of steps matters: the host's root is seen first, then hidden by the variable, and seen
// again only once the variable is unset.
TEST_F(HostTest, RootComesFromEnvironmentThenHost) {
    EXPECT_EQ(GetORBRootPath(), m_dir.Path());
    ::setenv("XQ_ROOT", "/opt/elsewhere", 1);
    EXPECT_EQ(GetORBRootPath(), "/opt/elsewhere/");  // always ends in "/"
    ::unsetenv("XQ_ROOT");
    // Given without a final slash, which the result must still have, because callers append
    // relative names directly.
    m_host.SetRoot("/no/slash");
    EXPECT_EQ(GetORBRootPath(), "/no/slash/");
}

TEST_F(HostTest, ConfigurationFilesSitBelowTheRoot) {
    std::string orb, ems;
    ASSERT_TRUE(GetOrbCfgFile(orb));
    ASSERT_TRUE(GetEmsCfgFile(ems));
    EXPECT_EQ(orb, m_dir.Path() + "conf/orb.cfg");
    EXPECT_EQ(ems, m_dir.Path() + "conf/ems.cfg");
}

// The length argument works both ways: it brings in the buffer's size and comes back as the text's
// length without the terminator. With 8 bytes, "V200R001C01" becomes the 7 characters "V200R00"
// plus the null.
TEST_F(HostTest, RegStringIsBoundedByTheBuffer) {
    std::string file = m_dir.Write("conf/orb.cfg", "# main\nVER = V200R001C01\n  script_path=./script  \n");
    char buffer[8] = "XXXXXXX";
    unsigned long len = sizeof buffer;
    ASSERT_NE(OrbGetRegString("VER", buffer, len, file.c_str()), 0);
    EXPECT_STREQ(buffer, "V200R00");  // cut to the buffer, still terminated
    EXPECT_EQ(len, 7u);
    char path[64];
    len = sizeof path;
    ASSERT_NE(OrbGetRegString("script_path", path, len, file.c_str()), 0);
    EXPECT_STREQ(path, "./script");
    // The successful call before this one has overwritten the length with that of its result, so
    // the full size has to be set again.
    len = sizeof path;
    EXPECT_EQ(OrbGetRegString("absent", path, len, file.c_str()), 0);
    EXPECT_EQ(OrbGetRegString("VER", path, len, (m_dir.Path() + "missing.cfg").c_str()), 0);
    // A buffer of size zero has no room even for a terminator, so the call has to report failure
    // although the key exists.
    len = 0;
    EXPECT_EQ(OrbGetRegString("VER", path, len, file.c_str()), 0);
}

TEST_F(HostTest, UserConfigurationReadsTheTransSection) {
    // The same key stands first under another section with the value 9, so reading 1 shows that
    // the section is honoured and not just the first matching key.
    m_dir.Write("conf/usercfg.ini", "[OTHER]\nencoding = 9\n[TRANS]\n; comment\nencoding = 1\nslotversion=2\n");
    std::string value;
    ASSERT_EQ(FrameUtil::GetUserCfgInfo("TRANS", "encoding", value), 0);
    EXPECT_EQ(value, "1");
    ASSERT_EQ(FrameUtil::GetUserCfgInfo("TRANS", "slotversion", value), 0);
    EXPECT_EQ(value, "2");
    EXPECT_EQ(FrameUtil::GetUserCfgInfo("TRANS", "absent", value), -1);
    m_host.SetUserConfig("TRANS", "encoding", "5");  // a host's own settings win
    ASSERT_EQ(FrameUtil::GetUserCfgInfo("TRANS", "encoding", value), 0);
    EXPECT_EQ(value, "5");
}

// Each scope makes its own context current and puts the former one back when it ends, so a flag
// set outside is invisible inside a nested scope and is there again afterwards.
TEST_F(HostTest, TaskScopesGiveFreshContexts) {
    EXPECT_EQ(GetTaskContext(), nullptr);
    {
        XQTaskScope outer;
        ASSERT_EQ(GetTaskContext(), &outer.Context());
        GetTaskContext()->SetTaskFlag("Script_Version", "33620738");
        {
            XQTaskScope inner;
            std::string value;
            EXPECT_FALSE(GetTaskContext()->GetTaskFlag("Script_Version", value));
        }
        std::string value;
        ASSERT_TRUE(GetTaskContext()->GetTaskFlag("Script_Version", value));
        EXPECT_EQ(value, "33620738");
    }
    EXPECT_EQ(GetTaskContext(), nullptr);
}

TEST_F(HostTest, TracesNameTheirSourceAndAssertionsUseTheDebugInterface) {
    XQTRACE("value %d", 42);
    XQTrace("plain %s", "line");
    auto traces = m_host.Traces();
    ASSERT_EQ(traces.size(), 2u);
    // Only the file name and the text are matched, since the line number between them moves with
    // each edit above. The second call is the plain function, which adds no source position.
    EXPECT_NE(traces[0].find("test_host.cpp:"), std::string::npos);
    EXPECT_NE(traces[0].find(": value 42"), std::string::npos);
    EXPECT_EQ(traces[1], "plain line");
    XQ_ASSERT(1 == 2);
    // The failed check arrives as a debug line and not as a trace, with the expression's source
    // text quoted in it.
    auto debugs = m_host.Debugs();
    ASSERT_EQ(debugs.size(), 1u);
    EXPECT_NE(debugs[0].find("ASSERT: file "), std::string::npos);
    EXPECT_NE(debugs[0].find("assertion failed for '1 == 2'.\n"), std::string::npos);
}

TEST_F(HostTest, LongTraceLinesAreNotCut) {
    std::string longText(5000, 'x');
    XQTrace("%s", longText.c_str());
    ASSERT_EQ(m_host.Traces().size(), 1u);
    EXPECT_EQ(m_host.Traces()[0].size(), 5000u);
}

struct CodeSetCase {
    const char* name;
    const char* from;
    const char* to;
    std::string in;
    // Either 0 or -1; the test folds any nonzero result into -1 before comparing, so the exact
    // error code is not fixed here.
    int rc;
    std::string out;
};

TEST_F(HostTest, CodeSetConversion) {
    const CodeSetCase cases[] = {
        {"gbk_to_utf8", "GBK", "UTF-8", "\xD6\xD0\xCE\xC4", 0, "\xE4\xB8\xAD\xE6\x96\x87"},
        {"utf8_to_gbk", "UTF-8", "GBK", "\xE4\xB8\xAD\xE6\x96\x87", 0, "\xD6\xD0\xCE\xC4"},
        {"latin1_to_utf8", "ISO8859-1", "UTF-8", "\xE9", 0, "\xC3\xA9"},
        {"latin1_dash_name", "ISO-8859-1", "UTF-8", "\xE9", 0, "\xC3\xA9"},
        {"ascii_identity", "UTF-8", "UTF-8", "abc", 0, "abc"},
        {"empty", "UTF-8", "GBK", "", 0, ""},
        {"invalid_utf8", "UTF-8", "GBK",
         "a\xFF"
         "b",
         -1, "keep"},
        {"cut_utf8", "UTF-8", "GBK", "\xE4\xB8", -1, "keep"},
        {"unmappable", "UTF-8", "ISO8859-1", "\xE4\xB8\xAD", -1, "keep"},
        {"unknown_set", "EBCDIC", "UTF-8", "abc", -1, "keep"},
    };
    // A second time over the descriptors the first pass left behind, after its failures too.
    for (int pass = 1; pass <= 2; ++pass) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " pass " + std::to_string(pass));
            // Starting from a known text shows that a refused conversion leaves the caller's
            // output untouched, even when valid characters came before the bad byte, as in "a\xFF"
            // followed by "b".
            std::string out = "keep";
            EXPECT_EQ(OrbGlobalUtils::OrbCodeSetConvert(c.from, c.to, c.in, out) != 0 ? -1 : 0, c.rc);
            EXPECT_EQ(out, c.out);
        }
    }
}

// A conversion cut off in the middle of a character leaves nothing behind for the next one on
// the same thread, and other threads convert at the same time with their own descriptors.
TEST_F(HostTest, ConversionsStartAfreshOnEveryThread) {
    // Each round follows a failure with a good conversion in both directions. If the lone lead
    // byte 0xD6 stayed pending in a reused descriptor, the next input would be paired wrongly and
    // be counted in the result.
    auto convertAll = [] {
        int wrong = 0;
        for (int i = 0; i < 200; ++i) {
            std::string out;
            if (OrbGlobalUtils::OrbCodeSetConvert("GBK", "UTF-8", "\xD6", out) == 0) ++wrong;  // half a character
            if (OrbGlobalUtils::OrbCodeSetConvert("GBK", "UTF-8", "\xD6\xD0", out) != 0 || out != "\xE4\xB8\xAD")
                ++wrong;
            if (OrbGlobalUtils::OrbCodeSetConvert("UTF-8", "GBK", "\xE4\xB8\xAD", out) != 0 || out != "\xD6\xD0")
                ++wrong;
        }
        return wrong;
    };
    // Starting at -1 makes a thread that never stored its count fail the final comparison. Each
    // thread writes only its own element and the vector is not resized meanwhile, so no lock is
    // needed; joining comes before the reading.
    std::vector<int> wrong(4, -1);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < wrong.size(); ++t)
        threads.emplace_back([&wrong, &convertAll, t] { wrong[t] = convertAll(); });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(convertAll(), 0);
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// 100000 characters take 2 bytes each in GBK and 3 in UTF-8, so 200000 bytes grow to 300000. An
// output buffer sized like the input would not hold them.
TEST_F(HostTest, LargeConversionIsWhole) {
    std::string in;
    for (int i = 0; i < 100000; ++i) in += "\xD6\xD0";
    std::string out;
    ASSERT_EQ(OrbGlobalUtils::OrbCodeSetConvert("GBK", "UTF-8", in, out), 0);
    EXPECT_EQ(out.size(), 300000u);
}

TEST_F(HostTest, AppFileModes) {
    std::string path = m_dir.Path() + "f.txt";
    {
        // The inner block ends the writer's life before the same path is opened for reading.
        COrbAppFile writer(path.c_str(), COrbAppFile::ModeWriteWithHeader, 0, CProcID(3022, 0));
        ASSERT_EQ(writer.GetResult(), 0);
        std::fputs("hello", writer.GetFile());
        // C requires a repositioning or a flush between writing and reading on one stream, so this
        // is needed for the read that follows.
        std::rewind(writer.GetFile());
        char back[8] = {};
        ASSERT_EQ(std::fread(back, 1, 5, writer.GetFile()), 5u);  // mode 19 reads back
        EXPECT_STREQ(back, "hello");
    }
    COrbAppFile reader;
    ASSERT_EQ(reader.Open(path.c_str(), COrbAppFile::ModeRead, 0, CProcID(3022, 0)), 0);
    EXPECT_EQ(reader.Close(), 0);
    // A closed file no longer reports success, so the result tells whether the object is usable
    // now, not whether the last call worked.
    EXPECT_NE(reader.GetResult(), 0);
    COrbAppFile missing((m_dir.Path() + "none/x").c_str(), COrbAppFile::ModeRead, 0, CProcID());
    EXPECT_NE(missing.GetResult(), 0);
    EXPECT_EQ(missing.GetFile(), nullptr);
    COrbAppFile badMode(path.c_str(), 42, 0, CProcID());
    EXPECT_NE(badMode.GetResult(), 0);
}

TEST_F(HostTest, DirectoriesAndFiles) {
    std::string sub = m_dir.Path() + "sub";
    ORB_OS::mkdir(sub.c_str(), 0755, "UTF-8");
    m_dir.Write("sub/a.txt", "a");
    m_dir.Write("sub/b.txt", "b");
    struct stat st {};
    ASSERT_EQ(ORB_OS::stat((sub + "/a.txt").c_str(), &st, "UTF-8"), 0);
    EXPECT_TRUE(st.st_mode & 0x8000);
    DIR* dir = ORB_OS::opendir(sub.c_str(), "UTF-8");
    ASSERT_NE(dir, nullptr);
    // A set, because directory order is unspecified and a listing may also hold "." and "..".
    std::set<std::string> names;
    struct dirent entry {};
    // The end of the directory is signalled by a zero return with a null result, so the loop has
    // to test both.
    struct dirent* result = nullptr;
    while (ORB_OS::readdir_r(dir, &entry, &result) == 0 && result) names.insert(result->d_name);
    ORB_OS::closedir(dir);
    EXPECT_TRUE(names.count("a.txt") && names.count("b.txt"));
    EXPECT_EQ(ORB_OS::opendir((m_dir.Path() + "nothing").c_str(), "UTF-8"), nullptr);
    EXPECT_EQ(ORB_OS::rename((sub + "/a.txt").c_str(), (sub + "/c.txt").c_str(), -1, "UTF-8"), 0);
    EXPECT_EQ(ORB_OS::rename((sub + "/none").c_str(), (sub + "/d").c_str(), -1, "UTF-8"), -1);
    EXPECT_EQ(ORB_OS::unlink((sub + "/c.txt").c_str(), "UTF-8"), 0);
    EXPECT_NE(ORB_OS::unlink((sub + "/c.txt").c_str(), "UTF-8"), 0);
}

// Opens are counted from one: with 2 set, the first succeeds, the second returns null and the
// third succeeds again, which leaves one fault counted.
TEST(FaultingHost, FailsTheNthOpenOnly) {
    xqtest::TempDir dir;
    std::string path = dir.Write("x", "x");
    xqtest::FaultingHost host;
    XQScopedHost scope(&host);
    host.FailOpenAt(2);
    FILE* first = ORB_OS::fopen(path.c_str(), "r", "UTF-8");
    FILE* second = ORB_OS::fopen(path.c_str(), "r", "UTF-8");
    FILE* third = ORB_OS::fopen(path.c_str(), "r", "UTF-8");
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    EXPECT_EQ(host.Faults(), 1);
    // The expectations above do not stop the test, so a stream may still be null here, and closing
    // a null stream is undefined.
    if (first) std::fclose(first);
    if (third) std::fclose(third);
}

TEST(HostSeam, ScopedHostRestoresThePrevious) {
    XQHost* before = CurrentHost();
    {
        xqtest::RecordingHost host;
        // Declared after the host, so it is destroyed first and the previous host is current again
        // before this one goes away.
        XQScopedHost scope(&host);
        EXPECT_EQ(CurrentHost(), &host);
    }
    EXPECT_EQ(CurrentHost(), before);
}

struct NumberCase {
    const char* text;
    bool ok;
    // Compared only when the text is accepted; otherwise the variable must keep its earlier value.
    int value;
};

TEST(HostNumbers, StrToInt) {
    // Blanks around a number are accepted, but blanks alone are not. 2147483648 is one above the
    // largest int and is refused, while the lowest value fits; it is written as a subtraction
    // because the literal 2147483648 is itself too large for an int.
    const NumberCase cases[] = {{"12", true, 12}, {" -3 ", true, -3},       {"", false, 0},
                                {"1x", false, 0}, {"2147483648", false, 0}, {"-2147483648", true, -2147483647 - 1},
                                {"   ", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int value = 99;
        EXPECT_EQ(StrToInt(RWCString(c.text), value, 10), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 99);
    }
}

TEST(HostNumbers, NumberListsAndNEIds) {
    std::vector<int> values;
    ASSERT_TRUE(StrToNumList(RWCString("1&2,3"), values));
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3}));
    // The 1 before the bad part is valid, yet the list must still hold the earlier three numbers:
    // a failed parse delivers no partial result.
    EXPECT_FALSE(StrToNumList(RWCString("1&x"), values));
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3}));
    unsigned long ne = 0;
    // The limit is 32 bits whatever the width of unsigned long: 4294967295 is accepted and the
    // next number is refused.
    EXPECT_TRUE(XQStr2NEID("4294967295", ne));
    EXPECT_EQ(ne, 4294967295ul);
    EXPECT_FALSE(XQStr2NEID("4294967296", ne));
    EXPECT_FALSE(XQStr2NEID("12a", ne));
    EXPECT_FALSE(XQStr2NEID("", ne));
    EXPECT_EQ(XQNEID2Str(65537), "65537");
    EXPECT_EQ(IntToStr(-12, false), "-12");
    std::string formatted;
    XQFormat(formatted, "%s-%04d", "ne", 7);
    EXPECT_EQ(formatted, "ne-0007");
}

TEST(HostTime, FixedClockAndSeededRandom) {
    xqtest::RecordingHost host;
    XQScopedHost scope(&host);
    host.FixClock(1700000000);
    int64_t now = 0;
    GetSysTime(now);
    EXPECT_EQ(now, 1700000000);
    // Only the round trip is checked, so the test does not depend on the machine's time zone.
    EXPECT_EQ(XQUTC2LOCAL(XQLOCAL2UTC(now)), now);
    // Seeding again with the same number must replay the same sequence, and values stay within 0
    // to 32767.
    XQSeedRand(7);
    int a = XQRand(), b = XQRand();
    XQSeedRand(7);
    EXPECT_EQ(XQRand(), a);
    EXPECT_EQ(XQRand(), b);
    EXPECT_GE(a, 0);
    EXPECT_LE(a, 32767);
    XQSleepMs(5000);
    EXPECT_EQ(host.SleptMs(), 5000u);
}

}  // namespace

namespace {

struct RootsCase {
    const char* name;
    const char* libraryFile;
    const char* libdirToRoot;
    // In order of preference; the comparison is between vectors, so order and duplicates count.
    std::vector<std::string> roots;
};

// Printed by its name, so that a test's name and messages hold no addresses.
void PrintTo(const RootsCase& c, std::ostream* os) { *os << c.name; }

class RootsBesideLibraryTest : public testing::TestWithParam<RootsCase> {};

TEST_P(RootsBesideLibraryTest, ListsTheShareDirectoryOfThePrefix) {
    const RootsCase& c = GetParam();
    EXPECT_EQ(NSXQ_util::detail::RootsBesideLibrary(c.libraryFile, c.libdirToRoot), c.roots);
}

// The relative path is resolved against the library's directory: "/opt/xq/lib/x86_64-linux-gnu"
// with "../../share/xq_scriptutil" gives "/opt/xq/share/xq_scriptutil/". A share directory one
// level up is listed too, here "/opt/xq/lib/share/xq_scriptutil/"; in the plain lib layout both
// agree and appear once. An absolute path is taken as it is and comes first. A library name
// without a directory gives no roots.
INSTANTIATE_TEST_SUITE_P(
    Layouts, RootsBesideLibraryTest,
    testing::ValuesIn(std::vector<RootsCase>{
        {"lib", "/opt/xq/lib/libxq_scriptutil.so.1", "../share/xq_scriptutil", {"/opt/xq/share/xq_scriptutil/"}},
        {"multiarch",
         "/opt/xq/lib/x86_64-linux-gnu/libxq_scriptutil.so.1",
         "../../share/xq_scriptutil",
         {"/opt/xq/share/xq_scriptutil/", "/opt/xq/lib/share/xq_scriptutil/"}},
        {"multiarch_unknown_to_the_build",
         "/opt/xq/lib/x86_64-linux-gnu/libxq_scriptutil.so.1",
         "",
         {"/opt/xq/lib/share/xq_scriptutil/", "/opt/xq/share/xq_scriptutil/"}},
        {"lib64", "/usr/lib64/libxq_scriptutil.so", "../share/xq_scriptutil", {"/usr/share/xq_scriptutil/"}},
        {"absolute_datadir",
         "/opt/xq/lib/libxq_scriptutil.so",
         "/srv/xq/root",
         {"/srv/xq/root/", "/opt/xq/share/xq_scriptutil/"}},
        {"no_directory", "libxq_scriptutil.so", "../share/xq_scriptutil", {}},
    }),
    [](const testing::TestParamInfo<RootsCase>& param) { return std::string(param.param.name); });

TEST(DefaultRoot, FirstPlaceHoldingTheTablesWins) {
    xqtest::TempDir empty, installed;
    // This file under the tables directory is what tells the second place from the first, which
    // exists but is empty.
    installed.Write(std::string(NSXQ_util::kRootTablesDir) + "script_enum.xml", "<r/>");
    xqtest::RecordingHost host;
    NSXQ_util::XQScopedHost scope(&host);
    std::atomic<bool> traced{false};
    EXPECT_EQ(NSXQ_util::detail::ChooseRoot({empty.Path(), installed.Path(), "/usr/local/share/x/"}, traced),
              installed.Path());
    EXPECT_FALSE(traced);
    EXPECT_TRUE(host.Traces().empty());
}

TEST(DefaultRoot, NoPlaceHoldingTheTablesIsTracedOnceWithEveryPlace) {
    xqtest::TempDir first, second;
    xqtest::RecordingHost host;
    NSXQ_util::XQScopedHost scope(&host);
    // The flag belongs to the caller and is what limits the trace to one: the first failed choice
    // sets it, and the second call finds it set and stays silent while returning the same root.
    std::atomic<bool> traced{false};
    const std::vector<std::string> places = {first.Path(), second.Path(), "/no/such/root/"};
    EXPECT_EQ(NSXQ_util::detail::ChooseRoot(places, traced), "/no/such/root/");  // the configured one
    EXPECT_EQ(NSXQ_util::detail::ChooseRoot(places, traced), "/no/such/root/");
    ASSERT_EQ(host.Traces().size(), 1u);
    const std::string line = host.Traces()[0];
    for (const auto& place : places) EXPECT_NE(line.find(place), std::string::npos) << line;
    EXPECT_NE(line.find(NSXQ_util::kRootTablesDir), std::string::npos) << line;
    EXPECT_NE(line.find("rootpath.cpp:"), std::string::npos) << line;
}

TEST(LibraryVersion, IsThePackageVersion) {
    EXPECT_STREQ(NSXQ_script::GetLibraryVersion(), XQ_EXPECTED_LIBRARY_VERSION);
}

// The choice falls back to the last place when none holds the tables, so the configured root has
// to come last. The check for an empty list must stop the test, since taking the last element of
// an empty vector is undefined.
TEST(DefaultRoot, CandidatesEndWithTheConfiguredRoot) {
    std::vector<std::string> roots = NSXQ_util::GetDefaultRootCandidates();
    ASSERT_FALSE(roots.empty());
    EXPECT_EQ(roots.back(), XQ_DEFAULT_ROOT);
    for (const auto& root : roots) EXPECT_EQ(root.back(), '/') << root;
}

}  // namespace
