/*
 * Compares the error list that WriteErrInfo writes with the expected text, byte for byte. Each
 * test fills a TScriptManagementResult with NE, port or script results and hands it over with a
 * user name and a version; the file read back must hold the head, the blocks in fixed order and
 * the end line. The remaining tests cover the calls that must leave the disk alone and the traces
 * of failed opens and writes. Head and time are literals, so the comparison holds only while the
 * fixture supplies the same values.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "recording_host.h"
#include "script_writing.h"
#include "scriptutil/scripterrlist.h"
#include "scriptutil/scriptresult.h"
#include "temp_dir.h"
#include "xqplatform/xqhost.h"

using namespace NSXQ_script;

namespace {

const char kHead[] =
    "// EMS version = V200R001C01\n//{{script_version=2.1.3.2}}\n\n// Error List file\n"
    "// 2023-11-14 23:13:20 by admin\n";

class ErrorList : public xqtest::ScriptWriteFixture {
protected:
    // WriteErrInfo takes the user name as a non-const char pointer, so the name is copied into a
    // string whose buffer may be passed.
    std::string Write(TScriptManagementResult& result, unsigned long version, const char* user = "admin") {
        const std::string path = m_dir.Path() + "err.txt";
        std::string name(user);
        WriteErrInfo(path.c_str(), result, &name[0], version);
        return xqtest::TempDir::Read(path);
    }
};

TEST_F(ErrorList, ExampleWithoutVersionText) {
    // Replaces the configuration with one that has no version entry, which has to happen before
    // the list is written.
    m_dir.Write("conf/orb.cfg", "OTHER = 1\n");
    TScriptManagementResult result;
    result.AppendOperationResult(0x00090001, 5, 0x41017307);
    result.AppendScriptResult(RWCString("a.txt"), 12, 0x41017307, RWCString(""));
    EXPECT_EQ(Write(result, 0x10002), xqtest::DataFile("errlist_example.txt"));
}

TEST_F(ErrorList, BlocksInTheirOrder) {
    struct Case {
        const char* name;
        void (*fill)(TScriptManagementResult&);
        const char* user;
        std::string body;
    };
    // The upper and lower 16 bits of an id are printed apart: 0x00020003 becomes NE 2-3 and
    // 0x00010005 shelf 1, slot 5. Codes appear as signed decimals, so 0x80000001 reads
    // -2147483647; export lines put 0x before the hex form, import lines do not.
    const Case cases[] = {
        {"only ports",
         [](TScriptManagementResult& r) { r.AppendPortOperRslt(0x00020003, 0, 0x00010005, 0, 7, 9, 0x80000001); },
         "admin",
         "ErrList for export:(Total count 1)\n"
         "ErrorCode:-2147483647(0x80000001), NEId:2-3, ShelfID: 1, SlotID:5, PortID:7, ConfigItem(9)\n"},
        {"NE results before port results",
         [](TScriptManagementResult& r) {
             // Appended first but expected last: the kind of result decides the order of the
             // blocks, while the order of appending counts only within a block.
             r.AppendPortOperRslt(0xFFFF0001, 1, 0x0002FFFF, 2, 1, 2, 0x41017302);
             r.AppendOperationResult(0, 3, 0x42008134);
             r.AppendOperationResult(0x00010002, 4, 1);
         },
         "admin",
         "ErrList for export:(Total count 2)\n"
         "ErrorCode:1107329332(0x42008134), NEId:0-0, ConfigItem(3)\n"
         "ErrorCode:1(0x1), NEId:1-2, ConfigItem(4)\n"
         "ErrList for export:(Total count 1)\n"
         "ErrorCode:1090614018(0x41017302), NEId:65535-1, ShelfID: 2, SlotID:65535, PortID:1, ConfigItem(2)\n"},
        {"commands with and without description",
         [](TScriptManagementResult& r) {
             r.AppendScriptResult(RWCString("b.txt"), 3, 0x80000001, RWCString("bad value"));
             // With an empty description the line ends after the line number, without a trailing
             // comma.
             r.AppendScriptResult(RWCString("c.txt"), 0, 0xABCDEF, RWCString(""));
         },
         "admin",
         "// Imported file version:0x3080000\n\nErrList for import:(Total count 2)\n"
         "ErrorCode:-2147483647(80000001), Filename:b.txt, Line(3), bad value\n"
         "ErrorCode:11259375(abcdef), Filename:c.txt, Line(0)\n"},
        {"line ends stay inside their record",
         [](TScriptManagementResult& r) {
             // Each carriage return and line feed becomes one blank, so the pair in the
             // description leaves two. A record thus stays on one line.
             r.AppendScriptResult(RWCString("x\n.txt"), 1, 2, RWCString("two\r\nlines"));
         },
         "adm\nin",
         "// Imported file version:0x3080000\n\nErrList for import:(Total count 1)\n"
         "ErrorCode:2(2), Filename:x .txt, Line(1), two  lines\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptManagementResult result;
        c.fill(result);
        std::string head = kHead;
        // The line feed in the user name is replaced in the head as well, so the expected head is
        // adapted for that case.
        if (std::string(c.user) != "admin") head.replace(head.find("by admin"), 8, "by adm in");
        EXPECT_EQ(Write(result, 0x03080000, c.user), head + c.body + "\n//End\n");
    }
}

TEST_F(ErrorList, NothingIsWritten) {
    TScriptManagementResult empty;
    TScriptManagementResult one;
    one.AppendOperationResult(1, 1, 1);
    const std::string path = m_dir.Write("kept.txt", "old content");
    char user[] = "admin";
    EXPECT_TRUE(WriteErrInfo(path.c_str(), empty, user, 0));  // nothing to report
    EXPECT_EQ(xqtest::TempDir::Read(path), "old content");
    EXPECT_FALSE(WriteErrInfo(nullptr, one, user, 0));
    EXPECT_FALSE(WriteErrInfo(path.c_str(), one, nullptr, 0));
    // One assertion line for the missing path and one for the missing user name.
    EXPECT_EQ(m_host.DebugsWith("assertion failed for 'cpErrFileName && userName'"), 2);
    EXPECT_EQ(xqtest::TempDir::Read(path), "old content");
    const std::string none = m_dir.Path() + "none.txt";
    // An empty result must not create a file either, not even an empty one.
    WriteErrInfo(none.c_str(), empty, user, 0);
    struct stat st {};
    EXPECT_NE(::stat(none.c_str(), &st), 0);
}

TEST_F(ErrorList, FailuresAreTraced) {
    TScriptManagementResult one;
    one.AppendOperationResult(1, 1, 1);
    char user[] = "admin";
    const std::string missing = m_dir.Path() + "missing/err.txt";
    EXPECT_FALSE(WriteErrInfo(missing.c_str(), one, user, 0));
    EXPECT_TRUE(m_host.Traced("open ErrFile:" + missing + " fail!errCode:-1!"));
    // On Linux this device can be opened but refuses every write for lack of space, which reaches
    // the failure branch behind a successful open.
    EXPECT_FALSE(WriteErrInfo("/dev/full", one, user, 0));
    EXPECT_TRUE(m_host.Traced("write ErrFile:/dev/full fail!"));
}

}  // namespace
