// Source places of command texts, told to a reader's observer: the place of any character of
// a text, strings that never close and bytes not valid in the declared encoding.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "scriptutil/mmlparser.h"
#include "scriptutil/scriptplaces.h"
#include "scriptutil/tscriptfileimpl.h"
#include "temp_dir.h"

using namespace NSXQ_script;

namespace {

const std::string kUtf8Head = "// encoding=\"UTF-8\"\n";

struct Told {
    std::string text;
    TCommandTextPlaces places;
    CommandTextOutcome outcome;
};

class Collector : public TScriptReadObserver {
public:
    void OnCommandText(const RWCString& text, const TCommandTextPlaces& places, CommandTextOutcome outcome) override {
        told.push_back({text.std(), places, outcome});
    }
    std::vector<Told> told;
};

std::string PlaceText(const TSourcePlace& p) { return std::to_string(p.line) + ":" + std::to_string(p.column); }

class SourcePlaces : public xqtest::HostFixture {
protected:
    // Reads `bytes` in stream mode with an observer; what it was told.
    std::vector<Told> Read(const std::string& bytes) {
        const std::string path = m_dir.Write("places.txt", bytes);
        TScriptFileImpl file;
        Collector seen;
        file.SetReadObserver(&seen);
        EXPECT_TRUE(file.OpenForRead(8, nullptr, path.c_str()));
        file.GoToFirstCommand();
        TScriptCmd cmd;
        while (file.GetOneCommand(cmd)) {}
        return seen.told;
    }
};

// The place of a chosen character of the last text, and of its first one.
TEST_F(SourcePlaces, PlaceOfAnyCharacter) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* mark;  // the character looked for: its first occurrence in the text
        std::string first, place;
    } cases[] = {
        {"block comment before", kUtf8Head + ":cfg-board:{neid=1, /* a; b */ slot=1 x=2};\n", "x", "2:1", "2:39"},
        {"line comment inside", kUtf8Head + ":cfg-board:{neid=1, // note; here\n slot=1 x=1};\n", "x", "2:1", "3:9"},
        {"crlf and lines", kUtf8Head + ":cfg-board:{neid=1,\r\n  slot=1,\r\n  =2};\r\n", "=2", "2:1", "4:3"},
        {"capitals", kUtf8Head + ":CFG-BOARD:{NEID=1 SLOT=2};\n", "slot", "2:1", "2:20"},
        {"second on a line", kUtf8Head + ":cfg-board:{slot=1}; :cfg-board:{slot=2 3};\n", "3", "2:22", "2:41"},
        {"after GBK text", "// encoding=\"GBK\"\n:cfg-board:{name=\"\xB1\xB1\xBE\xA9\" slot=1};\n", "slot", "2:1",
         "2:23"},
        {"after UTF-8 text", kUtf8Head + ":cfg-board:{name=\"\xE5\x8C\x97\xE4\xBA\xAC\" slot=1};\n", "slot", "2:1",
         "2:23"},
        {"after ISO8859-1 text", "// encoding=\"ISO8859-1\"\n:cfg-board:{name=\"caf\xE9\" slot=1};\n", "slot", "2:1",
         "2:25"},
        {"lone slash kept", kUtf8Head + ":cfg-board:{p=a/b x=1};\n", "x", "2:1", "2:19"},
        {"line feed inside a string", kUtf8Head + "  :cfg-board:{p=\"a\nb\" x=1};\n", "x", "2:3", "3:4"},
        {"tab and blank lines", kUtf8Head + "\n\n\t:cfg-board:{p=1,\tx=1};\n", "x", "4:1", "4:19"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Told> told = Read(c.bytes);
        ASSERT_FALSE(told.empty());
        const Told& last = told.back();
        EXPECT_EQ(PlaceText(last.places.First()), c.first);
        const size_t at = last.text.find(c.mark);
        ASSERT_NE(at, std::string::npos) << last.text;
        EXPECT_EQ(PlaceText(last.places.Locate(last.text, at)), c.place) << last.text;
        EXPECT_EQ(PlaceText(last.places.Locate(last.text, 0)), c.first);
        EXPECT_FALSE(last.places.EndedInString());
        EXPECT_FALSE(last.places.InvalidBytes());
    }
}

