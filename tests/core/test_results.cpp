/*
 * Checks the accumulators that collect operation, port and script results, first as plain objects
 * and then as the per-thread instances behind XQScriptErrMgr. Instance creates the calling
 * thread's accumulator on demand and enters it in a shared, locked map; Destroy or the end of the
 * thread removes it. Tests on the main thread share one accumulator, so it is destroyed after each
 * of them, and tests that count entries compare with a number taken beforehand.
 */
#include <gtest/gtest.h>

#include <ace/Guard_T.h>
#include <thread>
#include <vector>

#include "libstatics_results.h"
#include "scriptutil/scriptresult.h"

using namespace NSXQ_script;

namespace {

// Number of threads that currently have an accumulator. The map is shared by all threads, so its
// size is read under its lock.
size_t Accumulators() {
    ScriptResultMap& results = ScriptResults();
    ACE_Guard<ACE_Thread_Mutex> guard(results.lock);
    return results.byThread.size();
}

class ResultTest : public testing::Test {
protected:
    // Destroy works on the calling thread alone. That is enough here because the tests run on one
    // thread and the threads they start clean up for themselves.
    void TearDown() override { XQScriptErrMgr::Destroy(); }
};

TEST_F(ResultTest, ScriptResultAndAddErrorResultGiveEqualRecords) {
    TScriptManagementResult acc;
    acc.AppendScriptResult("a.txt", 12, 0x41017307, "");
    ASSERT_EQ(acc.m_scriptResultList.size(), 1u);
    const TScriptResult& r = acc.m_scriptResultList.front();
    EXPECT_EQ(r.fileName, "a.txt");
    EXPECT_EQ(r.lineNo, 12);
    EXPECT_EQ(r.errorCode, 0x41017307u);
    EXPECT_EQ(r.description, "");

    // The free function writes to the calling thread's accumulator with an empty description, so
    // its record must equal the one appended by hand.
    AddErrorResult("a.txt", 12, 0x41017307);
    ASSERT_EQ(XQScriptErrMgr::Instance()->m_scriptResultList.size(), 1u);
    EXPECT_EQ(XQScriptErrMgr::Instance()->m_scriptResultList.front(), r);
}

// Single values and whole lists can be mixed, and each append goes to the end. The numbers of the
// first port record all differ, so two swapped arguments would show up in the checks below.
TEST_F(ResultTest, AppendsKeepOrderAndFields) {
    TScriptManagementResult acc;
    EXPECT_EQ(acc.m_errorCode, 0);
    acc.AppendOperationResult(0x00090001, 5, 0x41017307);
    acc.AppendOperationResult(std::list<TScriptOperationResult>{{1, 2, 3}, {4, 5, 6}});
    acc.AppendPortOperRslt(0x00090001, 11, 0x00020003, 22, 7, 8, 0x80000001);
    acc.AppendPortOperRslt(std::list<TScriptPortOperationResult>{TScriptPortOperationResult{}});
    acc.AppendScriptResult(std::vector<TScriptResult>{{"v1", 1, "", 1}, {"v2", 2, "d", 2}});
    acc.AppendScriptResult(std::list<TScriptResult>{{"l1", 3, "", 3}});
    acc.AppendScriptResult("b.txt", 4, 0x4000000000000004ul, "desc");  // carried as 32 bits

    // One single result plus a list of two; the two port results aren't counted.
    EXPECT_EQ(acc.GetOperationResultVectorSize(), 3);  // NE results only
    std::vector<uint32_t> neIds;
    for (const auto& r : acc.m_operResultList) neIds.push_back(r.neId);
    EXPECT_EQ(neIds, (std::vector<uint32_t>{0x00090001, 1, 4}));

    ASSERT_EQ(acc.m_portOperResultList.size(), 2u);
    const TScriptPortOperationResult& p = acc.m_portOperResultList.front();
    EXPECT_EQ(p.neId, 0x00090001u);
    EXPECT_EQ(p.extra1, 11u);
    EXPECT_EQ(p.shelfSlot, 0x00020003u);
    EXPECT_EQ(p.extra2, 22u);
    EXPECT_EQ(p.portId, 7u);
    EXPECT_EQ(p.configItem, 8u);
    EXPECT_EQ(p.errorCode, 0x80000001u);

    std::vector<std::string> names;
    for (const auto& r : acc.m_scriptResultList) names.push_back(r.fileName.std());
    EXPECT_EQ(names, (std::vector<std::string>{"v1", "v2", "l1", "b.txt"}));
    // Only the low 32 bits of the error code are stored: 0x4000000000000004 becomes 4.
    EXPECT_EQ(acc.m_scriptResultList.back().errorCode, 4u);
    EXPECT_EQ(acc.m_scriptResultList.back().description, "desc");
}

// Appending to the copy must leave the source with its one operation result and no port result, so
// the lists are copied and not shared.
TEST_F(ResultTest, CopiesAreIndependent) {
    TScriptManagementResult source;
    source.AppendOperationResult(1, 2, 3);
    source.AppendScriptResult("a.txt", 1, 2, "");
    source.m_errorCode = 0x42008134;
    TScriptManagementResult copy(source);
    copy.AppendOperationResult(4, 5, 6);
    copy.AppendPortOperRslt(1, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(copy.m_errorCode, 0x42008134);
    EXPECT_EQ(source.GetOperationResultVectorSize(), 1);
    EXPECT_TRUE(source.m_portOperResultList.empty());

    TScriptManagementResult assigned;
    assigned = copy;
    // An assignment that cleared the lists before copying them would lose its own content here;
    // the sizes below show that it doesn't.
    assigned = *&assigned;  // assignment to itself changes nothing
    EXPECT_EQ(assigned.GetOperationResultVectorSize(), 2);
    EXPECT_EQ(assigned.m_portOperResultList.size(), 1u);
    EXPECT_EQ(assigned.m_scriptResultList.size(), 1u);
}

TEST_F(ResultTest, EachThreadHasItsOwnAccumulator) {
    AddErrorResult("main.txt", 1, 1);
    const int kThreads = 4;
    std::vector<std::thread> threads;
    // Both vectors get their full size before the threads start. Each thread writes only its own
    // element, so no lock is needed, and the results are read after the joins.
    std::vector<int> seen(kThreads, -1);
    std::vector<std::string> names(kThreads);
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([i, &seen, &names] {
            // Thread i adds i + 1 results, so every thread expects a different size and a mixed-up
            // accumulator can't pass unnoticed.
            for (int n = 0; n <= i; ++n) AddErrorResult(("t" + std::to_string(i)).c_str(), n, 0x41017307);
            XQScriptErrMgr* mine = XQScriptErrMgr::Instance();
            const size_t at = static_cast<size_t>(i);
            seen[at] = static_cast<int>(mine->m_scriptResultList.size());
            names[at] = mine->m_scriptResultList.back().fileName.std();
            XQScriptErrMgr::Destroy();
        });
    for (auto& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(seen[static_cast<size_t>(i)], i + 1);
        EXPECT_EQ(names[static_cast<size_t>(i)], "t" + std::to_string(i));
    }
    // The main thread's accumulator still holds the single result from the start, neither extended
    // nor destroyed by the others.
    ASSERT_EQ(XQScriptErrMgr::Instance()->m_scriptResultList.size(), 1u);
    EXPECT_EQ(XQScriptErrMgr::Instance()->m_scriptResultList.front().fileName, "main.txt");
}

TEST_F(ResultTest, DestroyTouchesOnlyTheCallingThread) {
    // Removes the main thread's own entry, if there is one, so that the Instance call further down
    // adds exactly one to the count.
    XQScriptErrMgr::Destroy();
    size_t before = Accumulators();
    std::thread([] { XQScriptErrMgr::Destroy(); }).join();  // never called Instance: nothing changes
    EXPECT_EQ(Accumulators(), before);

    XQScriptErrMgr* mine = XQScriptErrMgr::Instance();
    mine->m_errorCode = 0x42008134;
    EXPECT_EQ(Accumulators(), before + 1);
    // This thread destroys while the main thread holds an accumulator; the error code set above
    // must survive.
    std::thread([] { XQScriptErrMgr::Destroy(); }).join();
    EXPECT_EQ(XQScriptErrMgr::Instance()->m_errorCode, 0x42008134);

    XQScriptErrMgr::Destroy();  // a fresh accumulator after Destroy and Instance
    EXPECT_EQ(XQScriptErrMgr::Instance()->m_errorCode, 0);
    EXPECT_TRUE(XQScriptErrMgr::Instance()->m_scriptResultList.empty());
}

// The thread never calls Destroy, yet its entry is gone once join returns. Otherwise the map would
// grow with each finished thread.
TEST_F(ResultTest, AccumulatorOfAnEndedThreadIsDeleted) {
    size_t before = Accumulators();
    std::thread([] { AddErrorResult("gone.txt", 3, 1); }).join();  // ends without Destroy
    EXPECT_EQ(Accumulators(), before);
}

}  // namespace
