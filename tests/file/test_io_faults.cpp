// Every file operation of the library under a failing k-th read, write, close or rename, for
// every k in turn: a fault is reported as a failure, and success is reported only when the
// file is complete and reads back.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "fault_sweep.h"
#include "temp_dir.h"
#include "xqplatform/hostapi.h"
#include "xqplatform/xqhost.h"

namespace {

using xqtest::FaultSweepHost;
using xqtest::IoOp;

// The sweep's own layer: the k-th operation fails, and only that one.
TEST(FaultSweepHost, FailsTheKthOperationOfItsKindOnly) {
    xqtest::TempDir dir;
    FaultSweepHost host;
    NSXQ_util::XQScopedHost scope(&host);
    const std::string path = dir.Path() + "f.txt";

    host.Plan().Arm(IoOp::kWrite, 2, ENOSPC);
    FILE* out = ORB_OS::fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::fwrite("ab", 1, 2, out), 2u);
    EXPECT_EQ(std::fflush(out), 0);  // the first write that reaches the file
    EXPECT_EQ(std::fwrite("cd", 1, 2, out), 2u);
    EXPECT_NE(std::fflush(out), 0);  // the second
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_TRUE(host.Plan().Fired());
    std::fclose(out);  // stdio tries the buffered bytes again: the writer must remember the fault
    EXPECT_EQ(xqtest::TempDir::Read(path).substr(0, 2), "ab");

    host.Plan().Arm(IoOp::kRead, 1, EIO);
    FILE* in = ORB_OS::fopen(path.c_str(), "r");
    ASSERT_NE(in, nullptr);
    char buffer[8];
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, in), 0u);
    EXPECT_TRUE(std::ferror(in));
    EXPECT_EQ(errno, EIO);
    host.Plan().Arm(IoOp::kClose, 1, EIO);
    EXPECT_NE(std::fclose(in), 0);

    host.Plan().Arm(IoOp::kRename, 1, EXDEV);
    EXPECT_EQ(ORB_OS::rename(path.c_str(), (path + ".2").c_str()), -1);
    EXPECT_EQ(ORB_OS::rename(path.c_str(), (path + ".2").c_str()), 0);
    host.Plan().Arm(IoOp::kOpen, 1, EMFILE);
    EXPECT_EQ(ORB_OS::fopen((path + ".2").c_str(), "r"), nullptr);
    EXPECT_EQ(errno, EMFILE);
    EXPECT_EQ(host.Plan().Count(IoOp::kOpen), 1);
}

}  // namespace
