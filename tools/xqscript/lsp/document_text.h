// The text of one open document, as the client sent it (UTF-8), with the start of every line,
// so that protocol positions (line and character in the client's position encoding) and the
// reader's places (line and column in characters) both find their byte.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace xqscript::lsp {

// How the client counts characters of a line: UTF-16 code units (the protocol's default) or
// UTF-8 bytes.
enum class PositionEncoding { kUtf16, kUtf8 };

struct Position {
    size_t line = 0;       // 0-based
    size_t character = 0;  // in the position encoding
};

class DocumentText {
public:
    explicit DocumentText(std::string text = std::string()) { Assign(std::move(text)); }

    void Assign(std::string text);
    // Replaces the bytes between `from` and `to` (positions past a line's end or past the
    // last line stand for that end) with `text`.
    void Replace(const Position& from, const Position& to, const std::string& text, PositionEncoding enc);

    const std::string& Text() const { return m_text; }
    size_t LineCount() const { return m_lineStarts.size(); }
    // The bytes of line `line` (0-based) without its line end.
    std::string Line(size_t line) const;

    size_t Offset(const Position& pos, PositionEncoding enc) const;
    Position PositionOf(size_t offset, PositionEncoding enc) const;
    // The reader's place (1-based line, 1-based column in characters) as a position; a
    // column past the line's end stands for its end.
    Position FromPlace(unsigned long line, unsigned long column, PositionEncoding enc) const;
    // A position as the reader's place.
    void ToPlace(const Position& pos, PositionEncoding enc, unsigned long& line, unsigned long& column) const;

private:
    size_t LineEnd(size_t line) const;  // offset of its line feed (or carriage return before it), or the end

    std::string m_text;
    std::vector<size_t> m_lineStarts;  // offset of each line's first byte
};

}  // namespace xqscript::lsp
