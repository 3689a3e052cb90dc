// The post-analysis registry: registration order is call order, the first false stops the
// run, duplicates run twice, registration works from static objects and alongside runs.
//
// Registrations last for the whole test process, so every function here acts only on
// commands whose names start with "pa-test-" and passes every other command untouched.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scriptutil/mmlcmd.h"
#include "scriptutil/mmlparser.h"

namespace {

using NSXQ_script::AutoRegisterPostAnalyseFunc;
using NSXQ_script::MMLCmdStruct;
using NSXQ_script::RunPostAnalyseFuncs;

// Held by Log and TakeLog around each use of g_log, since registered functions can be called from
// several threads at once, as in RegistrationAlongsideRuns.
std::mutex g_logLock;
std::vector<std::string> g_log;

// The filter that keeps the tests apart: a function that finds another command's name logs and
// counts nothing and returns true.
bool Ours(const MMLCmdStruct& cmd, const char* name) { return cmd.cmdName == name; }

void Log(const std::string& entry) {
    std::lock_guard<std::mutex> guard(g_logLock);
    g_log.push_back(entry);
}

// Swapping under the lock hands over the entries and empties g_log in one step. Tests call it
// before a run to drop leftovers and after it to read that run alone.
std::vector<std::string> TakeLog() {
    std::lock_guard<std::mutex> guard(g_logLock);
    std::vector<std::string> out;
    out.swap(g_log);
    return out;
}

bool StaticSeen(MMLCmdStruct& cmd) {
    if (Ours(cmd, "pa-test-static")) Log("static");
    return true;
}

// Registered while the test program loads, before main starts ACE.
const AutoRegisterPostAnalyseFunc g_staticRegistration(&StaticSeen);

// The empty parameter added here is what OrderSecond counts, so the log shows both the call order
// and that the change reached the next function.
bool OrderFirst(MMLCmdStruct& cmd) {
    if (Ours(cmd, "pa-test-order") || Ours(cmd, "pa-test-stop")) {
        Log("first");
        cmd.paraList.emplace_back();  // a function may change the record
    }
    return true;
}

// Returns false for "pa-test-stop" only, which must end the run before OrderThird; for
// "pa-test-order" it logs the same entry and lets the run go on.
bool OrderSecond(MMLCmdStruct& cmd) {
    if (Ours(cmd, "pa-test-order") || Ours(cmd, "pa-test-stop")) {
        Log("second saw " + std::to_string(cmd.paraList.size()));
        return !Ours(cmd, "pa-test-stop");
    }
    return true;
}

bool OrderThird(MMLCmdStruct& cmd) {
    if (Ours(cmd, "pa-test-order") || Ours(cmd, "pa-test-stop")) Log("third");
    return true;
}

bool Twice(MMLCmdStruct& cmd) {
    if (Ours(cmd, "pa-test-twice")) Log("twice");
    return true;
}

std::atomic<int> g_assignedCalls{0};

// Adds one per registration of this function, so the count after a run tells how often it has been
// registered.
bool Assigned(MMLCmdStruct& cmd) {
    if (Ours(cmd, "pa-test-assigned")) ++g_assignedCalls;
    return true;
}

std::atomic<int> g_concurrentCalls{0};

bool Concurrent(MMLCmdStruct& cmd) {
    if (Ours(cmd, "pa-test-concurrent")) ++g_concurrentCalls;
    return true;
}

MMLCmdStruct Named(const char* name) {
    MMLCmdStruct cmd;
    cmd.cmdName = name;
    return cmd;
}

TEST(PostAnalyse, StaticRegistrationRuns) {
    TakeLog();
    MMLCmdStruct cmd = Named("pa-test-static");
    EXPECT_TRUE(RunPostAnalyseFuncs(cmd));
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"static"});
}