// With the parser's offset, the place of a refusal; past the end, just after the last character.
TEST_F(SourcePlaces, RefusalsAndTheirOutcome) {
    const std::vector<Told> told = Read(kUtf8Head + ":cfg-a:{p=1};\n:cfg-b:{p=1 q=2};\n:cfg-c:{p=1}\n// end\n");
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0].outcome, CommandTextOutcome::kUnknown);  // parsed, name without a code
    EXPECT_EQ(told[1].outcome, CommandTextOutcome::kRefused);
    EXPECT_EQ(told[2].outcome, CommandTextOutcome::kRefused);
    MMLCmdStruct cmd;
    MMLParseError why;
    ASSERT_NE(AnalyseOneCommandEx(RWCString(told[1].text), cmd, why), 0);
    EXPECT_EQ(PlaceText(told[1].places.Locate(told[1].text, why.offset)), "3:13");
    ASSERT_NE(AnalyseOneCommandEx(RWCString(told[2].text), cmd, why), 0);
    EXPECT_EQ(why.offset, told[2].text.size());
    EXPECT_EQ(PlaceText(told[2].places.Locate(told[2].text, why.offset)), "4:13");
    EXPECT_EQ(told[2].places.EndLine(), 6u);
}

// A copy of a map holds the same places on its own; a moved-from map is empty again.
TEST_F(SourcePlaces, CopiesAndMovesKeepTheMap) {
    const std::vector<Told> told = Read(kUtf8Head + ":cfg-a:{p=1,\n  q=\"open};\n");
    ASSERT_EQ(told.size(), 1u);
    const Told& t = told[0];
    const size_t at = t.text.find('q');
    ASSERT_NE(at, std::string::npos);
    TCommandTextPlaces source = t.places;
    TCommandTextPlaces copied(source);
    TCommandTextPlaces assigned;
    assigned = source;
    TCommandTextPlaces moved(std::move(source));
    TCommandTextPlaces moveAssigned;
    moveAssigned = std::move(copied);
    const TCommandTextPlaces* const holders[] = {&assigned, &moved, &moveAssigned, &t.places};
    for (const TCommandTextPlaces* p : holders) {
        EXPECT_EQ(PlaceText(p->Locate(t.text, at)), "3:3");
        EXPECT_EQ(PlaceText(p->First()), "2:1");
        EXPECT_TRUE(p->EndedInString());
        EXPECT_EQ(PlaceText(p->StringOpened()), "3:5");
        EXPECT_EQ(p->EndLine(), 4u);
    }
    for (const TCommandTextPlaces* p : {&source, &copied}) {  // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(PlaceText(p->Locate(t.text, at)), "0:0");
        EXPECT_EQ(p->EndLine(), 0u);
        EXPECT_FALSE(p->EndedInString());
    }
}

TEST_F(SourcePlaces, StringThatNeverCloses) {
    const std::vector<Told> told =
        Read(kUtf8Head + ":cfg-a:{p=1};\n:cfg-b:{name=\"open, q=1};\n:cfg-c:{p=2};\n:cfg-d:{p=3};\n");
    ASSERT_EQ(told.size(), 2u);
    EXPECT_FALSE(told[0].places.EndedInString());
    EXPECT_TRUE(told[1].places.EndedInString());
    EXPECT_EQ(PlaceText(told[1].places.StringOpened()), "3:14");
    EXPECT_EQ(told[1].places.EndLine(), 6u);
    // A string closed inside the text, and an escaped quote, are no opening.
    const std::vector<Told> closed = Read(kUtf8Head + ":cfg-a:{p=\"x\\\"y\", q=\"z\n");
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_TRUE(closed[0].places.EndedInString());
    EXPECT_EQ(PlaceText(closed[0].places.StringOpened()), "2:21");
}

