// The command-text reader: comments, quotes, letter case, line numbers, the board-info stop,
// GBK double-byte characters, conversion to UTF-8 and the bound on one text.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "recording_host.h"
#include "scriptcutter.h"
#include "scriptutil/tscriptfileimpl.h"
#include "xqplatform/xqhost.h"

using namespace NSXQ_script;

namespace {

// A character stream over bytes held in memory.
class StringStream : public TScriptStream {
public:
    StringStream(std::string bytes, const char* encoding) : m_strBytes(std::move(bytes)) { m_strEncoding = encoding; }
    bool GetNextChar(char& c) override {
        if (m_nPos >= m_strBytes.size()) {
            c = 0;
            return false;
        }
        c = m_strBytes[m_nPos++];
        return true;
    }

private:
    std::string m_strBytes;
    size_t m_nPos = 0;
};

struct Text {
    std::string text;
    unsigned long line;
    friend bool operator==(const Text& a, const Text& b) { return a.text == b.text && a.line == b.line; }
};

void PrintTo(const Text& t, std::ostream* os) { *os << "{\"" << t.text << "\", " << t.line << "}"; }

// Every text up to the first 0, and whether one more call still gives 0.
std::vector<Text> AllTexts(TScriptStream& stream, bool& endStays) {
    std::vector<Text> texts;
    RWCString text;
    for (unsigned long line = stream.GetNextCommandText(text); line != 0; line = stream.GetNextCommandText(text))
        texts.push_back({text.std(), line});
    RWCString after("untouched");
    endStays = stream.GetNextCommandText(after) == 0 && after == "untouched";
    return texts;
}

struct CutCase {
    const char* name;
    std::string bytes;
    const char* encoding;
    std::vector<Text> texts;
};
// Cases print as their names, so that test names and failures name the case.
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

const CutCase kCutCases[] = {
    {"QuotedSemicolonKeepsCase",
     ":CMD-A:{P=1};\n:CMD-B:{Q=\"X;Y\"};\n",
     kScriptEncodingUTF8,
     {{":cmd-a:{p=1};", 1}, {":cmd-b:{q=\"X;Y\"};", 2}}},
    {"BlockCommentIsOneBlank", ":A:{P=1,/*x;y*/Q=2};", kScriptEncodingUTF8, {{":a:{p=1, q=2};", 1}}},
    {"WrappedCommandTakesItsLastLine",
     ":a:{p=1,\n  q=2,\n  r=3};\n",
     kScriptEncodingUTF8,
     {{":a:{p=1,   q=2,   r=3};", 3}}},
    {"LineCommentWithSemicolonGivesNothing", "// a; b\n:a:{};\n", kScriptEncodingUTF8, {{":a:{};", 2}}},
    {"HeaderOnly", "// SlotFlagVer=1.1 \n// encoding=\"UTF-8\"\n\n", kScriptEncodingUTF8, {}},
    {"ByteAfterLoneSlashKeepsCase", "P=a/B;", kScriptEncodingUTF8, {{"p=a/B;", 1}}},
    {"SlashBeforeSemicolonEnds", "a/;b;", kScriptEncodingUTF8, {{"a/;", 1}, {"b;", 1}}},
    {"SlashBeforeLineFeedIsBlank", "a/\nb;", kScriptEncodingUTF8, {{"a/ b;", 2}}},
    {"LastCommandWithoutSemicolon",
     ":a:{p=1};\n:b:{q=2}\n\n",
     kScriptEncodingUTF8,
     {{":a:{p=1};", 1}, {":b:{q=2}", 4}}},
    {"QuotedLineFeedKeptAndCounted", ":a:{q=\"x\ny\"};", kScriptEncodingUTF8, {{":a:{q=\"x\ny\"};", 2}}},
    {"QuotedSlashesAndBracesKept", ":a:{q=\"//{x}/*;*/\"};", kScriptEncodingUTF8, {{":a:{q=\"//{x}/*;*/\"};", 1}}},
    {"EscapedQuoteStaysInString", ":a:{q=\"A\\\"B;C\",R=D};", kScriptEncodingUTF8, {{":a:{q=\"A\\\"B;C\",r=d};", 1}}},
    {"CarriageReturnsVanish",
     ":A:{p=1};\r\n:b:{q=\"x\ry\"};\r\n",
     kScriptEncodingUTF8,
     {{":a:{p=1};", 1}, {":b:{q=\"xy\"};", 2}}},
    {"BlockCommentStarsAndLines", "a/**x\n**/b;", kScriptEncodingUTF8, {{"a b;", 2}}},
    {"CommentEndsNothingInsideIt", "/* ; */a;// ;\nb;", kScriptEncodingUTF8, {{"a;", 1}, {"b;", 2}}},
    {"BlanksStrippedAtBothEnds", "  \n  a ;  \n   ", kScriptEncodingUTF8, {{"a ;", 2}}},
    {"LoneSemicolon", ";", kScriptEncodingUTF8, {{";", 1}}},
    // The board-info marker ends the commands wherever its first twelve characters stand.
    {"BoardInfoAtLineStart", "a;\n/*NeBoardInfo\nb;\n", kScriptEncodingUTF8, {{"a;", 1}}},
    {"BoardInfoAfterSlash", "a;\n//*NeBoardInfo\nb;\n", kScriptEncodingUTF8, {{"a;", 1}}},
    {"BoardInfoAfterRepeatedStart", "a;\n/*/*NeBoardInf\nb;\n", kScriptEncodingUTF8, {{"a;", 1}}},
    {"BoardInfoDropsTextGathered", "a;\nb /*NeBoardInf c;", kScriptEncodingUTF8, {{"a;", 1}}},
    {"BoardInfoInsideQuotes", "a;\n:b:{q=\"/*NeBoardInf\"};", kScriptEncodingUTF8, {{"a;", 1}}},
    {"BoardInfoWithCarriageReturn", "a;/*NeBoa\rrdInf;b;", kScriptEncodingUTF8, {{"a;", 1}}},
    {"BoardInfoPrefixOnly", "a;/*NeBoardIn*/b;", kScriptEncodingUTF8, {{"a;", 1}, {"b;", 1}}},
    {"BoardInfoInterrupted", "/*NeBoard Inf*/B;", kScriptEncodingUTF8, {{"b;", 1}}},
    // GBK: a lead byte takes its trail byte with it; neither byte is read as a character.
    {"GBKTrailBackslashInString",
     ":a:{q=\"\x81\x5c\"};:b:{};",
     kScriptEncodingGBK,
     {{":a:{q=\"\xe4\xb9\x97\"};", 1}, {":b:{};", 1}}},
    {"GBKTrailLetterKeepsCase", "\x81\x41;", kScriptEncodingGBK, {{"\xe4\xb8\x84;", 1}}},
    {"GBKPairAfterSlash", "/\x81\x41;", kScriptEncodingGBK, {{"/\xe4\xb8\x84;", 1}}},
    {"GBKPairInComments", "/*\x81*/x*/a;//\x81\x0a\x41\nb;", kScriptEncodingGBK, {{"x*/a;", 1}, {"a b;", 3}}},
    // A lead byte before a byte that cannot follow it stands alone (and is no GBK: ISO8859-1).
    {"GBKLeadBeforeNonTrail", ":a:{q=\"x\x81\"};b;", kScriptEncodingGBK, {{":a:{q=\"x\xc2\x81\"};", 1}, {"b;", 1}}},
    // Without the GBK rule the same bytes are single characters.
    {"ISO88591TrailBackslashEscapes",
     ":a:{q=\"\x81\x5c\"};b;",
     kScriptEncodingISO88591,
     {{":a:{q=\"\xc2\x81\\\"};b;", 1}}},
    {"ISO88591ToUTF8", ":a:{q=\"caf\xe9\"};", kScriptEncodingISO88591, {{":a:{q=\"caf\xc3\xa9\"};", 1}}},
    {"GBKToUTF8", ":a:{q=\"\xd6\xd0\xce\xc4\"};", kScriptEncodingGBK, {{":a:{q=\"\xe4\xb8\xad\xe6\x96\x87\"};", 1}}},
    // Not valid GBK: read as ISO8859-1, the other encoding.
    {"GBKFallsBackToISO88591", ":a:{q=\"\xff\"};", kScriptEncodingGBK, {{":a:{q=\"\xc3\xbf\"};", 1}}},
};

class CutCases : public testing::TestWithParam<CutCase> {
protected:
    xqtest::RecordingHost m_host;
    NSXQ_util::XQScopedHost m_scope{&m_host};
};

TEST_P(CutCases, Texts) {
    const CutCase& c = GetParam();
    StringStream stream(c.bytes, c.encoding);
    bool endStays = false;
    EXPECT_EQ(AllTexts(stream, endStays), c.texts);
    EXPECT_TRUE(endStays);
    EXPECT_FALSE(m_host.Traced("convert falied"));
}

INSTANTIATE_TEST_SUITE_P(Reader, CutCases, testing::ValuesIn(kCutCases),
                         [](const testing::TestParamInfo<CutCase>& p) { return std::string(p.param.name); });

TEST(CommandTextReader, UnconvertibleTextIsKeptRawAfterATrace) {
    xqtest::RecordingHost host;
    NSXQ_util::XQScopedHost scope(&host);
    StringStream stream(":a:{q=\"\xff\"};", kScriptEncodingUTF8);
    bool endStays = false;
    EXPECT_EQ(AllTexts(stream, endStays), (std::vector<Text>{{":a:{q=\"\xff\"};", 1}}));
    EXPECT_TRUE(host.Traced("Script Import string convert falied\xA3\xA1 :a:{q=\"\xff\"};, UTF-8."));
}

TEST(CommandTextReader, FailedConversionTriesTheOtherEncoding) {
    struct Case {
        const char* encoding;
        int failAt;
        std::string text;
        bool traced;
    };
    const Case cases[] = {
        // The first conversion fails; ISO8859-1 and GBK read each other's texts.
        {kScriptEncodingISO88591, 1, ":a:{q=\"\xe4\xb8\xad\"};", false},
        {kScriptEncodingGBK, 1, ":a:{q=\"\xc3\x96\xc3\x90\"};", false},
        // UTF-8 has no other encoding: the raw bytes.
        {kScriptEncodingUTF8, 1, ":a:{q=\"\xd6\xd0\"};", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + " " + std::to_string(c.failAt));
        xqtest::FaultingHost host;
        NSXQ_util::XQScopedHost scope(&host);
        host.FailConvertAt(c.failAt);
        StringStream stream(":a:{q=\"\xd6\xd0\"};", c.encoding);
        bool endStays = false;
        auto texts = AllTexts(stream, endStays);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, c.text);
        EXPECT_EQ(host.Traced("convert falied"), c.traced);
    }
}

