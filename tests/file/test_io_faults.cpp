// Every file operation of the library (replacement included) under a failing k-th read, write,
// sync, close or rename, for every k in turn: a fault is reported as a failure, and success is
// reported only when the file is complete and reads back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <list>
#include <memory>
#include <vector>

#include "fault_sweep.h"
#include "filereplace_system.h"
#include "script_writing.h"
#include "scriptutil/cmdnameconvert.h"
#include "scriptutil/scriptcheckcode.h"
#include "scriptutil/scripterrlist.h"
#include "scriptutil/scriptreplace.h"
#include "scriptutil/scriptresult.h"
#include "scriptutil/tscriptfileimpl.h"
#include "temp_dir.h"
#include "xqplatform/hostapi.h"
#include "xqplatform/xqhost.h"

namespace {

using NSXQ_script::TScriptCmd;
using NSXQ_script::TScriptFileImpl;
using NSXQ_script::TScriptResult;
using xqtest::FaultSweepHost;
using xqtest::IoOp;

constexpr unsigned long kCodeA = 0x7E0301;

// A script of `commands` commands of about 150 bytes, every fifth spread over three lines,
// so that blocks of the reader end inside commands, strings and comments.
std::string Script(int commands) {
    std::string text =
        "// SlotFlagVer=1.1 \n// EMS version = V200R001C01B010\n//{{script_version=2.1.3.2}}\n"
        "// General Script\n// encoding=\"UTF-8\"\n\n";
    for (int i = 0; i < commands; ++i) {
        const std::string n = std::to_string(i);
        text += ":cmd-a:{n=" + n + ", text=\"" + std::string(60, 'a' + static_cast<char>(i % 26)) + "; " + n + "\"";
        text += i % 5 == 0 ? ",\n  b=1&&3,\n  c={d=" + n + "}};\n" : ", b=1&&3, c={d=" + n + "}}; // note\n";
    }
    return text;
}

class IoFaults : public testing::Test {
protected:
    IoFaults() {
        m_host.SetRoot(m_dir.Path());
        NSXQ_script::CmdNameConvert::AddCmdNameIDMap("cmd-a", kCodeA);
    }
    ~IoFaults() override { NSXQ_script::CmdNameConvert::RemoveCmdNameIDMap(kCodeA); }

