/*
 * Drives the script gauge and the import gauge and compares what a recording listener and host saw
 * with worked-out numbers. Code under test is reached through free functions and singletons, so
 * state outlives a call: a span declared with ResetTotalCount sets the weight of later
 * SendIncreaseGauge calls, and ResetGaugeData or Init has to come between independent sequences.
 * The import gauge also drops details repeated within one second, which is why its tests pin the
 * host clock before they send. Further tests cover cancellation, the registration of requests with
 * the progress manager, and several threads reporting at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "progress_fixture.h"
#include "recording_host.h"
#include "scriptutil/sendgauge.h"
#include "scriptutil/tscriptfileimpl.h"
#include "xqplatform/hostapi.h"
#include "xqplatform/xqhost.h"

using namespace NSXQ_script;

namespace {

using GaugeTest = xqtest::ProgressFixture;

// One declared stretch of the gauge: total units together are worth percent, and each entry of
// sends is the unit count of one SendIncreaseGauge call. In the table below the entries of a span
// add up to its total, so no case overruns.
struct Span {
    unsigned long total;
    float percent;
    std::vector<unsigned long> sends;
};

// Spans are played in order on one gauge without a reset between them; expected lists every
// percentage the listener gets over the whole case.
struct SpanCase {
    const char* name;
    std::vector<Span> spans;
    std::vector<int> expected;
};

// Both ends are included, so Range(0, 100) holds 101 values; a from above to gives an empty list.
std::vector<int> Range(int from, int to) {
    std::vector<int> r;
    for (int i = from; i <= to; ++i) r.push_back(i);
    return r;
}

// Percentages are cut to whole numbers, not rounded: three units over 50 stand at 16.67, 33.33 and
// 50, reported as 16, 33 and 50. A unit that doesn't reach a new whole number sends nothing, so
// 200 units of 0.5 give 101 reports, and ten units of 0.1 give only 0 and 1. A later span builds
// on the earlier one: after 40, four units over 60 add 15 each.
TEST_F(GaugeTest, SpansReportEachGrowthOfTheWholePercentage) {
    const SpanCase cases[] = {
        {"half of the range in ten units",
         {{10, 50, std::vector<unsigned long>(10, 1)}},
         {5, 10, 15, 20, 25, 30, 35, 40, 45, 50}},
        {"half of the range in three units", {{3, 50, {1, 1, 1}}}, {16, 33, 50}},
        {"several units at once", {{10, 100, {3, 3, 4}}}, {30, 60, 100}},
        {"spans follow one another", {{2, 40, {1, 1}}, {4, 60, {1, 1, 1, 1}}}, {20, 40, 55, 70, 85, 100}},
        {"half a per cent per unit", {{200, 100, std::vector<unsigned long>(200, 1)}}, Range(0, 100)},
        {"units below one per cent", {{10, 1, std::vector<unsigned long>(10, 1)}}, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The gauge keeps its position and last sent percentage between calls, and the listener
        // keeps its events. Without both resets a case would start where the previous one stopped
        // and compare against old reports.
        ResetGaugeData();
        m_listener.Clear();
        for (const auto& span : c.spans) {
            ASSERT_TRUE(ResetTotalCount(span.total, span.percent));
            for (unsigned long units : span.sends) EXPECT_FALSE(SendIncreaseGauge(units, "step"));
        }
        EXPECT_EQ(m_listener.Percents(), c.expected);
    }
    EXPECT_TRUE(m_host.Debugs().empty());  // no check failed on the way
}

TEST_F(GaugeTest, ReportsCarryTheDetailAndTheCurrentTask) {
    // The scope makes a task current for this thread; its context is what the reports and
    // LatestReport are matched against below.
    NSXQ_util::XQTaskScope task;
    ASSERT_TRUE(ResetTotalCount(4, 100));
    SendIncreaseGauge(1, "first file");
    // A null detail is accepted and arrives as an empty string.
    SendIncreaseGauge(1, nullptr);
    auto events = m_listener.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].task, &task.Context());
    EXPECT_EQ(events[0].percent, 25);
    EXPECT_EQ(events[0].detail, "first file");
    EXPECT_EQ(events[1].detail, "");
    int percent = 0;
    // Starts non-empty, so the check for "" below shows that LatestReport really wrote it.
    std::string detail = "x";
    ASSERT_TRUE(m_host.Progress().LatestReport(&task.Context(), percent, detail));
    EXPECT_EQ(percent, 50);
    EXPECT_EQ(detail, "");
}

// A declaration of 0 per cent succeeds but is ignored, including its unit count. Each unit
// therefore stays worth 50 / 10 = 5, and the second report is 10.
TEST_F(GaugeTest, ZeroPercentKeepsThePreviousSpan) {
    ASSERT_TRUE(ResetTotalCount(10, 50));
    SendIncreaseGauge(1, nullptr);
    EXPECT_TRUE(ResetTotalCount(3, 0));  // changes nothing, ten units still fill the span
    SendIncreaseGauge(1, nullptr);
    EXPECT_EQ(m_listener.Percents(), (std::vector<int>{5, 10}));
}

// Once the gauge has reached 100, the next declaration begins at 0 again. Without that restart the
// span of 50 would be checked as 100 + 50 and fail the range check.
TEST_F(GaugeTest, FullGaugeStartsTheNextSpanAtZero) {
    ASSERT_TRUE(ResetTotalCount(1, 100));
    SendIncreaseGauge(1, nullptr);
    EXPECT_TRUE(ResetTotalCount(2, 50));
    EXPECT_EQ(DebugsWith("percent + fCurPercent <= 100"), 0);
    EXPECT_TRUE(ResetTotalCount(2, 60));  // from 0 again this overflows the range
    EXPECT_EQ(DebugsWith("assertion failed for 'percent + fCurPercent <= 100'"), 0);
}

// Half of the 60 is used, so the new span would end at 30 + 80 = 110. That is written as a debug
// message, once, while the call still returns true: the check reports and doesn't refuse.
TEST_F(GaugeTest, SpanBeyondTheRangeIsReported) {
    ASSERT_TRUE(ResetTotalCount(2, 60));
    SendIncreaseGauge(1, nullptr);  // stands at 30
    EXPECT_TRUE(ResetTotalCount(2, 80));
    EXPECT_EQ(DebugsWith("assertion failed for 'percent + fCurPercent <= 100'"), 1);
}

// A total of 0 would leave the weight of a unit undefined, so the declaration is refused with a
// debug message. Without a span, an increase returns false early: no event is sent and no
// cancellation is looked up.
TEST_F(GaugeTest, ZeroUnitsDeclareNoSpan) {
    EXPECT_FALSE(ResetTotalCount(0, 10));
    EXPECT_EQ(DebugsWith("assertion failed for 'ulTotal != 0'.\n"), 1);
    EXPECT_FALSE(SendIncreaseGauge(5, "x"));
    EXPECT_TRUE(m_listener.Events().empty());
    EXPECT_EQ(m_listener.CancelQuestions(), 0);  // the manager is not even asked
}

// Sending more units than declared is reported but still counted: 3 units of 25 give 75, past the
// 50 of the span. Only the end of the range is a hard limit, so 5 units of 100 are reported as
// 100. The listener isn't cleared in between and holds both values.
TEST_F(GaugeTest, OverrunIsReportedButNeverLeavesTheRange) {
    ASSERT_TRUE(ResetTotalCount(2, 50));
    SendIncreaseGauge(3, nullptr);
    EXPECT_EQ(DebugsWith("assertion failed for 'ulTotalCount >= ulWillSend'"), 1);
    ResetGaugeData();
    ASSERT_TRUE(ResetTotalCount(1, 100));
    SendIncreaseGauge(5, nullptr);  // 500 per cent
    EXPECT_EQ(m_listener.Percents(), (std::vector<int>{75, 100}));
}

// The new value is compared with the last whole number sent, not with the last value given: after
// 5.7 went out as 5, 5.9 is held back but 6 is sent, although it is only 0.3 higher. 0 is sent on
// a fresh gauge because nothing has been reported yet. Negative values and NAN send nothing, and
// 250 is cut to 100, after which 100.5 brings no growth.
TEST_F(GaugeTest, AbsolutePercentagesAreSentWhenAtLeastOneHigher) {
    const struct {
        float percent;
        bool sent;
    } steps[] = {{-3, false},  {0, true},     {0.5f, false}, {1, true},    {1.9f, false}, {2, true},
                 {5.7f, true}, {5.9f, false}, {6, true},     {NAN, false}, {250, true},   {100.5f, false}};
    std::vector<int> expected = {0, 1, 2, 5, 6, 100};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.percent);
        size_t before = m_listener.Events().size();
        EXPECT_FALSE(SendGuageAndGetCancelOperation(s.percent, "abs"));
        // Checked after each step, so a wrong decision is pinned to its input instead of showing
        // up only in the final list.
        EXPECT_EQ(m_listener.Events().size(), before + (s.sent ? 1 : 0));
    }
    EXPECT_EQ(m_listener.Percents(), expected);
}

// The second unit brings the gauge to 0.2, which is still 0 as a whole number. No report goes out,
// yet the listener must be asked once more, or a long stretch of small units couldn't be canceled.
TEST_F(GaugeTest, ReportBelowTheNextWholeNumberStillAsksAboutCancellation) {
    ASSERT_TRUE(ResetTotalCount(100, 10));  // 0.1 per unit
    SendIncreaseGauge(1, nullptr);          // 0 is sent
    int asked = m_listener.CancelQuestions();
    m_listener.SetCancel(true);
    EXPECT_TRUE(SendIncreaseGauge(1, nullptr));
    EXPECT_EQ(m_listener.CancelQuestions(), asked + 1);
    EXPECT_EQ(m_listener.Percents(), std::vector<int>{0});
}

// One positive answer sticks: after the listener takes its cancel back, both the counted and the
// absolute call still return true. ResetGaugeData clears the remembered answer, and a new run
// starts uncanceled.
TEST_F(GaugeTest, CancellationIsRememberedUntilTheReset) {
    ASSERT_TRUE(ResetTotalCount(10, 100));
    EXPECT_FALSE(SendIncreaseGauge(1, nullptr));
    m_listener.SetCancel(true);  // outside a task only the listener's answer tells
    EXPECT_TRUE(SendIncreaseGauge(1, nullptr));
    m_listener.SetCancel(false);
    EXPECT_TRUE(SendIncreaseGauge(1, nullptr));
    EXPECT_TRUE(SendGuageAndGetCancelOperation(90, nullptr));
    ResetGaugeData();
    EXPECT_FALSE(SendGuageAndGetCancelOperation(0, nullptr));
}

// Cancellation set on the task's context stops reports at once: only the 10 sent before Cancel
// arrives, while later calls return true without an event.
TEST_F(GaugeTest, CanceledTaskGetsNoReports) {
    NSXQ_util::XQTaskScope task;
    ASSERT_TRUE(ResetTotalCount(10, 100));
    EXPECT_FALSE(SendIncreaseGauge(1, nullptr));
    task.Context().Cancel();
    EXPECT_TRUE(SendIncreaseGauge(1, nullptr));
    EXPECT_TRUE(SendGuageAndGetCancelOperation(50, nullptr));
    EXPECT_EQ(m_listener.Percents(), std::vector<int>{10});
    // A listener that cancels marks the task itself.
    NSXQ_util::XQTaskScope other;
    // The other direction: a query to the manager passes the listener's answer on to the context,
    // so the task stays marked without a further question.
    m_listener.SetCancel(true);
    EXPECT_TRUE(NSXQ_util::ProgressMgr::Instance()->IsTaskCanceled(&other.Context()));
    EXPECT_TRUE(other.Context().IsCanceled());
}

// A bare detail doesn't move the gauge; it goes out with the percentage last sent. Before any
// report that is -1, so listeners must accept -1 as "no percentage yet".
TEST_F(GaugeTest, DetailRepeatsTheLastSentPercentage) {
    SendDetail("opening");
    ASSERT_TRUE(ResetTotalCount(4, 100));
    SendIncreaseGauge(1, "one");
    SendDetail("reading a.txt");
    auto events = m_listener.Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].percent, -1);
    EXPECT_EQ(events[0].detail, "opening");
    EXPECT_EQ(events[2].percent, 25);
    EXPECT_EQ(events[2].detail, "reading a.txt");
}

// The import gauge.

TEST_F(GaugeTest, ImportSharesWeighTheIncrements) {
    // With the clock fixed, all sends below fall into one second. They get through because each
    // carries a different detail; a repeated one would be dropped.
    m_host.FixClock(1000);
    XQSCGuageMgr* mgr = XQSCGuageMgr::Instance();
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(XQSCGuageMgr::Instance(), mgr);
    mgr->Init();
    // The file counts divide the increments: 100 per cent of one NE file is a quarter of the NE
    // share, 100 per cent of one port file is half of the port share.
    mgr->SetFileCount(4, 2);
    mgr->SendNeIncGuage(100, "ne1");       // 100 / 4 x 0.6 = 15
    mgr->SendNeIncGuage(50, "ne2");        // 22.5
    // Port files weigh 0.1 by default: 100 / 2 x 0.1 = 5.
    mgr->SendPortIncGuage(100, "port");    // 27.5
    // Network data weighs 0.3 and isn't divided by a file count: 100 x 0.3 = 30.
    mgr->SendNetIncGuage(100, "net");      // 57.5
    // This increment is added unweighted, so the total passes 100. The listener gets 99, and the
    // trace says that the gauge is at 100.
    ImportScriptSendProgress(50, "step");  // 107.5
    EXPECT_EQ(m_listener.Percents(), (std::vector<int>{15, 22, 27, 57, 99}));
    EXPECT_EQ(TracesWith(">>Script Guage: 57 \n"), 1);
    EXPECT_EQ(TracesWith(">>Script m_TotalGuage: 57 \n"), 1);
    EXPECT_EQ(TracesWith(">>Script Guage is 100 but report 99\n"), 1);

    mgr->SetFileCount(0, 0);  // no files of a kind: nothing happens
    mgr->SendNeIncGuage(100, "ne3");
    mgr->SendPortIncGuage(100, "port2");
    // The five events are those from above. A count of 0 makes the call return without a division
    // and without a report.
    EXPECT_EQ(m_listener.Events().size(), 5u);
}

TEST_F(GaugeTest, ImportGaugeNeverReportsMoreThan99) {
    const struct {
        double total;
        int expected;
        const char* trace;
    } cases[] = {{99.9, 99, ">>Script Guage: 99 \n"},
                 {100, 99, ">>Script Guage is 100 but report 99\n"},
                 {300, 99, ">>Script Guage is 100 but report 99\n"},
                 {-5, 0, ">>Script Guage: 0 \n"}};
    int64_t clock = 5000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        m_host.FixClock(clock++);
        XQSCGuageMgr* mgr = XQSCGuageMgr::Instance();
        mgr->Init();
        // The clock moves on between Init and the send, and again before the next case. Neither
        // Init nor the "x" of the previous case then shares a second with this send, so the
        // duplicate test can't drop it.
        m_host.FixClock(clock++);
        m_listener.Clear();
        // Counted before and after the send because the cases for 100 and 300 expect the same
        // trace text; an absolute count would depend on the order of the table.
        int traced = TracesWith(c.trace);
        mgr->SendStepPercent(c.total, "x");
        EXPECT_EQ(m_listener.Percents(), std::vector<int>{c.expected});
        EXPECT_EQ(TracesWith(c.trace), traced + 1);
    }
}

// A send is dropped only when both the detail and the full time in seconds equal those of the
// previous one. "b.txt" passes again one second later. Null counts as the empty string, so ""
// straight after null in the same second is a repeat. The last step comes exactly 3600 seconds
// later, which a comparison of minute and second alone would take for the same moment.
TEST_F(GaugeTest, RepeatedDetailWithinOneSecondIsDropped) {
    const int64_t t = 1700000000;
    const struct {
        int64_t clock;
        const char* detail;
        bool sent;
    } steps[] = {
        {t, "a.txt", true},     {t, "a.txt", false}, {t, "b.txt", true},   {t + 1, "b.txt", true},
        {t + 1, nullptr, true}, {t + 1, "", false},  {t + 3601, "", true},  // same minute and second an hour later is
                                                                            // no repeat
    };
    // Init runs ten seconds earlier, so the time it notes can't make the first step look like a
    // repeat.
    m_host.FixClock(t - 10);
    XQSCGuageMgr* mgr = XQSCGuageMgr::Instance();
    mgr->Init();
    for (const auto& s : steps) {
        SCOPED_TRACE(s.detail ? s.detail : "(null)");
        m_host.FixClock(s.clock);
        size_t before = m_listener.Events().size();
        // The trace is written only for details that are sent, so its count must move in step with
        // the events.
        int traced = TracesWith(">>Script Guage");
        mgr->SendGuageToC(s.detail);
        EXPECT_EQ(m_listener.Events().size(), before + (s.sent ? 1 : 0));
        EXPECT_EQ(TracesWith(">>Script Guage"), traced + (s.sent ? 1 : 0));
    }
}

// Init leaves an empty detail and the current second as the last send. A null or empty detail
// within that second is therefore a repeat, and nothing goes out.
TEST_F(GaugeTest, InitThenEmptyDetailInTheSameSecondSendsNothing) {
    m_host.FixClock(42);
    XQSCGuageMgr* mgr = XQSCGuageMgr::Instance();
    mgr->Init();
    mgr->SendGuageToC(nullptr);
    mgr->SendGuageToC("");
    EXPECT_TRUE(m_listener.Events().empty());
}

TEST_F(GaugeTest, StepPercentPerKind) {
    const struct {
        const char* name;
        unsigned long ne, port;
        StepFlag flag;
        double expected;
    } cases[] = {
        {"NE file", 4, 2, STEP_NE, 7.5},        {"port file", 4, 2, STEP_PORT, 2.5},
        {"network data", 4, 2, STEP_NET, 10.5}, {"no NE files", 0, 2, STEP_NE, 1},
        {"no port files", 4, 0, STEP_PORT, 1},  {"unknown kind", 4, 2, static_cast<StepFlag>(7), 1},
    };
    XQSCGuageMgr* mgr = XQSCGuageMgr::Instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mgr->Init();
        mgr->SetFileCount(1, 1);
        // With one file and the NE share of 0.6 this sets 1 / 0.6 / 1 x 0.6 = 1, a result that no
        // calculated case produces.
        mgr->SetStepPercent(STEP_NE, 1 / 0.6);  // a known value to see "unchanged"
        ASSERT_DOUBLE_EQ(mgr->GetStepPercent(), 1);
        mgr->SetFileCount(c.ne, c.port);
        mgr->SetStepPercent(c.flag, 50);
        EXPECT_DOUBLE_EQ(mgr->GetStepPercent(), c.expected);
    }
}

TEST_F(GaugeTest, ImportPercentWithDefaultAndOwnShares) {
    XQSCGuageMgr::Instance()->Init();
    // Neither start value is a possible expected result, so the checks prove that both output
    // arguments were written.
    double step = -1, net = -1;
    GetImportPercent(step, net);
    EXPECT_DOUBLE_EQ(step, 0);
    EXPECT_DOUBLE_EQ(net, 9);
    XQSCGuageMgr::Instance()->SetPercent(0.5, 0.2, 0.3);
    XQSCGuageMgr::Instance()->SetFileCount(1, 1);
    // With the NE share set to 0.5 and one file, 100 per cent of it gives 50 instead of the
    // default 60.
    XQSCGuageMgr::Instance()->SendNeIncGuage(100, "ne");
    EXPECT_EQ(m_listener.Percents(), std::vector<int>{50});
    XQSCGuageMgr::Destroy();  // a new gauge starts from the defaults
    GetImportPercent(step, net);
    EXPECT_DOUBLE_EQ(net, 9);
}

// The answer isn't kept from the first call: canceling the context between two calls turns it from
// false to true, through the free function as well as the singleton.
TEST_F(GaugeTest, ImportCancelAsksTheManagerEachTime) {
    NSXQ_util::XQTaskScope task;
    EXPECT_FALSE(IsImportCancel());
    task.Context().Cancel();
    EXPECT_TRUE(IsImportCancel());
    EXPECT_TRUE(XQSCGuageMgr::Instance()->IsCanceled());
}

// Request registration.

TEST_F(GaugeTest, RegistrationLastsAsLongAsTheRecord) {
    // The register object is tied to its scope: construction enters the task in the progress
    // manager with the request's identifiers, and destruction takes it out. The inner block ends
    // the object so that the count can be checked afterwards.
    NSXQ_util::XQTaskScope task;
    NSXQ_util::XQCmdMsg msg;
    msg.ulRequestId = 0x12345678;
    msg.usSourceId = 1;
    msg.usCommandId = 0xBEEF;
    msg.usSequence = 3;
    task.Context().SetCurReqMsg(msg);
    {
        XQGuageRegister reg(&task.Context(), 7);
        NSXQ_util::XQGaugeRecord seen;
        ASSERT_TRUE(m_host.Progress().FindRegistration(&task.Context(), seen));
        EXPECT_EQ(seen.lValue, 7);
        EXPECT_EQ(seen.ulRequestId, 0x12345678u);
        EXPECT_EQ(seen.usSourceId, 1u);
        EXPECT_EQ(seen.usCommandId, 0xBEEFu);
        EXPECT_EQ(seen.usSequence, 3u);
        EXPECT_EQ(seen.usReserved, 0u);
        EXPECT_EQ(m_host.Progress().RegistrationCount(), 1u);
    }
    EXPECT_EQ(m_host.Progress().RegistrationCount(), 0u);
}

// A context without a request still registers, with a request id of 0. A null context is a valid
// key of its own, so both registrations exist side by side.
TEST_F(GaugeTest, RegistrationWithoutRequestAndAssignment) {
    NSXQ_util::XQTaskScope task;
    XQGuageRegister empty(&task.Context(), -2);  // the task serves no request yet
    XQGuageRegister none(nullptr, 5);            // outside a task
    NSXQ_util::XQGaugeRecord seen;
    ASSERT_TRUE(m_host.Progress().FindRegistration(&task.Context(), seen));
    EXPECT_EQ(seen.lValue, -2);
    EXPECT_EQ(seen.ulRequestId, 0u);
    ASSERT_TRUE(m_host.Progress().FindRegistration(nullptr, seen));
    EXPECT_EQ(seen.lValue, 5);

    // After the assignment the entry for the null context carries -2, so the copied value shows up
    // in its registration, while the object stays registered under its own context. If the key
    // were copied too, one entry would be lost and the count would drop to 1.
    none = empty;  // fields copied, registrations unchanged
    EXPECT_EQ(m_host.Progress().RegistrationCount(), 2u);
    ASSERT_TRUE(m_host.Progress().FindRegistration(nullptr, seen));
    EXPECT_EQ(seen.lValue, -2);
}

// Threads that repeat details within one second share the duplicate test: each detail is
// sent once, whichever thread comes first, and a repeat by any thread is dropped.
TEST_F(GaugeTest, ConcurrentRepeatsOfADetailAreSentOnce) {
    // The fixed clock is essential: if the real one moved to the next second during the loop, a
    // repeat would rightly be sent again and the count below would be off.
    m_host.FixClock(1700000000);
    XQSCGuageMgr* mgr = XQSCGuageMgr::Instance();
    mgr->Init();
    const char* const details[] = {"a.txt", "b.txt"};
    for (const char* detail : details) {
        SCOPED_TRACE(detail);
        const size_t before = m_listener.Events().size();
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([mgr, detail] {
                // 8 threads with 50 calls each make 400 calls per detail, from which exactly one
                // event must result.
                for (int i = 0; i < 50; ++i) mgr->SendGuageToC(detail);
            });
        }
        for (std::thread& th : threads) th.join();
        const std::vector<xqtest::RecordingListener::Event> events = m_listener.Events();
        ASSERT_EQ(events.size(), before + 1);
        EXPECT_EQ(events.back().detail, detail);
    }
}

// Script files of other threads hand their descriptions to the count gauge while one task
// drives it: no torn or mixed-up state (ThreadSanitizer sees every field), each description
// reaches the manager, and the task's own reports still rise through its span.
TEST_F(GaugeTest, ConcurrentDescriptionsWhileTheGaugeRuns) {
    constexpr int kDescribers = 4;
    constexpr int kDescriptions = 200;
    constexpr unsigned long kUnits = 400;
    // Holds the describing threads back until the span is declared, so that their calls overlap
    // with the increments.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kDescribers; ++t) {
        threads.emplace_back([t, &go] {
            // Each thread owns its file object; what the threads share is the gauge behind it.
            TScriptFileImpl file;
            const std::string text = "file " + std::to_string(t);
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < kDescriptions; ++i) file.SendDescription(text.c_str());
        });
    }
    ASSERT_TRUE(ResetTotalCount(kUnits, 100));
    go.store(true);
    bool canceled = false;
    // The call stands left of the || so that it runs on every pass. The other way round, one true
    // result would skip the remaining increments.
    for (unsigned long i = 0; i < kUnits; ++i) canceled = SendIncreaseGauge(1, "task") || canceled;
    // The events are counted only after all threads have ended, otherwise late descriptions would
    // be missing.
    for (std::thread& th : threads) th.join();
    EXPECT_FALSE(canceled);

    int described = 0;
    std::vector<int> task;
    for (const xqtest::RecordingListener::Event& e : m_listener.Events()) {
        // -1 is allowed because a description can arrive before the task's first report.
        EXPECT_GE(e.percent, -1);
        EXPECT_LE(e.percent, 100);
        if (e.detail == "task") {
            task.push_back(e.percent);
        } else {
            ++described;
        }
    }
    EXPECT_EQ(described, kDescribers * kDescriptions);
    // 400 units over 100 per cent are 0.25 each, so four of them make one whole number and each
    // value from 0 to 100 is sent once. The descriptions in between must not disturb that series.
    EXPECT_EQ(task, Range(0, 100));
}

}  // namespace