TEST(CommandTextReader, StateSurvivesFromOneTextToTheNext) {
    // The file ends inside a string; nothing more comes after the unfinished text.
    StringStream stream(":a:{q=\"x;\ny", kScriptEncodingUTF8);
    bool endStays = false;
    EXPECT_EQ(AllTexts(stream, endStays), (std::vector<Text>{{":a:{q=\"x;\ny", 2}}));
    EXPECT_TRUE(endStays);
}

// Bytes of a string, delivered as a file would.
struct ByteSource {
    const std::string& bytes;
    size_t pos = 0;
    bool operator()(char& c) {
        if (pos >= bytes.size()) return false;
        c = bytes[pos++];
        return true;
    }
};

TEST(CommandTextReader, TextBeyondTheLimitIsReadToItsEndAndGivenUp) {
    struct Case {
        const char* name;
        std::string bytes;
        size_t limit;
        std::vector<std::pair<CutEnd, std::string>> cuts;  // until kNone
        std::vector<unsigned long> lines;
    };
    const Case cases[] = {
        {"ExactlyAtTheLimit", "12345678;", 9, {{CutEnd::kText, "12345678;"}}, {1}},
        {"OneBeyond",
         "12345678;\nab;",
         8,
         {{CutEnd::kTooLong, ""},
          {CutEnd::kText,
           "\x20"
           "ab;"}},
         {1, 2}},
        // The semicolon inside the string does not end the over-long text; comments are not counted.
        {"StringAndComment",
         "a/*long comment*/b;x=\"1;2;3;4;5\";c;",
         5,
         {{CutEnd::kText, "a b;"}, {CutEnd::kTooLong, ""}, {CutEnd::kText, "c;"}},
         {1, 1, 1}},
        {"UnfinishedAtTheEnd", "abcdefghij\nk", 4, {{CutEnd::kTooLong, ""}}, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ByteSource source{c.bytes};
        int state = kReadPlain;
        unsigned long line = 1;
        std::string raw;
        for (size_t i = 0; i < c.cuts.size(); ++i) {
            EXPECT_EQ(CutCommandText(source, state, line, false, c.limit, raw), c.cuts[i].first) << i;
            EXPECT_EQ(raw, c.cuts[i].second) << i;
            EXPECT_EQ(line, c.lines[i]) << i;
        }
        EXPECT_EQ(CutCommandText(source, state, line, false, c.limit, raw), CutEnd::kNone);
    }
}

}  // namespace