    xqtest::TempDir m_dir;
    FaultSweepHost m_host;
    NSXQ_util::XQScopedHost m_scope{&m_host};
};

// The numbers n of the commands read, in order.
std::vector<int> Numbers(const std::vector<TScriptCmd>& cmds) {
    std::vector<int> numbers;
    for (const TScriptCmd& cmd : cmds) {
        int n = -1;
        TScriptCmd copy = cmd;
        copy.GetPara("n", n);
        numbers.push_back(n);
    }
    return numbers;
}

std::vector<int> FirstNumbers(int count) {
    std::vector<int> numbers;
    for (int i = 0; i < count; ++i) numbers.push_back(i);
    return numbers;
}

// What one way of reading got: the commands, whether it said it failed, and the refused.
struct ReadOutcome {
    std::vector<TScriptCmd> cmds;
    bool failed = false;  // a false result or a read error the object reports
    int error = 0;
    std::vector<TScriptResult> refused;
};

enum class ReadWay { kStream, kMemory, kMatch, kDispatch };

ReadOutcome ReadWith(ReadWay way, const std::string& dir, const std::string& name) {
    ReadOutcome got;
    TScriptFileImpl file;
    if (!file.OpenForRead(8, dir.c_str(), name.c_str())) {
        got.failed = true;
        got.error = file.GetReadError();
        return got;
    }
    std::vector<TScriptResult> results;
    if (way == ReadWay::kMemory && file.GetAllCommands(results) == 0) got.failed = true;
    if (way == ReadWay::kMatch && file.GetMatchCommands(std::list<RWCString>{":cmd-a:"}, results) == 0)
        got.failed = true;
    if (!file.GoToFirstCommand()) got.failed = true;
    TScriptCmd cmd;
    unsigned long code = 0;
    if (way == ReadWay::kDispatch) {
        while (file.GetCmdCodeOfCurrCmdAndCheck(code) && file.GetOneCommand(cmd)) got.cmds.push_back(cmd);
    } else {
        while (file.GetOneCommand(cmd)) got.cmds.push_back(cmd);
    }
    got.error = file.GetReadError();
    got.failed = got.failed || got.error != 0;
    got.refused = results;
    for (const TScriptResult& r : file.GetCmdAnalyzedResult()) got.refused.push_back(r);
    return got;
}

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

// A failed read of a script's bytes, wherever it falls, ends the reading with an error the
// caller sees: never a syntax error, a refused command or a silent end of the file. What was
// handed out before it are the file's first commands, whole.
TEST_F(IoFaults, ReadingInEveryWayReportsEveryFailedRead) {
    constexpr int kCommands = 3000;  // about 450 KB: seven blocks of the reader
    m_dir.Write("faults.txt", Script(kCommands));
    const ReadWay ways[] = {ReadWay::kStream, ReadWay::kMemory, ReadWay::kMatch, ReadWay::kDispatch};
    for (ReadWay way : ways) {
        SCOPED_TRACE("way " + std::to_string(static_cast<int>(way)));
        const int reads = xqtest::SweepFaults(m_host, IoOp::kRead, EIO, [&](int k) {
            const ReadOutcome got = ReadWith(way, m_dir.Path(), "faults.txt");
            EXPECT_TRUE(got.refused.empty())
                << got.refused.size() << " refused, the first at line " << got.refused[0].lineNo;
            // stdio may take a failed read back itself (a seek reads the bytes it skips, and
            // tries again without them): success is then the whole file.
            if (!got.failed) {
                EXPECT_EQ(Numbers(got.cmds), FirstNumbers(kCommands));
                return;
            }
            EXPECT_NE(k, 0);
            EXPECT_EQ(got.error, EIO);
            EXPECT_EQ(Numbers(got.cmds), FirstNumbers(static_cast<int>(got.cmds.size())));
            EXPECT_LT(got.cmds.size(), static_cast<size_t>(kCommands));
            if (way == ReadWay::kMemory || way == ReadWay::kMatch) { EXPECT_TRUE(got.cmds.empty()); }
        });
        EXPECT_GE(reads, 8);
    }
}

TEST_F(IoFaults, CountingAndCommandTextsEndAtAFailedRead) {
    constexpr int kCommands = 1000;
    m_dir.Write("faults.txt", Script(kCommands));
    xqtest::SweepFaults(m_host, IoOp::kRead, EIO, [&](int k) {
        TScriptFileImpl file;
        if (!file.OpenForRead(8, m_dir.Path().c_str(), "faults.txt")) {
            EXPECT_NE(k, 0);
            EXPECT_EQ(file.GetReadError(), EIO);
            return;
        }
        const unsigned long count = file.GetCmdCount();
        EXPECT_EQ(count == static_cast<unsigned long>(kCommands), file.GetReadError() == 0);
        RWCString text;
        unsigned long texts = 0;
        while (file.GetNextCommandText(text) != 0) ++texts;
        EXPECT_EQ(texts == static_cast<unsigned long>(kCommands), file.GetReadError() == 0);
    });
}

// The commands of a sealed file written through the host: true when every call said so and
// the thread's accumulator holds no write error once the file is closed.
bool WriteSealed(const std::string& dir, const std::string& name, int commands) {
    NSXQ_script::XQScriptErrMgr::Instance()->m_errorCode = 0;
    bool ok = false;
    {
        TScriptFileImpl file(1);
        ok = file.OpenForWrite(1, dir.c_str(), name.c_str(), 0, true);
        for (int i = 0; ok && i < commands; ++i) {
            TScriptCmd cmd = xqtest::MakeCmd(
                kCodeA, {xqtest::TextPara("n", {std::to_string(i)}), xqtest::TextPara("t", {std::string(90, 'x')})});
            ok = file.WriteCommand(cmd);
        }
        ok = ok && file.AddSHA256CheckCode();
    }
    return ok && NSXQ_script::XQScriptErrMgr::Instance()->m_errorCode == 0;
}

// Read with the default host, outside the sweep: the commands' numbers and whether the check
// code matches.
struct WrittenFile {
    std::vector<int> numbers;
    bool sealed = false;
};

WrittenFile ReadBack(const std::string& dir, const std::string& name) {
    NSXQ_util::XQScopedHost plain(NSXQ_util::DefaultHost());
    WrittenFile got;
    const ReadOutcome read = ReadWith(ReadWay::kStream, dir, name);
    got.numbers = Numbers(read.cmds);
    NSXQ_script::TCheckCodeReport report;
    std::string why;
    got.sealed =
        NSXQ_script::CheckScriptFile(dir + name, report, why) && report.state == NSXQ_script::CheckCodeState::kMatches;
    return got;
}

// Writing and sealing: a failed open, write (a full buffer's, a flush's or the closing's),
// read back (the digest) or close is a failure; success means the whole file is there, sealed.
TEST_F(IoFaults, WritingAndSealingReportEveryFault) {
    constexpr int kCommands = 800;  // about 90 KB: many writes of stdio's buffer
    struct Kind {
        IoOp op;
        int atLeast;  // operations of the kind a fault-free run meets
    };
    const Kind kinds[] = {{IoOp::kOpen, 1}, {IoOp::kWrite, 3}, {IoOp::kRead, 2}, {IoOp::kClose, 1}};
    for (const Kind& kind : kinds) {
        const IoOp op = kind.op;
        const int met = xqtest::SweepFaults(m_host, op, op == IoOp::kWrite ? ENOSPC : EIO, [&](int k) {
            const std::string name = "NEData_1_w" + std::to_string(k) + ".txt";
            const bool ok = WriteSealed(m_dir.Path(), name, kCommands);
            if (k == 0) { EXPECT_TRUE(ok); }
            if (!ok) return;
            const WrittenFile got = ReadBack(m_dir.Path(), name);
            EXPECT_EQ(got.numbers, FirstNumbers(kCommands));
            EXPECT_TRUE(got.sealed);
        });
        EXPECT_GE(met, kind.atLeast) << xqtest::IoOpName(op);
    }
}

// Verifying a sealed file: a failed read is an error with the system's reason, never a state.
// A sealed file, and one with commands after its code, which is searched first and digested
// up to the code in a second reading.
TEST_F(IoFaults, VerifyingReportsEveryFailedRead) {
    ASSERT_TRUE(WriteSealed(m_dir.Path(), "NEData_1_v.txt", 3000));
    const std::string path = m_dir.Path() + "NEData_1_v.txt";
    std::string after = xqtest::TempDir::Read(path) + "\n";
    for (int i = 0; i < 40; ++i) after += ":cfg-a:{p=2};\n";
    const std::string appended = m_dir.Write("NEData_1_w.txt", after);
    for (const std::string& file : {path, appended}) {
        SCOPED_TRACE(file);
        const int reads = xqtest::SweepFaults(m_host, IoOp::kRead, EIO, [&](int k) {
            FILE* fp = ORB_OS::fopen(file.c_str(), "r");
            ASSERT_NE(fp, nullptr);
            NSXQ_script::TCheckCodeReport report;
            std::string error;
            const bool ok = NSXQ_script::CheckScriptStream(fp, report, error);
            std::fclose(fp);
            if (k == 0) { EXPECT_TRUE(ok); }
            if (ok) {
                EXPECT_EQ(report.state, NSXQ_script::CheckCodeState::kMatches);
                EXPECT_EQ(report.contentAfter, file == appended);
            } else {
                EXPECT_EQ(error, std::strerror(EIO));
                EXPECT_EQ(report.state, NSXQ_script::CheckCodeState::kNone);
            }
        });
        EXPECT_GE(reads, 10);
    }
}

// The error list: true only for a complete file.
TEST_F(IoFaults, ErrorListReportsEveryFault) {
    NSXQ_script::TScriptManagementResult result;
    for (unsigned long i = 0; i < 2000; ++i) result.AppendOperationResult(i, 1, 0x41017307);
    char user[] = "admin";
    const std::string path = m_dir.Path() + "err.txt";
    std::string complete;
    for (IoOp op : {IoOp::kOpen, IoOp::kWrite, IoOp::kClose}) {
        const int met = xqtest::SweepFaults(m_host, op, op == IoOp::kWrite ? ENOSPC : EIO, [&](int k) {
            const bool ok = NSXQ_script::WriteErrInfo(path.c_str(), result, user, 0);
            if (k == 0) {
                EXPECT_TRUE(ok);
                complete = xqtest::TempDir::Read(path);
            }
            if (ok) { EXPECT_EQ(xqtest::TempDir::Read(path), complete); }
        });
        EXPECT_GE(met, 1) << xqtest::IoOpName(op);
    }
    EXPECT_GT(complete.size(), 20000u);
}

// The replacement's own system calls ask the sweep's plan first, so that one sweep covers the
// writer's stream and the replacement alike.
xqtest::FaultPlan* g_plan = nullptr;

class PlannedReplacement {
public:
    explicit PlannedReplacement(xqtest::FaultPlan& plan) : m_saved(NSXQ_script::ReplaceSystem()) {
        g_plan = &plan;
        NSXQ_script::TReplaceSystem& s = NSXQ_script::ReplaceSystem();
        s.fsync = [](int fd) { return g_plan->Fail(IoOp::kSync) ? -1 : ::fsync(fd); };
        s.close = [](int fd) {
            const bool fail = g_plan->Fail(IoOp::kClose);
            const int err = errno;
            const int rc = ::close(fd);
            errno = fail ? err : errno;
            return fail ? -1 : rc;
        };
        s.renameat = [](int a, const char* f, int b, const char* t) {
            return g_plan->Fail(IoOp::kRename) ? -1 : ::renameat(a, f, b, t);
        };
        s.read = [](int fd, void* buf, size_t n) -> ssize_t {
            return g_plan->Fail(IoOp::kRead) ? -1 : ::read(fd, buf, n);
        };
        s.write = [](int fd, const void* buf, size_t n) -> ssize_t {
            return g_plan->Fail(IoOp::kWrite) ? -1 : ::write(fd, buf, n);
        };
        s.fallocate = [](int fd, off_t at, off_t n) {
            return g_plan->Fail(IoOp::kWrite) ? errno : NSXQ_script::DefaultReplaceSystem().fallocate(fd, at, n);
        };
    }
    ~PlannedReplacement() {
        NSXQ_script::ReplaceSystem() = m_saved;
        g_plan = nullptr;
    }
    PlannedReplacement(const PlannedReplacement&) = delete;
    PlannedReplacement& operator=(const PlannedReplacement&) = delete;

private:
    NSXQ_script::TReplaceSystem m_saved;
};

// A sealed script put in place of an old one, by rename or (other hard links) rewritten in
// place: every fault of the writer's stream or of the replacement is a failure; a failure
// leaves the old script, or, once an in-place copy began, the whole new one in the file the
// error names; success means the new script is there whole and sealed.
TEST_F(IoFaults, ReplacingAScriptReportsEveryFault) {
    constexpr int kCommands = 800;
    PlannedReplacement planned(m_host.Plan());
    const IoOp ops[] = {IoOp::kOpen, IoOp::kWrite, IoOp::kRead, IoOp::kSync, IoOp::kClose, IoOp::kRename};
    for (bool linked : {false, true}) {
        for (IoOp op : ops) {
            SCOPED_TRACE(linked ? "rewritten in place" : "renamed");
            const int met = xqtest::SweepFaults(m_host, op, op == IoOp::kWrite ? ENOSPC : EIO, [&](int k) {
                xqtest::TempDir dir;
                const std::string old = "old script\n";
                const std::string target = dir.Write("NEData_1_r.txt", old);
                if (linked) { ASSERT_EQ(::link(target.c_str(), (dir.Path() + "other.txt").c_str()), 0); }
                NSXQ_script::TReplaceOptions options;
                options.rewriteInPlace = true;
                NSXQ_script::XQScriptErrMgr::Instance()->m_errorCode = 0;
                bool ok = false;
                std::string error;
                {
                    NSXQ_script::TFileReplacement replacement(target, options);
                    TScriptFileImpl file(1);
                    ok = replacement.Ok() && file.OpenForWrite(1, replacement, 0, true);
                    for (int i = 0; ok && i < kCommands; ++i) {
                        TScriptCmd cmd = xqtest::MakeCmd(kCodeA, {xqtest::TextPara("n", {std::to_string(i)}),
                                                                  xqtest::TextPara("t", {std::string(90, 'x')})});
                        ok = file.WriteCommand(cmd);
                    }
                    ok = ok && file.AddSHA256CheckCode();
                    ok = file.FinishWrite() && ok;
                    ok = ok && replacement.Commit();
                    error = replacement.Error();
                }
                if (k == 0) { EXPECT_TRUE(ok) << error; }
                if (ok || error.find(" was replaced, but ") != std::string::npos) {
                    const WrittenFile got = ReadBack(dir.Path(), "NEData_1_r.txt");
                    EXPECT_EQ(got.numbers, FirstNumbers(kCommands));
                    EXPECT_TRUE(got.sealed);
                    return;
                }
                const std::string now = xqtest::TempDir::Read(target);
                if (now == old) return;
                const size_t at = error.find("the whole new content is in ");
                ASSERT_NE(at, std::string::npos) << error;
                const std::string kept = error.substr(at + 28);
                EXPECT_TRUE(ReadBack(kept.substr(0, kept.rfind('/') + 1), kept.substr(kept.rfind('/') + 1)).sealed);
            });
            EXPECT_GE(met, 1) << xqtest::IoOpName(op);
        }
    }
}

// Appending one script to another: success puts the whole of both under the source's name;
// a failure of any step says so and loses no byte (the source stays, or the destination holds
// both).
TEST_F(IoFaults, AppendingReportsEveryFaultAndLosesNothing) {
    const std::string head = Script(100), tail = Script(600);
    const std::string src = m_dir.Path() + "src.txt", dst = m_dir.Path() + "dst.txt";
    for (IoOp op : {IoOp::kOpen, IoOp::kRead, IoOp::kWrite, IoOp::kClose, IoOp::kRename}) {
        const int met = xqtest::SweepFaults(m_host, op, EIO, [&](int k) {
            m_dir.Write("src.txt", tail);
            m_dir.Write("dst.txt", head);
            TScriptFileImpl file;
            const bool ok = file.OpenForAppend(m_dir.Path().c_str(), "src.txt", "dst.txt");
            if (k == 0) { EXPECT_TRUE(ok); }
            const bool srcThere = ::access(src.c_str(), F_OK) == 0, dstThere = ::access(dst.c_str(), F_OK) == 0;
            if (ok) {
                EXPECT_EQ(xqtest::TempDir::Read(src), head + tail);
                EXPECT_FALSE(dstThere);
                return;
            }
            EXPECT_TRUE((srcThere && xqtest::TempDir::Read(src) == tail) ||
                        (dstThere && xqtest::TempDir::Read(dst) == head + tail));
            ::unlink(src.c_str());
            ::unlink(dst.c_str());
        });
        EXPECT_GE(met, 1) << xqtest::IoOpName(op);
    }
}

}  // namespace