TEST_F(SourcePlaces, BytesNotValidInTheDeclaredEncoding) {
    struct Case {
        const char* name;
        std::string bytes;
        bool invalid;
        std::string place;
    } cases[] = {
        {"UTF-8 with a stray byte", kUtf8Head + ":cfg-a:{p=\"ab\xFF\", q=1};\n", true, "2:14"},
        {"UTF-8 cut sequence after a character", kUtf8Head + ":cfg-a:{p=\"\xC3\xA9\xE5\x8C\", q=1};\n", true, "2:13"},
        {"GBK lone lead byte", "// encoding=\"GBK\"\n:cfg-a:{p=\"\xB1\xB1\xB1\", q=1};\n", true, "2:13"},
        {"GBK well-formed", "// encoding=\"GBK\"\n:cfg-a:{p=\"\xB1\xB1\", q=1};\n", false, "0:0"},
        {"ISO8859-1 takes every byte", "// encoding=\"ISO8859-1\"\n:cfg-a:{p=\"\xFF\", q=1};\n", false, "0:0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Told> told = Read(c.bytes);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].places.InvalidBytes(), c.invalid);
        EXPECT_EQ(PlaceText(told[0].places.FirstInvalid()), c.place);
    }
    // A GBK text read as ISO8859-1 has a character for each byte; the places stay those of
    // the file's characters.
    const std::vector<Told> told = Read("// encoding=\"GBK\"\n:cfg-a:{p=\"\xB1\xB1\xB1\xB1\xB1\", q=1};\n");
    ASSERT_EQ(told.size(), 1u);
    const std::string& text = told[0].text;
    EXPECT_TRUE(told[0].places.InvalidBytes());
    EXPECT_EQ(PlaceText(told[0].places.FirstInvalid()), "2:14");
    EXPECT_EQ(PlaceText(told[0].places.Locate(text, text.find('q'))), "2:18");
    EXPECT_EQ(PlaceText(told[0].places.Locate(text, text.size())), "2:23");
}

// A text made only of bytes that continue no character (damaged UTF-8 at the end of a file)
// still has its place: where its next character would stand, such a byte taking no column.
TEST_F(SourcePlaces, TextOfStrayContinuationBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string place;
    } cases[] = {
        {"after the last command", kUtf8Head + ":cfg-a:{p=1};\xA3", "2:14"},
        {"after a line feed", kUtf8Head + "\xA3", "2:1"},
        {"after a comment line", kUtf8Head + "// note\n\xA3\xA3", "3:1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Told> told = Read(c.bytes);
        ASSERT_FALSE(told.empty());
        const Told& last = told.back();
        ASSERT_FALSE(last.text.empty());
        EXPECT_EQ(PlaceText(last.places.First()), c.place);
        EXPECT_EQ(PlaceText(last.places.Locate(last.text, 0)), c.place);
        EXPECT_EQ(PlaceText(last.places.Locate(last.text, last.text.size())), c.place);
        EXPECT_TRUE(last.places.InvalidBytes());
    }
}

// Memory mode, a rewind and a second pass give the same places; a reader without observer
// tells nobody.
TEST_F(SourcePlaces, SamePlacesInEveryMode) {
    const std::string path = m_dir.Write("modes.txt", kUtf8Head + ":cfg-a:{p=1};\n  :cfg-b:{p=1 q=2};\n");
    auto places = [](const std::vector<Told>& told) {
        std::vector<std::string> out;
        for (const auto& t : told) out.push_back(PlaceText(t.places.First()));
        return out;
    };
    const std::vector<std::string> expected = {"2:1", "3:3"};
    TScriptFileImpl file;
    Collector seen;
    file.SetReadObserver(&seen);
    ASSERT_TRUE(file.OpenForRead(8, nullptr, path.c_str()));
    EXPECT_EQ(file.GetCmdCount(), 0u);  // counting tells nothing
    EXPECT_TRUE(seen.told.empty());
    file.GoToFirstCommand();
    TScriptCmd cmd;
    while (file.GetOneCommand(cmd)) {}
    EXPECT_EQ(places(seen.told), expected);
    seen.told.clear();
    file.GoToFirstCommand();
    while (file.GetOneCommand(cmd)) {}
    EXPECT_EQ(places(seen.told), expected);
    seen.told.clear();
    file.SetReadObserver(nullptr);
    file.GoToFirstCommand();
    while (file.GetOneCommand(cmd)) {}
    EXPECT_TRUE(seen.told.empty());

    // Observers are not copied.
    file.SetReadObserver(&seen);
    seen.told.clear();
    TScriptFileImpl copy(file);
    TScriptFileImpl assigned;
    Collector other;
    assigned.SetReadObserver(&other);
    assigned = file;
    for (TScriptFileImpl* object : {&copy, &assigned}) {
        ASSERT_TRUE(object->OpenForRead(8, nullptr, path.c_str()));
        object->GoToFirstCommand();
        while (object->GetOneCommand(cmd)) {}
    }
    EXPECT_TRUE(seen.told.empty());
    EXPECT_TRUE(other.told.empty());

    TScriptFileImpl memory;
    Collector all;
    memory.SetReadObserver(&all);
    ASSERT_TRUE(memory.OpenForRead(8, nullptr, path.c_str()));
    std::vector<TScriptResult> results;
    memory.GetAllCommands(results);
    EXPECT_EQ(places(all.told), expected);
}

// Every character of every text, in random scripts of comments, strings, escapes, line ends and
// multi-byte characters, is found at its place in the file: the same character there (a letter
// outside a string maybe in capitals), places in file order. In GBK, characters whose second
// byte looks like a backslash or a capital count once; there only ASCII characters of the text
// are compared (the text is in UTF-8).
TEST_F(SourcePlaces, EveryCharacterIsWhereTheMapSays) {
    const std::vector<std::string> common = {
        ":cfg-a:{p=1};",
        ":CFG-B:{Q=x&y, r=\"a;b\"};",
        "\n",
        "\r\n",
        "  ",
        "\t",
        "/* block\n; */",
        "x=\"esc\\\"aped\"",
        "a/b",
        ";",
        ",",
        "{",
        "}",
        "\"\n\"",
        "**",
        "/",
        "9",
    };
    struct Kind {
        const char* head;
        bool gbk;
        std::vector<std::string> own;
    } kinds[] = {
        {"// encoding=\"UTF-8\"\n",
         false,
         {"// comment; \xE5\x8C\x97\n", "p=\"\xE5\x8C\x97\xE4\xBA\xAC\"", "caf\xC3\xA9"}},
        {"// encoding=\"GBK\"\n", true, {"// \xB1\xB1; \n", "p=\"\xB1\xB1\x81\x5C\"", "\x81\x41x", "\xB1\xB1"}},
    };
    std::mt19937 random(20261224);
    for (const Kind& kind : kinds) {
        std::vector<std::string> pieces = common;
        pieces.insert(pieces.end(), kind.own.begin(), kind.own.end());
        for (int round = 0; round < 200; ++round) {
            std::string bytes = kind.head;
            const int count = 1 + static_cast<int>(random() % 40);
            for (int i = 0; i < count; ++i) bytes += pieces[random() % pieces.size()];
            SCOPED_TRACE(bytes);
            // The file's lines, each as its characters.
            std::vector<std::vector<std::string>> lines(1);
            for (size_t i = 0; i < bytes.size(); ++i) {
                const unsigned char b = static_cast<unsigned char>(bytes[i]);
                if (b == '\n') {
                    lines.emplace_back();
                } else if (kind.gbk && b >= 0x81 && b <= 0xFE && i + 1 < bytes.size()) {
                    lines.back().push_back(bytes.substr(i, 2));
                    ++i;
                } else if (!kind.gbk && (b & 0xC0) == 0x80 && !lines.back().empty()) {
                    lines.back().back() += bytes[i];
                } else {
                    lines.back().push_back(std::string(1, bytes[i]));
                }
            }
            TSourcePlace previous{0, 0};
            for (const Told& t : Read(bytes)) {
                if (t.outcome == CommandTextOutcome::kTooLong) continue;
                if (!t.text.empty()) { EXPECT_EQ(t.places.First(), t.places.Locate(t.text, 0)); }
                for (size_t i = 0; i < t.text.size(); ++i) {
                    const unsigned char c = static_cast<unsigned char>(t.text[i]);
                    if ((c & 0xC0) == 0x80) continue;
                    const TSourcePlace at = t.places.Locate(t.text, i);
                    EXPECT_TRUE(at.line > previous.line || (at.line == previous.line && at.column >= previous.column))
                        << PlaceText(at) << " after " << PlaceText(previous);
                    previous = at;
                    if (c == ' ' || (kind.gbk && c >= 0x80)) continue;  // a blank, a line end or a comment
                    ASSERT_GE(at.line, 1u);
                    ASSERT_LE(at.line, lines.size());
                    const auto& line = lines[at.line - 1];
                    if (c == '\n') {  // kept inside a string: the place of the line feed
                        EXPECT_EQ(at.column, line.size() + 1);
                        continue;
                    }
                    ASSERT_GE(at.column, 1u);
                    ASSERT_LE(at.column, line.size()) << t.text << " @" << i;
                    std::string want = line[at.column - 1];
                    std::string got = t.text.substr(i, want.size());
                    if (want.size() == 1 && want[0] >= 'A' && want[0] <= 'Z') {
                        want[0] = static_cast<char>(want[0] - 'A' + 'a');
                        if (!got.empty() && got[0] >= 'A' && got[0] <= 'Z')
                            got[0] = static_cast<char>(got[0] - 'A' + 'a');
                    }
                    EXPECT_EQ(got, want) << t.text << " @" << i << " " << PlaceText(at);
                }
            }
        }
    }
}

}  // namespace