namespace {

// Bytes of a string shown to the cutter through windows of changing size, as the reader's
// block buffer shows them between refills.
struct WindowSource {
    const std::string& bytes;
    const std::vector<size_t>& cuts;  // window ends, ascending, the last one bytes.size()
    size_t pos = 0;
    size_t WindowEnd() const {
        for (size_t end : cuts)
            if (end > pos) return end;
        return bytes.size();
    }
    bool Next(char& c) {
        if (pos >= bytes.size()) return false;
        c = bytes[pos++];
        return true;
    }
    size_t Window(const char*& p) {
        p = bytes.data() + pos;
        return WindowEnd() - pos;
    }
    void Consume(size_t n) { pos += n; }
};

struct Cut {
    CutEnd end;
    std::string raw;
    int state;
    unsigned long line;
    friend bool operator==(const Cut& a, const Cut& b) {
        return a.end == b.end && a.raw == b.raw && a.state == b.state && a.line == b.line;
    }
};

void PrintTo(const Cut& c, std::ostream* os) {
    *os << "{" << static_cast<int>(c.end) << ", \"" << c.raw << "\", " << c.state << ", " << c.line << "}";
}

template <class Step>
std::vector<Cut> CutAll(Step step) {
    std::vector<Cut> cuts;
    int state = kReadPlain;
    unsigned long line = 1;
    std::string raw;
    for (int i = 0; i < 1000; ++i) {
        CutEnd end = step(state, line, raw);
        cuts.push_back({end, raw, state, line});
        if (end == CutEnd::kNone) break;
    }
    return cuts;
}

}  // namespace

