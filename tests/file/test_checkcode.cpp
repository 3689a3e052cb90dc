/*
 * Checks both sides of the check code: sealing appends a line with the SHA-256 of all bytes before
 * it, and verifying finds that line and digests the content again. The openssl command-line tool
 * serves as an independent reference, so an error shared by sealing and verifying would still be
 * noticed. Cases are written into a temporary directory, and hosts that record or limit writes are
 * put in place where a refusal or a failure is wanted. The verdict tests then cover what may
 * follow or damage the code line, down to the texts shown for it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "recording_host.h"
#include "script_writing.h"
#include "fileimpl_access.h"
#include "scriptutil/scriptcheckcode.h"
#include "scriptutil/scriptresult.h"
#include "scriptutil/tscriptfileimpl.h"
#include "temp_dir.h"
#include "xqplatform/xqhost.h"

using namespace NSXQ_script;
using xqtest::MakeCmd;
using xqtest::TextPara;

namespace {

// 20 bytes long. It begins with a line feed, so the code starts a line of its own even when the
// content doesn't end with one; content that does is followed by an empty line.
const char kMarker[] = "\n// FileCheckCode = ";

// Gives an empty string when times is 0.
std::string Repeated(const std::string& text, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += text;
    return out;
}

class CheckCode : public xqtest::ScriptWriteFixture {
protected:
    // Seals a type-1 file holding `content`; the file's bytes afterwards.
    std::string Sealed(const std::string& content, bool& ok) {
        const std::string path = m_dir.Write("seal.txt", content);
        {
            // The inner scope ends the file object before the bytes are read back, so buffered
            // output has reached the disk by then.
            TScriptFileImpl file(1);
            // "r+b" keeps the existing content and allows reading as well as writing: sealing
            // reads everything for the digest and then appends its line.
            FILE* fp = std::fopen(path.c_str(), "r+b");
            EXPECT_NE(fp, nullptr);
            TScriptFileImplAccess(file).AttachStream(fp, true);
            ok = file.AddSHA256CheckCode();
        }
        return xqtest::TempDir::Read(path);
    }
};

TEST_F(CheckCode, DigestOfEveryByteAsTheCommandLineToolGivesIt) {
    struct Case {
        const char* name;
        std::string content;
        const char* known;  // a published vector, when there is one
    };
    // The zero is added as a single character because a literal containing it would end there when
    // converted to a string.
    std::string withZero = std::string("// a\n") + '\0' + "after the zero byte\n";
    const Case cases[] = {
        {"empty file", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // The digest reads the file in blocks of 64 KiB (once 1 KiB): both boundaries.
        {"one byte short of a 1 KiB block", std::string(1023, 'x'), nullptr},
        {"one 1 KiB block", std::string(1024, 'y'), nullptr},
        {"one byte past a 1 KiB block", std::string(1025, 'z'), nullptr},
        {"one byte short of a 64 KiB block", std::string(65535, 'x'), nullptr},
        {"one 64 KiB block", std::string(65536, 'y'), nullptr},
        {"one byte past a 64 KiB block", std::string(65537, 'z'), nullptr},
        {"two full 64 KiB blocks", std::string(131072, 'w'), nullptr},
        {"a 64 KiB block and one byte short of the next", std::string(131071, 'v'), nullptr},
        {"a zero byte does not end the digest", withZero, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string copy = m_dir.Write("copy.txt", c.content);
        // Taken from an unsealed copy with the same bytes, since the digest covers only what
        // stands before the check code line.
        const std::string digest = xqtest::OpensslDigest(copy);
        ASSERT_EQ(digest.size(), 64u) << "the openssl command-line tool is needed";
        // Checks the tool itself against the published value before its answer is used as the
        // reference.
        if (c.known) { EXPECT_EQ(digest, c.known); }
        bool ok = false;
        const std::string sealed = Sealed(c.content, ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(sealed, c.content + kMarker + digest);
        // 20 bytes of marker and 64 hexadecimal digits make 84, with no line feed at the end.
        EXPECT_EQ(sealed.size(), c.content.size() + 84);
    }
}

// Goes the whole way from opening with a header through a command to the seal, and compares with a
// stored file byte by byte. The embedded digest is then checked on its own: cutting the last 84
// bytes leaves the content that was digested, and the last 64 are the digits.
TEST_F(CheckCode, SealedScriptIsByteExact) {
    const std::string path = m_dir.Path() + "ne.txt";
    {
        TScriptFileImpl file(1);
        ASSERT_TRUE(file.OpenForWrite(1, m_dir.Path().c_str(), "ne.txt", 42, true));
        TScriptCmd cmd = MakeCmd(kCfgA, {TextPara("P", {"1"}), TextPara("Q", {"a", "b"})});
        EXPECT_TRUE(file.WriteCommand(cmd));
        EXPECT_TRUE(file.AddSHA256CheckCode());
    }
    const std::string sealed = xqtest::TempDir::Read(path);
    EXPECT_EQ(sealed, xqtest::DataFile("write_sealed.txt"));
    const std::string body = m_dir.Write("body.txt", sealed.substr(0, sealed.size() - 84));
    EXPECT_EQ(sealed.substr(sealed.size() - 64), xqtest::OpensslDigest(body));
}

// Three ways to be refused: two script types that carry no check code, and a stream opened without
// read access, whose content can't be digested. Only the last one leaves a trace, and none of them
// sets an error code.
TEST_F(CheckCode, FilesThatAreNotSealed) {
    struct Case {
        const char* name;
        unsigned int type;
        bool readable;  // opened so that it can be read back
        const char* trace;
    };
    const Case cases[] = {
        {"general script type", 8, true, nullptr},
        {"transmit script type", 6, true, nullptr},
        {"stream that cannot be read back", 1, false, "Script file not sealed, it cannot be read back!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for each case, so that a trace found below comes from this case.
        xqtest::RecordingHost host;
        NSXQ_util::XQScopedHost scope(&host);
        const std::string path = m_dir.Path() + "unsealed.txt";
        {
            TScriptFileImpl file(c.type);
            ASSERT_TRUE(file.OpenForWriteNoHead(m_dir.Path().c_str(), "unsealed.txt", c.readable));
            file.WriteAnnotationCommand("// body\n");
            EXPECT_FALSE(file.AddSHA256CheckCode());
            // Writing goes on after a refused seal.
            file.WriteAnnotationCommand("// more\n");
        }
        // The refusal must leave neither a partial check code line nor a stream that no longer
        // accepts text.
        EXPECT_EQ(xqtest::TempDir::Read(path), "// body\n// more\n");
        if (c.trace) { EXPECT_TRUE(host.Traced(c.trace)); }
        EXPECT_EQ(ErrorCode(), 0);
    }
}

// The body is the three bytes "abc". With a budget of 3 it fits and the check code line fails,
// which sets the error code. With a budget of 2 the body itself is cut, so sealing is refused
// beforehand and sets none.
TEST_F(CheckCode, LineThatCannotBeWrittenIsAFailure) {
    struct Case {
        const char* name;
        long budget;  // bytes the file takes
        const char* trace;
        bool recorded;  // error code 0x42008134
    };
    const Case cases[] = {
        {"the line does not fit", 3, "Script check code write failed!", true},
        {"the body was already lost", 2, "Script file not sealed", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the error code that the first case records, which would otherwise still be there
        // in the second.
        XQScriptErrMgr::Destroy();
        xqtest::FaultingHost host;
        host.SetRoot(m_dir.Path());
        NSXQ_util::XQScopedHost scope(&host);
        // Set before the file is opened, so the budget covers everything written to it.
        host.LimitWrites(c.budget);
        const std::string path = m_dir.Path() + "full.txt";
        {
            TScriptFileImpl file(1);
            ASSERT_TRUE(file.OpenForWriteNoHead(m_dir.Path().c_str(), "full.txt"));
            file.WriteAnnotationCommand("abc");
            EXPECT_FALSE(file.AddSHA256CheckCode());
            EXPECT_TRUE(host.Traced(c.trace));
            EXPECT_EQ(ErrorCode() == static_cast<long>(kScriptWriteErrorCode), c.recorded);
        }
        // The file ends where the budget does, with "abc" or "ab"; no piece of the check code line
        // follows.
        EXPECT_EQ(xqtest::TempDir::Read(path), std::string("abc").substr(0, static_cast<size_t>(c.budget)));
    }
}

// A file's verdict, with the digest of the content before the check code as the openssl
// command-line tool gives it.
TEST_F(CheckCode, VerdictOfAFile) {
    const std::string body = "// SlotFlagVer=1.1 \n// encoding=\"UTF-8\"\n\n:cfg-a:{p=1};\n";
    const std::string digest = xqtest::OpensslDigest(m_dir.Write("body.txt", body));
    ASSERT_EQ(digest.size(), 64u);
    const std::string sealed = body + kMarker + digest;
    std::string changed = body;
    // Replaces one character by another: the length stays the same and only the digest can reveal
    // the change.
    changed[changed.find("p=1")] = 'q';
    std::string capital = digest;
    const size_t letter = capital.find_first_of("abcdef");
    // The capital letter case needs a digit from a to f in the digest; the constant body makes
    // this the same on every run.
    ASSERT_NE(letter, std::string::npos);
    capital[letter] = static_cast<char>(capital[letter] - 'a' + 'A');
    const std::string reasonCapital = std::string("'") + capital[letter] + "' is no lower-case hexadecimal digit";
    std::string zeroed = body;
    zeroed.insert(zeroed.find(":cfg-a") + 3, 1, '\0');  // line 4, byte column 4
    // A marker split across the reader's 64 KiB blocks.
    const std::string longBody = std::string(65536 - 7, 'x') + "\n";
    // The long body has 65529 + 1 = 65530 bytes, so 6 bytes of the marker lie in the first 64 KiB
    // block and 14 in the second. A search confined to single blocks would miss it.
    const std::string longDigest = xqtest::OpensslDigest(m_dir.Write("long.txt", longBody));
    // line is the line of the check code, counted from 1, and 0 when there is none.
    struct Case {
        const char* name;
        std::string bytes;
        CheckCodeState state;
        std::string reason;
        unsigned long line;
        bool lineFeedAfter, contentAfter;
        unsigned long zeroLine, zeroColumn;  // 0: no zero byte
    };
    const Case cases[] = {
        {"no check code", body, CheckCodeState::kNone, "", 0, false, false, 0, 0},
        {"sealed", sealed, CheckCodeState::kMatches, "", 6, false, false, 0, 0},
        {"content changed", changed + kMarker + digest, CheckCodeState::kMismatch, "", 6, false, false, 0, 0},
        {"zero byte inserted after sealing", zeroed + kMarker + digest, CheckCodeState::kMismatch, "", 6, false, false,
         4, 4},
        {"capital digit", body + kMarker + capital, CheckCodeState::kMalformed, reasonCapital, 6, false, false, 0, 0},
        {"cut short", body + kMarker + digest.substr(0, 63), CheckCodeState::kMalformed, "63 digits, 64 expected", 6,
         false, false, 0, 0},
        {"empty code", body + kMarker, CheckCodeState::kMalformed, "0 digits, 64 expected", 6, false, false, 0, 0},
        {"carriage return after the code", sealed + "\r\n", CheckCodeState::kMalformed,
         "byte 0x0D is no lower-case hexadecimal digit", 6, true, false, 0, 0},
        {"line feed after the code", sealed + "\n", CheckCodeState::kMatches, "", 6, true, false, 0, 0},
        {"command appended", sealed + "\n:cfg-a:{p=2};\n", CheckCodeState::kMatches, "", 6, false, true, 0, 0},
        // The end of the file holds no marker: the one found inside is digested up to again.
        {"many commands appended", sealed + "\n" + Repeated(":cfg-a:{p=2};\n", 40), CheckCodeState::kMatches, "", 6,
         false, true, 0, 0},
        {"code line far too long", body + kMarker + digest + digest + digest, CheckCodeState::kMalformed,
         "more than 128 characters", 6, false, false, 0, 0},
        {"marker across two blocks", longBody + kMarker + longDigest, CheckCodeState::kMatches, "", 3, false, false, 0,
         0},
        {"old code inside, new one last", body + kMarker + "0" + "\n" + body + kMarker + digest,
         CheckCodeState::kMismatch, "", 12, false, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.Write("NEData_1_x.txt", c.bytes);
        TCheckCodeReport report;
        std::string error;
        ASSERT_TRUE(CheckScriptFile(path, report, error)) << error;
        EXPECT_EQ(report.state, c.state);
        EXPECT_EQ(report.reason, c.reason);
        EXPECT_EQ(report.line, c.line);
        EXPECT_EQ(report.lineFeedAfter, c.lineFeedAfter);
        EXPECT_EQ(report.contentAfter, c.contentAfter);
        if (c.contentAfter) { EXPECT_EQ(report.contentAfterLine, c.line + 1); }
        EXPECT_EQ(report.zeroByte, c.zeroLine != 0);
        EXPECT_EQ(report.zeroLine, c.zeroLine);
        EXPECT_EQ(report.zeroColumn, c.zeroColumn);
        if (c.state != CheckCodeState::kNone) {
            // The digested content ends where the last marker begins, so the marker's own line
            // feed isn't part of it.
            EXPECT_EQ(report.contentBytes, c.bytes.rfind(kMarker));
            // The computed digest is filled in for malformed and mismatching codes too, not just
            // for matching ones.
            EXPECT_EQ(report.computed,
                      xqtest::OpensslDigest(m_dir.Write("before.txt", c.bytes.substr(0, report.contentBytes))));
        }
    }
}

// The one state set every verifier reports: content after a matching code is not covered.
TEST_F(CheckCode, SealStateAndVerdict) {
    const std::string body = "// SlotFlagVer=1.1 \n// encoding=\"UTF-8\"\n\n:cfg-a:{p=1};\n";
    const std::string digest = xqtest::OpensslDigest(m_dir.Write("body.txt", body));
    const std::string sealed = body + kMarker + digest;
    const struct {
        const char* name;
        std::string bytes;
        SealState state;
        const char* word;
        const char* verdict;
    } cases[] = {
        {"none", body, SealState::kNone, "none", "no check code"},
        {"intact", sealed, SealState::kIntact, "matches", "check code matches"},
        {"line feed after", sealed + "\n", SealState::kIntact, "matches", "check code matches; a line feed follows it"},
        {"command appended", sealed + "\n:cfg-a:{p=2};\n", SealState::kNotCovered, "not covered",
         "check code matches; line 7 and on come after it and are not covered"},
        {"changed and appended", body + "x" + kMarker + digest + "\n:cfg-a:{p=2};\n", SealState::kMismatch, "mismatch",
         "check code does not match the content; line 7 and on come after it and are not covered"},
        {"malformed", body + kMarker + "0", SealState::kMalformed, "malformed",
         "malformed check code (1 digits, 64 expected)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCheckCodeReport report;
        std::string error;
        ASSERT_TRUE(CheckScriptFile(m_dir.Write("NEData_1_s.txt", c.bytes), report, error)) << error;
        EXPECT_EQ(SealStateOf(report), c.state);
        EXPECT_STREQ(SealStateWord(SealStateOf(report)), c.word);
        EXPECT_EQ(SealVerdict(report), c.verdict);
    }
}

// Sealing and verifying agree on a file holding zero bytes: every byte is digested.
TEST_F(CheckCode, SealedFileWithZeroBytesVerifies) {
    const std::string content = std::string("// a\n:cfg-a:{p=\"") + '\0' + "\"};\n" + std::string(70000, 'z');
    bool ok = false;
    const std::string sealed = Sealed(content, ok);
    ASSERT_TRUE(ok);
    const std::string path = m_dir.Write("zero.txt", sealed);
    TCheckCodeReport report;
    std::string error;
    ASSERT_TRUE(CheckScriptFile(path, report, error)) << error;
    EXPECT_EQ(report.state, CheckCodeState::kMatches);
    EXPECT_TRUE(report.zeroByte);
    EXPECT_EQ(report.zeroOffset, content.find('\0'));
    EXPECT_EQ(report.zeroLine, 2u);
    EXPECT_EQ(report.zeroColumn, 12u);
}

// Each path must be turned down before any content is read: opening a fifo without a writer for
// reading normally blocks, and /dev/zero never ends. The report keeps its initial state, so a
// caller has to look at the return value to tell an unreadable path from a file without a check
// code.
TEST_F(CheckCode, InputsThatAreNoRegularFile) {
    const std::string fifo = m_dir.Path() + "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string path;
        const char* error;
    } cases[] = {
        {"directory", m_dir.Path(), "is a directory"},
        {"fifo (must not block)", fifo, "not a regular file"},
        {"device", "/dev/zero", "not a regular file"},
        {"missing", m_dir.Path() + "none.txt", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCheckCodeReport report;
        std::string error;
        EXPECT_FALSE(CheckScriptFile(c.path, report, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(report.state, CheckCodeState::kNone);
    }
}

// Characters are checked before the length: two bytes of 0xFF are reported as a bad byte, not as 2
// digits. Printable characters, the space included, are quoted, others are given as a hexadecimal
// value. A length error is reported only when all characters are valid digits.
TEST(CheckCodeText, StoredCodes) {
    struct Case {
        std::string stored;
        bool ok;
        const char* reason;
    } cases[] = {
        {std::string(64, 'a'), true, ""},
        {std::string(64, '0'), true, ""},
        {std::string(65, 'f'), false, "65 digits, 64 expected"},
        {std::string(63, '9') + "g", false, "'g' is no lower-case hexadecimal digit"},
        {std::string(63, '9') + " ", false, "' ' is no lower-case hexadecimal digit"},
        {std::string(2, '\xff'), false, "byte 0xFF is no lower-case hexadecimal digit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Starts with old text because a successful call has to clear the reason, not just leave
        // it alone.
        std::string reason = "stale";
        EXPECT_EQ(ParseStoredCheckCode(c.stored, reason), c.ok);
        EXPECT_EQ(reason, c.reason);
    }
    // The line is built from whatever text is given; a length of 64 isn't demanded here.
    EXPECT_EQ(CheckCodeLine("ab"), "\n// FileCheckCode = ab");
}

}  // namespace
