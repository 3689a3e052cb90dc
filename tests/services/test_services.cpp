/*
 * Exercises small services that scripts lean on: reading decimal numbers, a scoped restore flag,
 * clock and time zone conversion, the wait for a database backup and the default encoding. They
 * reach the platform through the current host, so a recording host can fix the clock and count
 * sleeps instead of really waiting. The backup test installs a host of its own for each case, on
 * top of the fixture's one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "number_texts.h"
#include "progress_fixture.h"
#include "recording_host.h"
#include "scriptutil/scriptservices.h"
#include "scriptutil/sendgauge.h"
#include "xqplatform/xqhost.h"

using namespace NSXQ_script;

namespace {

using ServicesTest = xqtest::ProgressFixture;

// The whole text has to be digits, so a sign, a blank or a trailing letter refuses it, and so does
// a zero byte in the middle. The value decides the upper limit, not the length: many leading zeros
// before 12 are accepted, while 2147483648 is one too many.
TEST_F(ServicesTest, StrictDecimalReader) {
    xqtest::ExpectNumberTexts(Str2ULong,
                              {
                                  {"007", true, 7},
                                  {"0", true, 0},
                                  {"2147483647", true, 2147483647ul},
                                  {"", false, 0},
                                  {"-1", false, 0},
                                  {" 1", false, 0},
                                  {"1 ", false, 0},
                                  {"1a", false, 0},
                                  {"+1", false, 0},
                                  {"\xC3\xA9", false, 0},
                                  {std::string("1\0"
                                               "2",
                                               3),
                                   false, 0},
                                  {"2147483648", false, 0},  // beyond the host's integer reader
                                  {"99999999999999999999999", false, 0},
                                  {"000000000000000000000012", true, 12},
                              },
                              99);
}

TEST_F(ServicesTest, RestoreFlagLastsForItsScope) {
    EXPECT_FALSE(RestoreNEdataFlag::GetFlagNESciptFileToRestoreNEdata());
    {
        RestoreNEdataFlag outer(true);
        // The argument does not decide the result: false is passed here and true comes back, and
        // after the scopes the reverse holds.
        EXPECT_TRUE(GetFlagNESciptFileToRestoreNEdata(false));
        {
            RestoreNEdataFlag inner(false);
            EXPECT_FALSE(RestoreNEdataFlag::GetFlagNESciptFileToRestoreNEdata());
        }
        // The end of the inner scope does not bring back the outer object's true; the flag stays
        // off although outer is still alive.
        EXPECT_FALSE(RestoreNEdataFlag::GetFlagNESciptFileToRestoreNEdata());
    }
    {
        RestoreNEdataFlag outer(false);
        RestoreNEdataFlag inner(true);
        EXPECT_TRUE(RestoreNEdataFlag::GetFlagNESciptFileToRestoreNEdata());
    }
    EXPECT_FALSE(GetFlagNESciptFileToRestoreNEdata(true));
    // One line for each constructor, in order of construction; the destructors write nothing.
    std::vector<std::string> expected = {"RestoreNEdataFlag 1.", "RestoreNEdataFlag 0.", "RestoreNEdataFlag 0.",
                                         "RestoreNEdataFlag 1."};
    EXPECT_EQ(m_host.Debugs(), expected);
}

TEST_F(ServicesTest, TimeGoesThroughTheHost) {
    const int64_t t = 1236997321;  // 2009-03-14 02:22:01 UTC
    m_host.FixClock(t);
    int64_t seconds = 0;
    GetSysTime(seconds);
    EXPECT_EQ(seconds, t);

    time_t raw = static_cast<time_t>(t);
    // The C library works out the expected fields in the zone of the machine, so the test holds
    // wherever it runs.
    struct tm expectedLocal {
    }, expectedUtc{};
    ASSERT_NE(::localtime_r(&raw, &expectedLocal), nullptr);
    ASSERT_NE(::gmtime_r(&raw, &expectedUtc), nullptr);

    struct tm local {};
    GetSysTime(local);
    // mktime reads the fields as local time, so getting the same seconds back proves the
    // conversion in any zone.
    EXPECT_EQ(std::mktime(&local), raw);
    struct tm fromUtc {};
    XQUTC2LOCAL(t, fromUtc);
    EXPECT_EQ(fromUtc.tm_hour, expectedLocal.tm_hour);
    EXPECT_EQ(fromUtc.tm_mday, expectedLocal.tm_mday);
    struct tm utc {};
    XQLOCAL2UTC(expectedLocal, utc);
    // tm_year counts from 1900 and tm_mon from 0, so 109 and 2 stand for March 2009.
    EXPECT_EQ(utc.tm_year, 109);
    EXPECT_EQ(utc.tm_mon, 2);
    EXPECT_EQ(utc.tm_mday, 14);
    EXPECT_EQ(utc.tm_hour, 2);
    EXPECT_EQ(utc.tm_min, 22);
    EXPECT_EQ(utc.tm_sec, 1);
}

TEST_F(ServicesTest, BackupWaitSleepsInStepsThroughTheHost) {
    // A step is 40000 ms of recorded sleep: three steps make 120000, and the wait gives up after
    // 180 steps, which is 7200000 ms or two hours. The -1 keeps the backup running throughout.
    const struct {
        const char* name;
        int blockedChecks;
        bool sendGauge;
        unsigned long sleptMs;
        int steps;
        std::vector<int> reports;
    } cases[] = {
        {"no backup", 0, true, 0, 0, {}},
        {"backup ends during the third sleep", 3, false, 120000, 3, {}},
        {"the same with the gauge", 3, true, 120000, 3, {1, 2, 3}},
        {"backup outlasts two hours", -1, false, 7200000, 180, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xqtest::RecordingHost host;
        NSXQ_util::XQScopedHost scope(&host);
        xqtest::RecordingListener listener;
        host.Progress().SetListener(&listener);
        // The reports 1, 2, 3 count from zero, so the gauge is reset and given its total before
        // the wait starts.
        ResetGaugeData();
        ASSERT_TRUE(ResetTotalCount(100, 100));  // one per cent per step
        host.SetBackupBlocked(c.blockedChecks);
        XQDBBackUpChecker checker("import");
        checker.RunFirst(c.sendGauge);
        EXPECT_EQ(host.SleptMs(), c.sleptMs);
        int traced = 0;
        for (const auto& t : host.Traces())
            traced += t.find("Import wait:Waiting database backup finished") != std::string::npos;
        EXPECT_EQ(traced, c.steps);
        EXPECT_EQ(listener.Percents(), c.reports);
        // The listener is destroyed before the host, so it is detached first and the host keeps no
        // pointer to a dead object.
        host.Progress().SetListener(nullptr);
    }
}

TEST_F(ServicesTest, EncodingWithoutConfigurationIsUtf8) { EXPECT_STREQ(GetCfgEncoding(), "UTF-8"); }

}  // namespace