// A run ends where the table of stop bytes says, however many bytes are looked at together:
// for every kind of run, random bytes of every class at every length and alignment give the
// length, line feeds and marks of the byte-at-a-time reading of the table; folding gives the
// table's bytes.
TEST(CommandTextReader, RunsEndWhereTheTableSays) {
    using namespace cutter_detail;
    static const char kBytes[] = "aZq9 =,{}&/\r\n\"\\;*AM\x80\xC1\xDA\xFF\x81\x40";
    static const unsigned char kKinds[] = {kRunPlain,        kRunQuoted,   kRunLineComment,
                                           kRunBlockComment, kRunGbkPlain, kRunGbkQuoted};
    uint32_t seed = 777;
    auto rnd = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    for (int round = 0; round < 4000; ++round) {
        std::string bytes(1 + rnd(3), ' ');  // a start off the alignment
        const uint32_t stopsEvery = 1 + rnd(70);
        for (uint32_t n = rnd(100), i = 0; i < n; ++i) {
            const bool any = rnd(stopsEvery) == 0;
            bytes += any ? kBytes[rnd(sizeof kBytes - 1)] : "aZq9 =,{}&"[rnd(10)];
        }
        const size_t from = rnd(4) % bytes.size();
        const char* p = bytes.data() + from;
        const size_t n = bytes.size() - from;
        for (unsigned char kind : kKinds) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", kind " << int(kind));
            size_t expected = 0;
            unsigned long expectedLines = 0;
            unsigned char expectedMarks = 0;
            for (; expected < n; ++expected) {
                const unsigned char t = kRunTables.stop[static_cast<unsigned char>(p[expected])];
                if (t & kind) break;
                expectedMarks |= t & (kMarkFolded | kMarkLineFeed);
                if (p[expected] == '\n') ++expectedLines;
            }
            unsigned long lines = 0;
            unsigned char marks = 0;
            ASSERT_EQ(RunLength(p, n, kind, lines, marks), expected);
            EXPECT_EQ(lines, expectedLines);
            EXPECT_EQ(marks, expectedMarks);
        }
        std::string folded(p, n), expectedFold(p, n);
        FoldRun(&folded[0], folded.size());
        for (char& c : expectedFold) c = kRunTables.fold[static_cast<unsigned char>(c)];
        ASSERT_EQ(folded, expectedFold);
    }
}

