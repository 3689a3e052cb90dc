// Failing the k-th file operation, for every k in turn: a sweep that shows that no failed
// read, write, flush, sync, close or rename is ever taken for success.
//
// FaultPlan counts the operations of each kind and fails the k-th of the kind it was armed
// for, with a chosen error number. FaultSweepHost serves the library's files through it: every
// file it opens is a stream over the real file whose reads, writes (the bytes that reach the
// file, whether a full buffer, a flush or the closing sends them: a failed flush is a failed
// write here) and closing pass the plan, and so does every rename. Code with system calls of
// its own (file descriptors, syncs, directory renames) asks the same plan with Fail() before
// each call, so that one sweep covers both.
//
// SweepFaults runs a body once without a fault, to count the operations of a kind, and then
// once for each k up to that count with the k-th failing, so that each run meets exactly one
// fault. Install the host with NSXQ_util::XQScopedHost for the sweep.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

#include "recording_host.h"

namespace xqtest {

enum class IoOp { kOpen, kRead, kWrite, kSync, kClose, kRename };
constexpr int kIoOps = 6;
// "open", "read", ...: for test names and messages.
const char* IoOpName(IoOp op);

class FaultPlan {
public:
    // From now on the k-th operation of `op` fails with `error` (k = 0: none fails); every
    // count starts again at 0.
    void Arm(IoOp op, int k, int error);
    // Counts one operation of `op`; true (errno set to the armed error) when it is the one
    // that fails.
    bool Fail(IoOp op);
    // Operations of `op` since the last Arm.
    int Count(IoOp op) const;
    // Whether the armed operation was met.
    bool Fired() const;

private:
    mutable std::mutex m_lock;
    int m_counts[kIoOps] = {};
    IoOp m_op = IoOp::kOpen;
    int m_iAt = 0;
    int m_iError = 0;
    bool m_bFired = false;
};

class FaultSweepHost : public RecordingHost {
public:
    FaultPlan& Plan() { return m_plan; }

    // A stream over the real file (null, errno set, when the open fails or is the failed one).
    FILE* OpenFile(const std::string& path, const char* mode) override;
    int Rename(const std::string& from, const std::string& to) override;

private:
    FaultPlan m_plan;
};

// Runs `body(k)` with nothing failing (k = 0) and then with the k-th operation of `op`
// failing with `error`, for k = 1, 2, ... as long as the fault-free run had that many, each
// under a SCOPED_TRACE naming the kind and k. Returns the count of the fault-free run.
inline int SweepFaults(FaultSweepHost& host, IoOp op, int error, const std::function<void(int k)>& body) {
    host.Plan().Arm(op, 0, error);
    {
        SCOPED_TRACE(std::string("no ") + IoOpName(op) + " fails");
        body(0);
    }
    const int count = host.Plan().Count(op);
    for (int k = 1; k <= count; ++k) {
        SCOPED_TRACE(std::string(IoOpName(op)) + " " + std::to_string(k) + " of " + std::to_string(count) + " fails");
        host.Plan().Arm(op, k, error);
        body(k);
        EXPECT_TRUE(host.Plan().Fired()) << "the run met fewer operations than the fault-free one";
    }
    return count;
}

}  // namespace xqtest
