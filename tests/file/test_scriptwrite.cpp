/*
 * Checks the bytes that script commands become in a file, and what is reported when writing,
 * opening or joining files fails. A typical test builds a TScriptCmd, opens a TScriptFileImpl in a
 * temporary directory and hands the command over. Small texts wait in the object's buffer, so a
 * written file is read after the object's scope has ended and closed it. Failures are provoked
 * with /dev/full or a FaultingHost, and they show in the return value, the host's traces and the
 * error code.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "recording_host.h"
#include "script_writing.h"
#include "fileimpl_access.h"
#include "scriptutil/convertdatastore.h"
#include "scriptutil/scriptresult.h"
#include "scriptutil/tscriptfileimpl.h"
#include "temp_dir.h"
#include "xqplatform/hostapi.h"
#include "xqplatform/xqhost.h"

using namespace NSXQ_script;
using xqtest::MakeCmd;
using xqtest::TextPara;

namespace {

// Fixture for the writing tests; Written() turns one command into the bytes it leaves in a file,
// so a test can compare whole outputs.
class ScriptWriting : public xqtest::ScriptWriteFixture {
protected:
    // Writes `cmd` into a new file of `encoding` without header; the file's bytes.
    std::string Written(TScriptCmd cmd, const char* encoding = kScriptEncodingUTF8, bool* ok = nullptr) {
        const std::string path = m_dir.Path() + "out.txt";
        {
            // The block ends the object's life before the file is read: until closing, the text
            // may still sit in the buffer.
            TScriptFileImpl file;
            EXPECT_TRUE(file.OpenForWriteNoHead(m_dir.Path().c_str(), "out.txt"));
            TScriptFileImplAccess(file).SetEncoding(encoding);
            bool written = file.WriteCommand(cmd);
            if (ok) *ok = written;
        }
        return xqtest::TempDir::Read(path);
    }
};

// Each row compares the complete output, line feeds included, and each must count as written, even
// the command without parameters that leaves the file empty.
TEST_F(ScriptWriting, CommandTexts) {
    struct Case {
        const char* name;
        TScriptCmd cmd;
        std::string expected;
    };
    MMLParaStruct numbers;
    numbers.paraName = XQValue("N", false);
    numbers.paraValues = {XQValue(7), XQValue(1.5), XQValue(-3)};
    MMLParaStruct cutShort = TextPara("P", {"a"});
    cutShort.paraValues.push_back(XQValue());  // no text form: the values end before it
    cutShort.paraValues.emplace_back("c", false);
    MMLParaStruct wideNumbers;  // whole numbers beyond 32 bits do not read back as numbers
    wideNumbers.paraName = XQValue("W", false);
    wideNumbers.paraValues = {XQValue(2147483647L), XQValue(-2147483648L), XQValue(2147483648L), XQValue(-2147483649L)};
    MMLParaList manyParas;
    // With the five letters of CFG-A the column counter starts at 8, and each of these parameters
    // adds 10: 2 for the separator, 3 for the name, 5 for the value. The separator before p8
    // reaches exactly 80 and stays; the one before p9 reaches 90 and is followed by the break.
    for (int i = 1; i <= 9; ++i) manyParas.push_back(TextPara(("p" + std::to_string(i)).c_str(), {"vvvv"}));

    const Case cases[] = {
        {"values and separators", MakeCmd(kCfgA, {TextPara("P", {"1"}), TextPara("Q", {"a", "b"})}),
         ":CFG-A:{P=1, Q=a&b};\n\n"},
        {"object groups", MakeCmd(kCfgGrp, {TextPara("P", {}, {{TextPara("R", {"1"})}, {TextPara("R", {"1"})}})}),
         ":CFG-GRP:{P={R=1}&{R=1}};\n\n"},
        {"values then a group",
         MakeCmd(kCfgGrp, {TextPara("P", {"x"}, {{TextPara("R", {"1"}), TextPara("S", {"2"})}})}),
         ":CFG-GRP:{P=x{R=1, S=2}};\n\n"},
        {"empty name left out", MakeCmd(kCfgA, {TextPara("", {"1"}), TextPara("Q", {"2"}), TextPara("", {"3"})}),
         ":CFG-A:{Q=2};\n\n"},
        {"numbers as their text", MakeCmd(kCfgA, {numbers}), ":CFG-A:{N=7&1.5&-3};\n\n"},
        {"32-bit numbers bare, wider ones quoted", MakeCmd(kCfgA, {wideNumbers}),
         ":CFG-A:{W=2147483647&-2147483648&\"2147483648\"&\"-2147483649\"};\n\n"},
        {"stored quotes and escapes verbatim", MakeCmd(kCfgA, {TextPara("P", {"\"a\\\"b\\\\\""})}),
         ":CFG-A:{P=\"a\\\"b\\\\\"};\n\n"},
        {"parameter without values", MakeCmd(kCfgA, {TextPara("P", {})}), ":CFG-A:{P=};\n\n"},
        {"values end at one without text", MakeCmd(kCfgA, {cutShort}), ":CFG-A:{P=a};\n\n"},
        {"break after a parameter separator", MakeCmd(kCfgA, manyParas),
         ":CFG-A:{p1=vvvv, p2=vvvv, p3=vvvv, p4=vvvv, p5=vvvv, p6=vvvv, p7=vvvv, p8=vvvv, \n  p9=vvvv};\n\n"},
        {"annotation: a comment line and one line feed", MakeCmd(kComment, {TextPara("c", {"// note\n"})}),
         "// note\n\n"},
        {"annotation: first values only",
         MakeCmd(kComment, {TextPara("a", {"// x", "no"}), TextPara("b", {}), TextPara("c", {" y"})}), "// x y\n"},
        {"no parameters writes nothing", MakeCmd(kCfgA, {}), ""},
        // Texts the reader would not give back as they are go in double quotes.
        {"plain texts as they are",
         MakeCmd(kCfgA, {TextPara("P", {"abc", "12ab", "1-2", "-", "-5", "1.5", "2147483647", "1&&3", "a_b"})}),
         ":CFG-A:{P=abc&12ab&1-2&-&-5&1.5&2147483647&1&&3&a_b};\n\n"},
        {"texts that would change are quoted",
         MakeCmd(kCfgA, {TextPara("P", {"a b", "Ab", "007", "0x1f", "2147483648", "", "a&", "1&&&3", "x.y"})}),
         ":CFG-A:{P=\"a b\"&\"Ab\"&\"007\"&\"0x1f\"&\"2147483648\"&\"\"&\"a&\"&\"1&&&3\"&\"x.y\"};\n\n"},
        {"a text cannot end its command",
         MakeCmd(kCfgA, {TextPara("P", {"x\"};:cfg-evil:{a=1};", "\"a\"b\"", "ab\\", "k\\\"m"})}),
         ":CFG-A:{P=\"x\\\"};:cfg-evil:{a=1};\"&\"\\\"a\\\"b\\\"\"&\"ab\\\\\"&\"k\\\"m\"};\n\n"},
        {"names that would change are quoted",
         MakeCmd(kCfgA, {TextPara("x y", {"1"}), TextPara("a&b", {"2"}), TextPara("Name_1", {"3"})}),
         ":CFG-A:{\"x y\"=1, \"a&b\"=2, Name_1=3};\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = false;
        EXPECT_EQ(Written(c.cmd, kScriptEncodingUTF8, &ok), c.expected);
        EXPECT_TRUE(ok);
    }
    // A parameter with an empty name is dropped with this trace and does not count as an error.
    EXPECT_TRUE(m_host.Traced("TScriptFileImpl::WriteParaList, ParaName is empty."));
    EXPECT_EQ(ErrorCode(), 0);
}

// The number writers store decimal texts, and the parameter writers word names, that the
// writer takes as they are; a value changed afterwards, and any other name, is looked at again.
TEST_F(ScriptWriting, WhatTheWritersMarkAndWhatIsLookedAtAgain) {
    TScriptCmd cmd(kCfgA);
    // Written as a difference because 2147483648 does not fit an int, and negating it would give
    // an argument of a wider type.
    ASSERT_TRUE(cmd.AddPara("I", -2147483647 - 1));
    ASSERT_TRUE(cmd.AddPara("L", std::vector<int>{0, -1, 2147483647}));
    // The unsigned value comes out as the signed 32-bit number with the same bits: 4294967295 has
    // all 32 set, which is -1.
    ASSERT_TRUE(cmd.AddPara("U", 4294967295ul, false, false));
    ASSERT_TRUE(cmd.AddPara("Q", 7, false, true));
    ASSERT_TRUE(cmd.AddPara("C", 5));
    ASSERT_TRUE(cmd.AddPara("M", std::vector<int>{1, 2}));
    // C and M start as numbers, written without a look at their text. Replacing the values must
    // end that, or "a b" and "x;y" would go out without quotes.
    ASSERT_TRUE(cmd.UpdatePara("C", "a b"));
    std::vector<RWCString> texts = {RWCString("x;y"), RWCString("z")};
    ASSERT_TRUE(cmd.UpdatePara("M", texts));
    EXPECT_EQ(Written(cmd), ":CFG-A:{I=-2147483648, L=0&-1&2147483647, U=-1, Q=\"7\", C=\"a b\", M=\"x;y\"&z};\n\n");

    // Names: words as they are, capitals included; anything else by the written-form rules.
    TScriptCmd names(kCfgA);
    for (const char* name : {"Ab_c-1", "_x", "x y", "9lives", "-n", "a.b", "007"}) ASSERT_TRUE(names.AddPara(name, 1));
    // The group brings the only line break. Quotes count as part of the length, so the seven
    // parameters before it take the counter from 8 to 74, the group's separator and quoted name
    // take it to 82, and k moves to a new line.
    names.AddObjectPara("G r").AddPara("k", 2);
    EXPECT_EQ(Written(names),
              ":CFG-A:{Ab_c-1=1, _x=1, \"x y\"=1, 9lives=1, -n=1, \"a.b\"=1, \"007\"=1, \"G r\"={\n  k=2}};\n\n");
}

// The column counter starts at the name's length + 3 and counts 2 for every parameter's
// separator (the first's too), the name's length + 1, and every value's length + 1; a line
// breaks when the counter goes above 80. Each pair of cases reaches exactly 80 (no break) and
// 81 (a break) at the same place, so that a wrap column of 79 or 81 fails one of them.
TEST_F(ScriptWriting, LongCommandWrapsAfterColumn80) {
    std::vector<std::string> values;
    // Each of these thirty values adds 5 to the counter, 150 in all, so P alone has to wrap.
    for (int v = 1000; v < 1030; ++v) values.push_back(std::to_string(v));
    TScriptCmd cmd = MakeCmd(kCfgSet, {TextPara("P", values), TextPara("Q", {"1"}), TextPara("R", {"abc"})});
    EXPECT_EQ(Written(cmd), xqtest::DataFile("write_wrapped.txt"));

    // `head`, the numbers from `from` below `to`, then `tail`.
    const auto numbers = [](std::vector<std::string> head, int from, int to, const char* tail) {
        for (int v = from; v < to; ++v) head.push_back(std::to_string(v));
        if (tail) head.push_back(tail);
        return head;
    };
    struct Case {
        const char* name;
        MMLParaList paras;
        const char* expected;
    };
    // The place of the break differs: between values the & starts the new line, between parameters
    // the comma and space stay on the old one. Either way the new line begins with two spaces.
    const Case cases[] = {
        // 8 + 2 + 2, then 17 values of 4: 80 after "116".
        {"a value up to column 80 stays",
         {TextPara("P", numbers({}, 100, 117, "7"))},
         ":CFG-A:{P=100&101&102&103&104&105&106&107&108&109&110&111&112&113&114&115&116&7};\n\n"},
        // 8 + 2 + 2 + 5, then 16 values of 4: 81 after "116".
        {"a value past column 80 breaks",
         {TextPara("P", numbers({"1000"}, 101, 117, "7"))},
         ":CFG-A:{P=1000&101&102&103&104&105&106&107&108&109&110&111&112&113&114&115&116\n  &7};\n\n"},
        // 8 + 2 + 2, then 11 values of 6: 78, and the separator 80.
        {"a separator up to column 80 stays",
         {TextPara("P", numbers({}, 10000, 10011, nullptr)), TextPara("Q", {"1"})},
         ":CFG-A:{P=10000&10001&10002&10003&10004&10005&10006&10007&10008&10009&10010, Q=1};\n\n"},
        // 8 + 2 + 2, then one value of 7 and 10 of 6: 79, and the separator 81.
        {"a separator past column 80 breaks",
         {TextPara("P", numbers({"100000"}, 10000, 10010, nullptr)), TextPara("Q", {"1"})},
         ":CFG-A:{P=100000&10000&10001&10002&10003&10004&10005&10006&10007&10008&10009, \n  Q=1};\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Written(MakeCmd(kCfgA, c.paras)), c.expected);
    }
}

TEST_F(ScriptWriting, MemberHeaderAndCommandAreByteExact) {
    const std::string path = m_dir.Path() + "ne.txt";
    {
        TScriptFileImpl file(1);
        // 42 is the user id that must reach the host, and the last argument asks for the header.
        ASSERT_TRUE(file.OpenForWrite(1, m_dir.Path().c_str(), "ne.txt", 42, true));
        EXPECT_EQ(file.GetScriptFileName(), "ne.txt");
        TScriptCmd cmd = MakeCmd(kCfgA, {TextPara("P", {"1"}), TextPara("Q", {"a", "b"})});
        EXPECT_TRUE(file.WriteCommand(cmd));
    }
    EXPECT_EQ(m_host.LastUserId(), 42);
    EXPECT_EQ(xqtest::TempDir::Read(path), xqtest::DataFile("write_member_header.txt"));
    // The header's slot numbering 1.1 goes to the conversion store.
    EXPECT_EQ(XQConvertDataStorage::Instance()->GetCvtType(), 3);
}

TEST_F(ScriptWriting, ChosenEncodingAndVersionGoIntoTheHeaderAndTheTexts) {
    // The version packs its four parts into one byte each, highest first: 0x02010302 becomes
    // 2.1.3.2.
    struct Case {
        const char* encoding;
        unsigned long version;
        const char* versionLine;
        std::string value;  // UTF-8
        std::string bytes;  // as written
    };
    const Case cases[] = {
        {kScriptEncodingGBK, 0x03080000, "//{{script_version=3.8.0.0}}", "\xe5\xbc\xa0", "\xd5\xc5"},
        {kScriptEncodingISO88591, 0x02010302, "//{{script_version=2.1.3.2}}", "caf\xc3\xa9", "caf\xe9"},
        {kScriptEncodingUTF8, 0x01020304, "//{{script_version=1.2.3.4}}", "\xc3\xa9", "\xc3\xa9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        const std::string path = m_dir.Path() + "chosen.txt";
        {
            TScriptFileImpl file(1);
            // Encoding and version are chosen before the open, because OpenForWrite puts both into
            // the header it writes.
            ASSERT_TRUE(file.SetWriteEncoding(c.encoding));
            file.SetWriteVersion(c.version);
            ASSERT_TRUE(file.OpenForWrite(1, m_dir.Path().c_str(), "chosen.txt", 42, true));
            TScriptCmd cmd = MakeCmd(kCfgA, {TextPara("P", {"\"" + c.value + "\""})});
            EXPECT_TRUE(file.WriteCommand(cmd));
        }
        const std::string bytes = xqtest::TempDir::Read(path);
        EXPECT_NE(bytes.find(std::string("\n") + c.versionLine + "\n"), std::string::npos) << bytes;
        EXPECT_NE(bytes.find(std::string("// encoding=\"") + c.encoding + "\"\n"), std::string::npos) << bytes;
        EXPECT_NE(bytes.find(":CFG-A:{P=\"" + c.bytes + "\"};"), std::string::npos) << bytes;
    }
    TScriptFileImpl file(1);
    const std::string before = file.GetEncoding();
    // A refused encoding must leave the earlier choice in force, so the getter is compared with
    // what it gave before.
    EXPECT_FALSE(file.SetWriteEncoding("UTF-16"));
    EXPECT_FALSE(file.SetWriteEncoding(""));
    EXPECT_EQ(file.GetEncoding(), before);
}

TEST_F(ScriptWriting, OpenWithoutHeaderWritesOnlyTheCommands) {
    const std::string path = m_dir.Path() + "bare.txt";
    {
        TScriptFileImpl file(3);
        ASSERT_TRUE(file.OpenForWrite(3, m_dir.Path().c_str(), "bare.txt", 1, false));
        TScriptCmd cmd = MakeCmd(kCfgA, {TextPara("P", {"1"})});
        EXPECT_TRUE(file.WriteCommand(cmd));
    }
    EXPECT_EQ(xqtest::TempDir::Read(path), ":CFG-A:{P=1};\n\n");
}

TEST_F(ScriptWriting, AnnotationTextsAreRestoredByTheScriptVersion) {
    struct Case {
        const char* version;  // task flag "Script_Version"
        const char* expected;
    };
    // The flag is the packed version as decimal text. 50855936 is 0x03080000; 50855935 is one less
    // and already gets the old form; 33620738 is 0x02010302, that is 2.1.3.2. The first two rows
    // thus pin the limit at 3.8.0.0.
    const Case cases[] = {{"50855936", "write_annotation_current.txt"},  // 3.8.0.0
                          {"50855935", "write_annotation_old.txt"},
                          {"33620738", "write_annotation_old.txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // The task scope is declared before the file and lives until the bytes are compared, since
        // the flag set on its context decides how the annotation is written.
        NSXQ_util::XQTaskScope task;
        task.Context().SetTaskFlag("Script_Version", c.version);
        const std::string path = m_dir.Path() + "esc.txt";
        {
            TScriptFileImpl file;
            ASSERT_TRUE(file.OpenForWriteNoHead(m_dir.Path().c_str(), "esc.txt"));
            // The comment text holds a doubled backslash, escaped quotes and a backslash before an
            // ordinary letter, three forms that the restoring has to deal with. The command after
            // it carries escapes inside a quoted value.
            TScriptCmd comment = MakeCmd(kComment, {TextPara("c", {"// a\\\\b \\\"q\\\" \\z"})});
            TScriptCmd cmd = MakeCmd(kCfgA, {TextPara("P", {"\"a\\\"b\\\\c\""})});
            EXPECT_TRUE(file.WriteCommand(comment));
            EXPECT_TRUE(file.WriteCommand(cmd));
        }
        EXPECT_EQ(xqtest::TempDir::Read(path), xqtest::DataFile(c.expected));
    }
}

TEST_F(ScriptWriting, TextsGoIntoTheFileEncoding) {
    struct Case {
        const char* name;
        const char* encoding;
        std::string value;  // UTF-8
        std::string bytes;  // as written
        bool traced;        // fits no encoding: written unconverted
    };
    // A text that ISO8859-1 cannot hold goes out in GBK bytes, although the file's encoding is not
    // GBK. If no encoding takes it, or the input is not valid UTF-8, the bytes go out unchanged
    // and a trace is left.
    const Case cases[] = {
        {"GBK", kScriptEncodingGBK, "\xe5\xbc\xa0\xe4\xb8\x89", "\xd5\xc5\xc8\xfd", false},
        {"GBK latin letter", kScriptEncodingGBK, "\xc3\xa9", "\xa8\xa6", false},
        {"ISO8859-1", kScriptEncodingISO88591, "caf\xc3\xa9", "caf\xe9", false},
        {"ISO8859-1 falls back to GBK", kScriptEncodingISO88591, "\xe5\xbc\xa0", "\xd5\xc5", false},
        {"UTF-8 unchanged", kScriptEncodingUTF8, "\xe5\xbc\xa0\xe4\xb8\x89", "\xe5\xbc\xa0\xe4\xb8\x89", false},
        {"ASCII in GBK", kScriptEncodingGBK, "plain", "plain", false},
        {"in no encoding", kScriptEncodingGBK, "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", true},
        {"broken UTF-8", kScriptEncodingUTF8, "a\xff", "a\xff", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own host; with a shared one, the trace of one row would still be found
        // in the next.
        xqtest::RecordingHost host;
        host.SetRoot(m_dir.Path());
        NSXQ_util::XQScopedHost scope(&host);
        bool ok = false;
        EXPECT_EQ(Written(MakeCmd(kCfgA, {TextPara("P", {"\"" + c.value + "\""})}), c.encoding, &ok),
                  ":CFG-A:{P=\"" + c.bytes + "\"};\n\n");
        // Unconverted bytes still count as written; the trace alone tells of them.
        EXPECT_TRUE(ok);
        EXPECT_EQ(host.Traced("Script export write string failed! It will write originally str."), c.traced);
    }
}

TEST_F(ScriptWriting, ObjectsNotOpenForWritingRefuseAtOnce) {
    const std::string path = m_dir.Write("in.txt", ":cfg-a:{p=1};\n");
    TScriptFileImpl fresh(1);
    TScriptFileImpl reading(1);
    ASSERT_TRUE(TScriptFileImplAccess(reading).Attach(path, NSXQ_util::COrbAppFile::ModeRead, false));
    TScriptFileImpl writing(1);
    ASSERT_TRUE(writing.OpenForWriteNoHead(m_dir.Path().c_str(), "w.txt"));
    TScriptFileImpl copy(writing);  // a copy never holds the file
    struct Case {
        const char* name;
        TScriptFileImpl* file;
    };
    const Case cases[] = {{"fresh", &fresh}, {"open for reading", &reading}, {"copy of a writer", &copy}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xqtest::RecordingHost host;
        NSXQ_util::XQScopedHost scope(&host);
        TScriptCmd cmd = MakeCmd(kCfgA, {TextPara("P", {"1"})});
        EXPECT_FALSE(c.file->WriteCommand(cmd));
        c.file->WriteAnnotationCommand("// x\n");
        EXPECT_FALSE(c.file->AddSHA256CheckCode());
        // A refusal of this kind is silent: no error code and no trace. WriteAnnotationCommand
        // gives no result to check, so these two checks speak for it.
        EXPECT_EQ(ErrorCode(), 0);
        EXPECT_TRUE(host.Traces().empty());
    }
    EXPECT_EQ(xqtest::TempDir::Read(path), ":cfg-a:{p=1};\n");
}

TEST_F(ScriptWriting, FailedWritesAreReported) {
    struct Case {
        const char* name;
        size_t valueSize;   // bytes of each of the command's four values
        bool annotation;    // written with WriteAnnotationCommand instead
        bool writeResult;   // what the write reports (a small text waits in the buffer)
        const char* trace;  // the first report
    };
    // The size of the values decides when the failure shows. 4 x 20000 bytes exceed the 64 KiB
    // buffer, so the write reaches the device during the call and fails there; 4 x 10 bytes fit,
    // the call reports success and the loss appears at closing.
    const Case cases[] = {
        {"command larger than the buffer", 20000, false, false, "Script export write command failed!"},
        {"annotation larger than the buffer", 20000, true, false, "Script export write annotation failed!"},
        {"small command, lost when closing", 10, false, true, "Close Script File fails!filename:full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The error code outlives the file object, so it is cleared for each row; a code left from
        // the row before would hide one that was not set.
        XQScriptErrMgr::Destroy();
        xqtest::RecordingHost host;
        NSXQ_util::XQScopedHost scope(&host);
        {
            TScriptFileImpl file;
            // On Linux /dev/full can be opened for writing, but each write to it fails for lack of
            // space.
            ASSERT_TRUE(file.OpenForWriteNoHead("/dev", "full"));
            // Four of them: the file's buffer holds 64 KiB.
            std::string value(c.valueSize, 'v');
            TScriptCmd cmd = MakeCmd(kCfgA, {TextPara("P", {value}), TextPara("Q", {value}), TextPara("R", {value}),
                                             TextPara("S", {value})});
            if (c.annotation) {
                file.WriteAnnotationCommand((value + value + value + value).c_str());
            } else {
                EXPECT_EQ(file.WriteCommand(cmd), c.writeResult);
            }
            if (!c.writeResult) {
                EXPECT_EQ(ErrorCode(), static_cast<long>(kScriptWriteErrorCode));
                // Once the stream failed nothing later counts as written.
                TScriptCmd small = MakeCmd(kCfgA, {TextPara("P", {"1"})});
                // The command is small enough for the buffer, so only the remembered failure can
                // refuse it.
                EXPECT_FALSE(file.WriteCommand(small));
            }
        }
        EXPECT_TRUE(host.Traced(c.trace));
        // Closing happens when the block above ends, so its report can be looked for only here.
        EXPECT_TRUE(host.Traced("Close Script File fails!"));
        EXPECT_EQ(ErrorCode(), static_cast<long>(kScriptWriteErrorCode));
    }
}

TEST_F(ScriptWriting, DiskFillingUpDuringWritesIsReported) {
    xqtest::FaultingHost host;
    host.SetRoot(m_dir.Path());
    NSXQ_util::XQScopedHost scope(&host);
    // The file takes 30 bytes. Each command below is 19 bytes long, 17 of text and two line feeds,
    // so three need 57; what fits is one whole command and 11 bytes of the second.
    host.LimitWrites(30);
    const std::string path = m_dir.Path() + "limited.txt";
    {
        TScriptFileImpl file(1);
        ASSERT_TRUE(file.OpenForWriteNoHead(m_dir.Path().c_str(), "limited.txt"));
        for (int i = 0; i < 3; ++i) {
            TScriptCmd cmd = MakeCmd(kCfgA, {TextPara("P", {"12345"})});
            file.WriteCommand(cmd);  // waits in the buffer
        }
        EXPECT_FALSE(file.AddSHA256CheckCode());  // the flush before the digest fails
        EXPECT_TRUE(host.Traced("Script file not sealed"));
    }
    EXPECT_TRUE(host.Traced("Close Script File fails!filename:limited.txt"));
    EXPECT_EQ(ErrorCode(), static_cast<long>(kScriptWriteErrorCode));
    // The bytes the file did take stay in it; nothing is rolled back.
    EXPECT_EQ(xqtest::TempDir::Read(path).size(), 30u);
}

// Why a write failed is the object's to tell, in the words of its trace.
TEST_F(ScriptWriting, FailedWritesSayWhy) {
    xqtest::FaultingHost host;
    host.SetRoot(m_dir.Path());
    NSXQ_util::XQScopedHost scope(&host);
    host.LimitWrites(30);
    TScriptFileImpl file(1);
    TScriptCmd cmd = MakeCmd(kCfgA, {TextPara("P", {"12345"})});
    // A refusal before any open leaves no trace, but its reason can still be asked for.
    EXPECT_FALSE(file.WriteCommand(cmd));
    EXPECT_EQ(file.GetWriteFailure(), "the file is not open for writing");
    ASSERT_TRUE(file.OpenForWriteNoHead(m_dir.Path().c_str(), "limited.txt"));
    TScriptCmd big = MakeCmd(kCfgA, {TextPara("P", {std::string(200000, 'x')})});
    EXPECT_FALSE(file.WriteCommand(big));  // more than the stream holds: written at once, and refused
    // rfind with position 0 tests for a prefix; the words after the colon are not compared.
    EXPECT_EQ(file.GetWriteFailure().rfind("the file did not take the command: ", 0), 0u) << file.GetWriteFailure();
    EXPECT_TRUE(host.Traced("Script export write command failed!filename:limited.txt, cmd:"));
}

TEST_F(ScriptWriting, OpenOperationsRefuseBadPaths) {
    // Makes adir exist, so that one row can name a directory where the file should be and another
    // can try to climb out of it.
    m_dir.Write("adir/keep.txt", "x");
    const std::string root = m_dir.Path();
    // 5000 characters are more than Linux takes for a path, 4096, or for a single name, 255.
    const std::string tooLong(5000, 'n');
    struct Case {
        const char* name;
        std::string dir;
        bool dirNull;
        const char* file;
    };
    const Case cases[] = {
        {"null name", root, false, nullptr},
        {"empty name without directory", "", true, ""},
        {"empty name, empty directory", "", false, ""},
        {"missing directory", root + "missing", false, "a.txt"},
        {"directory in place of the file", root, false, "adir"},
        {"name climbing out", root + "adir", false, "../escaped.txt"},
        {"absolute name below a directory", root + "adir", false, "/tmp/abs.txt"},
        {"path too long", root, false, tooLong.c_str()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const char* dir = c.dirNull ? nullptr : c.dir.c_str();
        TScriptFileImpl a(1), b, d;
        EXPECT_FALSE(a.OpenForWrite(1, dir, c.file, 1, true));
        EXPECT_EQ(a.GetFileHandle(), nullptr);
        EXPECT_FALSE(b.OpenForWriteNoHead(dir, c.file));
        EXPECT_FALSE(b.OpenForWriteNoHead(dir, c.file, false));
        EXPECT_FALSE(d.OpenForAppend(dir, c.file, "dst.txt"));
    }
    struct stat st {};
    // From adir, ../escaped.txt would land in the root directory; the refusal must come before
    // anything is created there.
    EXPECT_NE(::stat((root + "escaped.txt").c_str(), &st), 0);
    // Bad paths are reported through the return value, without an error code.
    EXPECT_EQ(ErrorCode(), 0);
}

TEST_F(ScriptWriting, HeaderThatCannotBeWrittenFailsTheOpen) {
    TScriptFileImpl file(1);
    // The open itself must fail, which it can do only if the header reaches the device before
    // OpenForWrite returns, instead of waiting in the buffer.
    EXPECT_FALSE(file.OpenForWrite(1, "/dev", "full", 1, true));
    EXPECT_TRUE(m_host.Traced("Script header write failed!filename:/dev/full"));
}

TEST_F(ScriptWriting, HeaderOfATypeWithoutTitleStillOpens) {
    const std::string path = m_dir.Path() + "t8.txt";
    {
        TScriptFileImpl file(8);
        EXPECT_TRUE(file.OpenForWrite(8, m_dir.Path().c_str(), "t8.txt", 1, true));
    }
    EXPECT_EQ(xqtest::TempDir::Read(path),
              "// SlotFlagVer=1.1 \n// EMS version = V200R001C01\n//{{script_version=2.1.3.2}}\n");
}

// Adds nothing to the shared fixture; the separate name groups the tests of OpenForAppend.
class ScriptAppending : public xqtest::ScriptWriteFixture {};

TEST_F(ScriptAppending, JoinsTheFilesUnderTheSourceName) {
    struct Case {
        const char* name;
        int failOpen;    // FaultingHost: the nth open fails
        int failRename;  // the nth rename fails
        long budget;     // bytes the destination takes (-1: any)
        bool same;       // source and destination are one file
        bool ok;
        const char* trace;
        std::string src;  // afterwards; "-" = gone
        std::string dst;
    };
    const std::string s(300, 's'), d(100, 'd');
    // OpenForAppend takes directory, source and destination. It opens the destination, then the
    // source, copies the source's bytes behind the destination's and gives the result the source's
    // name. In the rename row the source is already gone, so it is removed before the rename, and
    // all 400 bytes survive under the destination's name. With a budget of 50 the destination ends
    // at 150 bytes, but the source stays whole, so nothing is lost.
    const Case cases[] = {
        {"joined", 0, 0, -1, false, true, nullptr, d + s, "-"},
        {"destination cannot be opened", 1, 0, -1, false, false, "Open Script File for write error!", s, d},
        {"source cannot be opened", 2, 0, -1, false, false, "Open Script File for read error!", s, d},
        {"rename fails, the bytes stay in the destination", 0, 1, -1, false, false, "rename Script File fails!", "-",
         d + s},
        {"disk full during the copy keeps the source", 0, 0, 50, false, false, "Append Script File fails!", s,
         d + std::string(50, 's')},
        {"a file is not appended to itself", 0, 0, -1, true, false, "Append Script File to itself refused!", s, s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xqtest::TempDir dir;
        // The inputs are written before the faulting host is installed, so its counters and byte
        // budget apply to the joining alone.
        const std::string srcPath = dir.Write("src.txt", s);
        const std::string dstPath = c.same ? srcPath : dir.Write("dst.txt", d);
        xqtest::FaultingHost host;
        host.SetRoot(dir.Path());
        NSXQ_util::XQScopedHost scope(&host);
        host.FailOpenAt(c.failOpen);
        host.FailRenameAt(c.failRename);
        host.LimitWrites(c.budget);
        TScriptFileImpl file;
        EXPECT_EQ(file.OpenForAppend(dir.Path().c_str(), "src.txt", c.same ? "src.txt" : "dst.txt"), c.ok);
        if (c.ok) {
            // After joining, the object holds no open file, and it goes by the destination's name
            // although the bytes now lie under the source's.
            EXPECT_EQ(file.GetFileHandle(), nullptr);
            EXPECT_EQ(file.GetScriptFileName(), "dst.txt");
        }
        if (c.trace) { EXPECT_TRUE(host.Traced(c.trace)); }
        struct stat st {};
        if (c.src == "-") {
            EXPECT_NE(::stat(srcPath.c_str(), &st), 0);
        } else {
            EXPECT_EQ(xqtest::TempDir::Read(srcPath), c.src);
        }
        // When source and destination are the same, the source check above has already compared
        // the only file there is.
        if (c.dst == "-") {
            EXPECT_NE(::stat((dir.Path() + "dst.txt").c_str(), &st), 0);
        } else if (!c.same) {
            EXPECT_EQ(xqtest::TempDir::Read(dstPath), c.dst);
        }
    }
}

TEST_F(ScriptAppending, PathsWithoutDirectory) {
    const std::string src = m_dir.Write("a.txt", "A");
    const std::string dst = m_dir.Write("b.txt", "B");
    TScriptFileImpl file;
    // Without a directory, null or empty, the names are taken as paths of their own. An empty
    // source or destination is refused, and both refusals must leave the files alone, or the final
    // content would not be BA, the destination's byte followed by the source's.
    EXPECT_FALSE(file.OpenForAppend(nullptr, "", dst.c_str()));
    EXPECT_FALSE(file.OpenForAppend("", src.c_str(), ""));
    EXPECT_TRUE(file.OpenForAppend(nullptr, src.c_str(), dst.c_str()));
    EXPECT_EQ(xqtest::TempDir::Read(src), "BA");
}

}  // namespace