// Taking runs of bytes from a buffer must change nothing: every cut of random bytes (the
// bytes the cutter acts on, letters, escapes, GBK lead and trail bytes, the marker's pieces) equals the
// cut of the same bytes given one at a time, for any window sizes, with and without GBK.
TEST(CommandTextReader, BufferedRunsCutAsTheByteLoopDoes) {
    static const char* const kPieces[] = {
        "/", "*", "\"", "\\", ";", "\n", "\r", " ", "a", "Z", "Q9", "\x81", "\xB1\xB1", "\xC4", "A", "/*NeBoardInf",
        "/*NeBo", "//", "*/", "\x80", "\xFF", "{", "x=1,", "\x81/", "\x81\n",
        // escapes, whose byte the wide scan of a string takes with the backslash, and GBK pairs
        "\\\"", "\\\\", "\\/", "\\\r", "\\\n", "\\;", "\"a\\\"b\"", "\\\xB1\xB1", "\\\x81",
        // GBK characters whose trail byte is ASCII, and a lead byte before a byte no trail
        "\xB1\\", "\xB1Z", "\xB1\"", "\x81\x7F"};
    uint32_t seed = 12345;
    auto rnd = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        for (uint32_t n = rnd(60), i = 0; i < n; ++i) bytes += kPieces[rnd(sizeof kPieces / sizeof kPieces[0])];
        std::vector<size_t> windows;
        const uint32_t widest = round % 4 < 2 ? 9 : 80;  // wide windows take runs many bytes at a time
        for (size_t end = 0; end < bytes.size();) {
            end += 1 + rnd(widest);
            windows.push_back(end < bytes.size() ? end : bytes.size());
        }
        const bool gbk = round % 2 == 1;
        const size_t limit = round % 3 == 0 ? 1 + rnd(12) : 4096;
        SCOPED_TRACE(testing::Message() << "round " << round << ", bytes \"" << bytes << "\"");
        ByteSource one{bytes};
        WindowSource win{bytes, windows};
        const std::vector<Cut> expected = CutAll([&](int& state, unsigned long& line, std::string& raw) {
            return CutCommandText(one, state, line, gbk, limit, raw);
        });
        const std::vector<Cut> got = CutAll([&](int& state, unsigned long& line, std::string& raw) {
            return CutCommandTextFrom(win, state, line, gbk, limit, raw);
        });
        ASSERT_EQ(got, expected);
    }
}
