/*
 * Checks the factories that open a script for reading and for writing: a null result and no
 * exception on bad input, an exact header and command on success. One table of failures runs
 * through a helper that takes the opener as a lambda, so both factories meet the same cases. A
 * scope object installs a separate host for each case, which keeps its reports out of the
 * fixture's host.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

#include "recording_host.h"
#include "script_writing.h"
#include "scriptutil/scriptfile.h"
#include "scriptutil/tscriptfileimpl.h"
#include "temp_dir.h"
#include "xqplatform/xqhost.h"

using namespace NSXQ_script;
using xqtest::MakeCmd;
using xqtest::TextPara;

namespace {

// A host whose file services throw, as a broken host library might.
class ThrowingHost : public xqtest::RecordingHost {
public:
    FILE* OpenFile(const std::string&, const char*) override { throw std::runtime_error("host file failure"); }
    // An int is not a std::exception, so a factory that caught just that class would let this one
    // out.
    int Stat(const std::string&, struct stat*) override { throw 7; }
};

class ScriptFactories : public xqtest::ScriptWriteFixture {
protected:
    // The ways a file cannot be opened, each with the host that shows it.
    struct Failure {
        const char* name;
        std::string dir;
        std::string file;
        bool nullName;
        int failOpens;  // FaultingHost: every open fails (the file cannot be read or created)
        bool throwing;
    };
    std::vector<Failure> Failures() {
        // Both entries must exist on disk: the cases that use them are meant to fail on the
        // entry's kind or on the host, not on a missing file.
        m_dir.Write("adir/inner.txt", ":cfg-a:{p=1};\n");
        m_dir.Write("present.txt", ":cfg-a:{p=1};\n");
        const std::string root = m_dir.Path();
        return {
            {"null name", root, "", true, 0, false},
            {"empty directory and empty name", "", "", false, 0, false},
            {"missing directory", root + "missing", "a.txt", false, 0, false},
            {"directory in place of the file", root, "adir", false, 0, false},
            {"file that cannot be opened", root, "present.txt", false, 1, false},
            {"path too long", root, std::string(5000, 'n'), false, 0, false},
            {"host throws", root, "present.txt", false, 0, true},
        };
    }
    template <typename Open>
    void ExpectNullForEveryFailure(Open open) {
        for (const auto& c : Failures()) {
            SCOPED_TRACE(c.name);
            xqtest::FaultingHost faulting;
            ThrowingHost throwing;
            xqtest::RecordingHost& host = c.throwing ? static_cast<xqtest::RecordingHost&>(throwing) : faulting;
            host.SetRoot(m_dir.Path());
            NSXQ_util::XQScopedHost scope(&host);
            if (c.failOpens) faulting.FailOpenAt(1, true);
            // A non-null start value, so the null check below can pass only through the factory's
            // own result.
            ScriptFile* file = reinterpret_cast<ScriptFile*>(1);
            EXPECT_NO_THROW(file = open(c.dir.c_str(), c.nullName ? nullptr : c.file.c_str()));
            EXPECT_EQ(file, nullptr);
            delete file;
        }
    }
};

TEST_F(ScriptFactories, ReadFactoryGivesNullNeverAnException) {
    ExpectNullForEveryFailure([](const char* dir, const char* name) { return OpenFileForRead(dir, name, 0); });
    EXPECT_TRUE(m_host.Traces().empty());  // the reports went to each case's own host
}

TEST_F(ScriptFactories, WriteFactoryGivesNullNeverAnException) {
    ExpectNullForEveryFailure([](const char* dir, const char* name) { return OpenFileForWrite(dir, name, "T", 1, 0); });
    struct stat st {};
    // The missing directory case must not have created the directory on the way to its failure.
    EXPECT_NE(::stat((m_dir.Path() + "missing").c_str(), &st), 0);
}

TEST_F(ScriptFactories, WriteFactoryWithoutRoomForTheHeaderGivesNull) {
    // On Linux /dev/full opens normally but refuses writes for lack of space, so the failure
    // appears while the header goes out.
    EXPECT_EQ(OpenFileForWrite("/dev", "full", "T", 1, 0), nullptr);
    EXPECT_TRUE(m_host.Traced("Script header write failed!filename:full"));
}

TEST_F(ScriptFactories, WriteFactoryHeaderAndCommandAreByteExact) {
    std::unique_ptr<ScriptFile> file(OpenFileForWrite(m_dir.Path().c_str(), "f.txt", "Export Title", 7, 0));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetScriptType(), 8u);
    EXPECT_EQ(file->GetScriptFileName(), "f.txt");
    TScriptCmd cmd = MakeCmd(kCfgA, {TextPara("P", {"1"}), TextPara("Q", {"a", "b"})});
    EXPECT_TRUE(file->WriteCommand(cmd));
    // Closes the file, so that the comparison sees its buffered bytes too.
    file.reset();
    EXPECT_EQ(m_host.LastUserId(), 7);
    EXPECT_EQ(xqtest::TempDir::Read(m_dir.Path() + "f.txt"), xqtest::DataFile("write_factory_header.txt"));
}

}  // namespace