TEST(PostAnalyse, RegistrationOrderAndEarlyStop) {
    // Function-local statics are built once per process, so repeating the tests with
    // --gtest_repeat does not register the three functions again, which would double the log
    // entries.
    static const AutoRegisterPostAnalyseFunc first(&OrderFirst);
    static const AutoRegisterPostAnalyseFunc second(&OrderSecond);
    static const AutoRegisterPostAnalyseFunc third(&OrderThird);
    TakeLog();

    MMLCmdStruct all = Named("pa-test-order");
    EXPECT_TRUE(RunPostAnalyseFuncs(all));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"first", "second saw 1", "third"}));
    EXPECT_EQ(all.paraList.size(), 1u);

    MMLCmdStruct stopped = Named("pa-test-stop");
    EXPECT_FALSE(RunPostAnalyseFuncs(stopped));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"first", "second saw 1"}));  // third never called
}

TEST(PostAnalyse, OtherCommandsPassEveryFunction) {
    MMLCmdStruct cmd = Named("pa-unrelated");
    TakeLog();
    EXPECT_TRUE(RunPostAnalyseFuncs(cmd));
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_TRUE(cmd.paraList.empty());
}

TEST(PostAnalyse, DuplicateRegistrationRunsTwice) {
    static const AutoRegisterPostAnalyseFunc once(&Twice);
    static const AutoRegisterPostAnalyseFunc again(&Twice);
    TakeLog();
    MMLCmdStruct cmd = Named("pa-test-twice");
    EXPECT_TRUE(RunPostAnalyseFuncs(cmd));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"twice", "twice"}));
}

TEST(PostAnalyse, NullEntryIsSkipped) {
    // The null entry stays in the list for later runs too, so the other tests also depend on its
    // being passed over.
    static const AutoRegisterPostAnalyseFunc null(nullptr);
    MMLCmdStruct cmd = Named("pa-unrelated");
    EXPECT_TRUE(RunPostAnalyseFuncs(cmd));
}

TEST(PostAnalyse, AssignmentRegistersNothing) {
    MMLCmdStruct cmd = Named("pa-test-assigned");
    // The registrations below are not static, so each repetition of this test adds two. The first
    // run measures what is already there: 0 the first time, 2 the second, when the final count
    // must be 4.
    g_assignedCalls = 0;
    RunPostAnalyseFuncs(cmd);
    const int before = g_assignedCalls.exchange(0);

    AutoRegisterPostAnalyseFunc registration(&Assigned);    // one registration
    registration = AutoRegisterPostAnalyseFunc(&Assigned);  // one for the temporary, none for "="
    EXPECT_TRUE(RunPostAnalyseFuncs(cmd));
    EXPECT_EQ(g_assignedCalls.load(), before + 2);
}

// Registering while other threads run the functions must neither lose a registration nor
// corrupt the list.
TEST(PostAnalyse, RegistrationAlongsideRuns) {
    const int kRegistrars = 2;
    const int kEach = 20;
    MMLCmdStruct probe = Named("pa-test-concurrent");
    g_concurrentCalls = 0;
    RunPostAnalyseFuncs(probe);
    const int before = g_concurrentCalls.exchange(0);  // earlier repetitions of this test
    std::atomic<bool> stop{false};
    std::vector<std::thread> runners;
    for (int i = 0; i < 4; ++i) {
        // Runners use a name that no function acts on, so they walk the list without touching
        // g_concurrentCalls.
        runners.emplace_back([&stop] {
            while (!stop.load()) {
                MMLCmdStruct cmd = Named("pa-unrelated");
                RunPostAnalyseFuncs(cmd);
            }
        });
    }
    std::vector<std::thread> registrars;
    for (int i = 0; i < kRegistrars; ++i) {
        registrars.emplace_back([] {
            // The object is gone after each pass of the loop, but its registration stays. The
            // lambda needs no capture for kEach, a constant known at compile time.
            for (int j = 0; j < kEach; ++j) AutoRegisterPostAnalyseFunc registration(&Concurrent);
        });
    }
    // The registrars are joined before stop is set, so the runners keep walking the list until the
    // last registration is in. All threads are joined before stop, which the runners hold by
    // reference, goes away.
    for (std::thread& t : registrars) t.join();
    stop = true;
    for (std::thread& t : runners) t.join();

    EXPECT_TRUE(RunPostAnalyseFuncs(probe));
    // One call per registration: 2 registrars with 20 each must add exactly 40, and a lost entry
    // would make the count smaller.
    EXPECT_EQ(g_concurrentCalls.load(), before + kRegistrars * kEach);
}

}  // namespace
