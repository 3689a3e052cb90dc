// The language server's document text and message framing: positions in UTF-16 and UTF-8,
// the reader's places, incremental edits against a fresh text, framed messages and bad frames.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "lsp/document_text.h"
#include "lsp/framing.h"

namespace {

using xqscript::lsp::DocumentText;
using xqscript::lsp::MessageReader;
using xqscript::lsp::Position;
using xqscript::lsp::PositionEncoding;

const std::string kText =
    "ab\xF0\x9F\x98\x80"
    "c\r\n\xE5\x8C\x97x\n\nlast";  // a, b, U+1F600, c; U+5317, x

TEST(LspText, PositionsInBothEncodings) {
    const DocumentText doc(kText);
    ASSERT_EQ(doc.LineCount(), 4u);
    EXPECT_EQ(doc.Line(0),
              "ab\xF0\x9F\x98\x80"
              "c");  // without the carriage return
    struct Case {
        Position pos;
        PositionEncoding enc;
        size_t offset;
    } cases[] = {
        {{0, 2}, PositionEncoding::kUtf16, 2},  {{0, 4}, PositionEncoding::kUtf16, 6},
        {{0, 5}, PositionEncoding::kUtf16, 7},  {{0, 99}, PositionEncoding::kUtf16, 7},  // past the end: the end
        {{0, 6}, PositionEncoding::kUtf8, 6},   {{1, 1}, PositionEncoding::kUtf16, 12},
        {{1, 3}, PositionEncoding::kUtf8, 12},  {{3, 4}, PositionEncoding::kUtf16, 19},
        {{9, 0}, PositionEncoding::kUtf16, 19},  // past the last line: the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pos.line) + ":" + std::to_string(c.pos.character));
        EXPECT_EQ(doc.Offset(c.pos, c.enc), c.offset);
    }
    EXPECT_EQ(doc.PositionOf(6, PositionEncoding::kUtf16).character, 4u);
    EXPECT_EQ(doc.PositionOf(6, PositionEncoding::kUtf8).character, 6u);
    // The reader counts characters, a carriage return as one.
    EXPECT_EQ(doc.FromPlace(1, 4, PositionEncoding::kUtf16).character, 4u);
    EXPECT_EQ(doc.FromPlace(1, 4, PositionEncoding::kUtf8).character, 6u);
    EXPECT_EQ(doc.FromPlace(2, 2, PositionEncoding::kUtf8).character, 3u);
    unsigned long line = 0, column = 0;
    doc.ToPlace({0, 4}, PositionEncoding::kUtf16, line, column);
    EXPECT_EQ(line, 1u);
    EXPECT_EQ(column, 4u);
}

TEST(LspText, IncrementalEditsAgreeWithAFreshText) {
    struct Case {
        const char* name;
        Position from, to;
        std::string text;
        std::string result;
    } cases[] = {
        {"insert",
         {1, 1},
         {1, 1},
         "\n:",
         "ab\xF0\x9F\x98\x80"
         "c\r\n\xE5\x8C\x97\n:x\n\nlast"},
        {"join_lines",
         {0, 5},
         {2, 0},
         "",
         "ab\xF0\x9F\x98\x80"
         "c\nlast"},
        {"replace_all", {0, 0}, {9, 0}, "x\ny", "x\ny"},
        {"backwards_range",
         {3, 4},
         {3, 0},
         "end",
         "ab\xF0\x9F\x98\x80"
         "c\r\n\xE5\x8C\x97x\n\nend"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentText doc(kText);
        doc.Replace(c.from, c.to, c.text, PositionEncoding::kUtf16);
        EXPECT_EQ(doc.Text(), c.result);
        const DocumentText fresh(c.result);
        ASSERT_EQ(doc.LineCount(), fresh.LineCount());
        for (size_t i = 0; i < fresh.LineCount(); ++i) EXPECT_EQ(doc.Line(i), fresh.Line(i));
    }
}

// Writes `bytes` to a pipe and reads frames from it.
std::vector<std::pair<MessageReader::Result, std::string>> ReadAll(const std::string& bytes) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    std::thread writer([&] {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fds[1], bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::close(fds[1]);
    });
    MessageReader reader(fds[0]);
    std::vector<std::pair<MessageReader::Result, std::string>> out;
    std::string body;
    for (;;) {
        const MessageReader::Result r = reader.Next(body);
        out.emplace_back(r, body);
        if (r == MessageReader::kEnd) break;
    }
    writer.join();
    ::close(fds[0]);
    return out;
}

TEST(LspFraming, MessagesAndBadFrames) {
    const auto got = ReadAll(
        "Content-Length: 2\r\n\r\n{}"
        "content-length:3\r\nContent-Type: x\r\n\r\n[1]"
        "\r\nContent-Type: x\r\n\r\n"
        "Content-Length: -5\r\n\r\n"
        "Content-Length: 7\r\n\r\n{\"a\":1}"
        "Content-Length: 10\r\n\r\nabc");
    using R = MessageReader;
    const std::vector<std::pair<R::Result, std::string>> want = {
        {R::kMessage, "{}"}, {R::kMessage, "[1]"},       {R::kBadHeader, ""},
        {R::kBadHeader, ""}, {R::kMessage, "{\"a\":1}"}, {R::kEnd, ""}};  // a body cut short ends the input
    EXPECT_EQ(got, want);
}

}  // namespace
