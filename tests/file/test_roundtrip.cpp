/*
 * Writes script commands to files, reads them back and checks that nothing in the records changed.
 * Commands come from fixture files or are built in the test; WriteAll puts them on disk in a
 * chosen encoding, ReadAll parses the file, and Canon flattens records to text for comparing.
 * Several tests write the parsed commands a second time, since a parsed record can store its
 * values differently from a built one. The command names are registered before each test and
 * removed after it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "script_writing.h"
#include "fileimpl_access.h"
#include "scriptutil/cmdnameconvert.h"
#include "scriptutil/scriptescape.h"
#include "scriptutil/scriptfile.h"
#include "scriptutil/tscriptfileimpl.h"
#include "temp_dir.h"

using namespace NSXQ_script;

namespace {

constexpr unsigned long kCodeA = 0x7D000001, kCodeB = 0x7D000002, kCodeC = 0x7D000003;

// A record as one text: code, then every name, value and group in order.
std::string Canon(const MMLParaList& list) {
    // A parameter p with values 1 and 2 becomes "[p=<1><2>]". The brackets keep an empty value,
    // "<>", apart from no value at all, and two values apart from one joined text.
    std::string text;
    for (const auto& para : list) {
        text += "[" + para.paraName.asString().std() + "=";
        for (const auto& value : para.paraValues) text += "<" + value.asString().std() + ">";
        for (const auto& group : para.objectGroups) text += "{" + Canon(group) + "}";
        text += "]";
    }
    return text;
}

// The code goes in front of each record, but the line number is left out: a rewritten file may
// wrap its commands elsewhere and still hold the same ones.
std::vector<std::string> Canon(const std::vector<TScriptCmd>& cmds) {
    std::vector<std::string> texts;
    for (const auto& cmd : cmds) texts.push_back(std::to_string(cmd.GetCmdCode()) + Canon(cmd.GetParaList()));
    return texts;
}

class RoundTrip : public xqtest::ScriptWriteFixture {
protected:
    void SetUp() override {
        ScriptWriteFixture::SetUp();
        CmdNameConvert::AddCmdNameIDMap("cmd-a", kCodeA);
        CmdNameConvert::AddCmdNameIDMap("cmd-b", kCodeB);
        CmdNameConvert::AddCmdNameIDMap("cmd-c", kCodeC);
    }
    // The name map is reached through static calls and so outlives the fixture object. Each code
    // added in SetUp is taken out again here, before the base class tears down, so that later
    // tests don't find these names.
    void TearDown() override {
        for (unsigned long code : {kCodeA, kCodeB, kCodeC}) CmdNameConvert::RemoveCmdNameIDMap(code);
        ScriptWriteFixture::TearDown();
    }

    // Every command of dir/name through the read factory.
    std::vector<TScriptCmd> ReadAll(const std::string& name) {
        std::vector<TScriptCmd> cmds;
        std::unique_ptr<ScriptFile> file(OpenFileForRead(m_dir.Path().c_str(), name.c_str(), 0));
        if (file && file->GoToFirstCommand()) {
            TScriptCmd cmd;
            while (file->GetOneCommand(cmd)) cmds.push_back(cmd);
        }
        // A value-returning function cannot use ASSERT, so a null file is recorded as a failure
        // here and the caller gets an empty list. A file without a first command also gives an
        // empty list, but no failure of its own.
        EXPECT_NE(file, nullptr);
        return cmds;
    }

    // Writes the commands as a type-1 script in `encoding` (sealed when `seal`); the file's bytes.
    std::string WriteAll(std::vector<TScriptCmd> cmds, const char* encoding, const std::string& name,
                         bool seal = false) {
        {
            // The inner block destroys the writer before the bytes are read below, so whatever it
            // does on destruction is already done by then.
            TScriptFileImpl file(1);
            TScriptFileImplAccess(file).SetEncoding(encoding);
            EXPECT_TRUE(file.OpenForWrite(1, m_dir.Path().c_str(), name.c_str(), 1, true));
            for (auto& cmd : cmds) EXPECT_TRUE(file.WriteCommand(cmd));
            // The check code goes in after the last command, while the file object is still alive.
            if (seal) { EXPECT_TRUE(file.AddSHA256CheckCode()); }
        }
        // No separator is put between the two parts, so the directory path has to end in one
        // already.
        return xqtest::TempDir::Read(m_dir.Path() + name);
    }
};

const char* const kEncodings[] = {kScriptEncodingUTF8, kScriptEncodingGBK, kScriptEncodingISO88591};

TEST_F(RoundTrip, ReadingFixturesWrittenAndReadAgainInEveryEncoding) {
    for (const char* fixture : {"read_commands.txt", "read_crlf_unterminated.txt", "read_boardinfo.txt"}) {
        xqtest::CopyFixture(m_dir, fixture, fixture);
        const std::vector<TScriptCmd> original = ReadAll(fixture);
        // Without this check, a fixture that gave no commands would compare equal to an equally
        // empty second reading, and the test would pass without testing anything.
        ASSERT_FALSE(original.empty()) << fixture;
        for (const char* encoding : kEncodings) {
            SCOPED_TRACE(std::string(fixture) + " in " + encoding);
            WriteAll(original, encoding, "again.txt");
            EXPECT_EQ(Canon(ReadAll("again.txt")), Canon(original));
        }
    }
}

TEST_F(RoundTrip, TextsOfEachEncodingComeBackAsWritten) {
    struct Case {
        const char* encoding;
        const char* text;       // UTF-8, one the encoding holds
        std::string fileBytes;  // how the file holds it
    };
    // The same two Chinese characters take three bytes each in UTF-8 and two each in GBK, while
    // the accented letter shrinks from two bytes to the single E9. Every text also carries quotes
    // and a backslash, to exercise escaping.
    const Case cases[] = {
        {kScriptEncodingUTF8, "\xe5\xbc\xa0\xe4\xb8\x89 \"q\" \\", "\xe5\xbc\xa0\xe4\xb8\x89"},
        {kScriptEncodingGBK, "\xe5\xbc\xa0\xe4\xb8\x89 \"q\" \\", "\xd5\xc5\xc8\xfd"},
        {kScriptEncodingISO88591, "caf\xc3\xa9 \"q\" \\", "caf\xe9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        TScriptCmd cmd(kCodeC);
        ASSERT_TRUE(cmd.AddPara("name", c.text, true));
        ASSERT_TRUE(cmd.AddPara("list", std::vector<int>{1, 2, 3}));
        TScriptCmdRef group = cmd.AddObjectPara("obj");
        ASSERT_TRUE(group.AddPara("x", "Ab"));
        const std::string bytes = WriteAll({cmd}, c.encoding, "enc.txt");
        EXPECT_NE(bytes.find("// encoding=\"" + std::string(c.encoding) + "\""), std::string::npos);
        // Only the non-ASCII part is looked for, because the quotes and the backslash need not
        // stand in the file as they do in the text.
        EXPECT_NE(bytes.find(c.fileBytes), std::string::npos);
        // The parsed record gives back the texts and numbers that were added...
        const std::vector<TScriptCmd> back = ReadAll("enc.txt");
        ASSERT_EQ(back.size(), 1u);
        TScriptCmd got = back[0];
        EXPECT_EQ(got.GetCmdCode(), kCodeC);
        RWCString text;
        ASSERT_TRUE(got.GetPara("name", text));
        EXPECT_EQ(text.std(), std::string(c.text));
        std::vector<int> list;
        ASSERT_TRUE(got.GetPara("list", list, 3));
        EXPECT_EQ(list, (std::vector<int>{1, 2, 3}));
        TScriptCmd obj;
        ASSERT_TRUE(got.GetObjectPara("obj", obj));
        ASSERT_TRUE(obj.GetPara("x", text));
        // This value does not return as it was added: "Ab" went in without the flag given for
        // "name", and comes back in lower case.
        EXPECT_EQ(text.std(), "ab");
        // ...and written again it reads as the same record.
        WriteAll(back, c.encoding, "enc2.txt");
        // The comparison is with `back`, not with the built command, whose "Ab" has already become
        // "ab" in the first reading.
        EXPECT_EQ(Canon(ReadAll("enc2.txt")), Canon(back));
    }
}

TEST_F(RoundTrip, WrappedLongCommandsReparseToTheSameCommand) {
    for (const char* encoding : kEncodings) {
        SCOPED_TRACE(encoding);
        TScriptCmd manyValues(kCodeA);
        std::vector<int> values;
        // The 120 numbers run from 100000 to 100119, which makes 720 digits before any separator,
        // enough to force wrapping.
        for (int v = 0; v < 120; ++v) values.push_back(100000 + v);
        ASSERT_TRUE(manyValues.AddPara("p", values));
        TScriptCmd manyParas(kCodeB);
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(manyParas.AddPara(("param" + std::to_string(i)).c_str(), "\"text value\"", false, true));
        for (int g = 0; g < 12; ++g) {
            TScriptCmdRef group = manyParas.AddObjectPara("grp");
            ASSERT_TRUE(group.AddPara("slot", g));
            ASSERT_TRUE(group.AddPara("port", 100 + g));
        }
        WriteAll({manyValues, manyParas}, encoding, "long.txt");
        const std::vector<TScriptCmd> parsed = ReadAll("long.txt");
        ASSERT_EQ(parsed.size(), 2u);
        TScriptCmd first = parsed[0];
        std::vector<int> got;
        ASSERT_TRUE(first.GetPara("p", got, 120));
        EXPECT_EQ(got, values);
        // Forty text parameters plus one "grp" make 41: the twelve groups added under the same
        // name are gathered in a single parameter.
        EXPECT_EQ(parsed[1].GetSize(), 41);
        // The parsed records hold one value per number: now lines also break between values.
        const std::string bytes = WriteAll(parsed, encoding, "long2.txt");
        EXPECT_NE(bytes.find("\n  &"), std::string::npos);
        EXPECT_NE(bytes.find(", \n  "), std::string::npos);
        // The built command would not serve as the reference here, since its list is stored as one
        // text joined by "&" while the parsed one holds 120 separate values, which Canon shows
        // differently.
        EXPECT_EQ(Canon(ReadAll("long2.txt")), Canon(parsed));
    }
}

TEST_F(RoundTrip, HostileTextsStayOneValueOfOneCommand) {
    const std::vector<std::string> texts = {
        "x\"};:cmd-b:{q=1};", "a b", "Ab", "007", "0x1f", "", "k\\\"m", "line\nfeed", "// not a comment"};
    // The record is put together by hand instead of through AddPara, so the writer meets these
    // texts directly as nine values of one parameter.
    MMLParaStruct para;
    para.paraName = XQValue("p", false);
    for (const auto& t : texts) para.paraValues.emplace_back(t, false);
    TScriptCmd cmd(kCodeA, MMLParaList{para}, 0);
    WriteAll({cmd}, kScriptEncodingUTF8, "hostile.txt");
    const std::vector<TScriptCmd> back = ReadAll("hostile.txt");
    // If the quote inside the first text ended its value, the rest would read as a command of its
    // own, since cmd-b is a registered name. One command with one parameter shows that it did not.
    ASSERT_EQ(back.size(), 1u);
    ASSERT_EQ(back[0].GetParaList().size(), 1u);
    // Compared as the readers give them, escapes restored (a value of plain pieces joined by "&"
    // is a list, as the parameter writers store lists, so no such text is here).
    auto restored = [](const std::string& stored) {
        std::string out;
        UnConvertSpecialCharInStr(out, stored);
        return out;
    };
    std::vector<std::string> got, expected;
    for (const auto& v : back[0].GetParaList()[0].paraValues) got.push_back(restored(v.asString().std()));
    // The expected texts are restored too, so a difference in escaping alone, such as a backslash
    // before a quote, does not count as a mismatch.
    for (const auto& t : texts) expected.push_back(restored(t));
    EXPECT_EQ(got, expected);
}

TEST_F(RoundTrip, SealedFileReadsBackTheSameCommands) {
    xqtest::CopyFixture(m_dir, "read_commands.txt", "read_commands.txt");
    const std::vector<TScriptCmd> original = ReadAll("read_commands.txt");
    const std::string bytes = WriteAll(original, kScriptEncodingUTF8, "sealed.txt", true);
    // The leading line feed in the pattern requires the check code to start a line. Being a //
    // comment, that line must add no command to the reading below.
    EXPECT_NE(bytes.find("\n// FileCheckCode = "), std::string::npos);
    EXPECT_EQ(Canon(ReadAll("sealed.txt")), Canon(original));
}

}  // namespace
