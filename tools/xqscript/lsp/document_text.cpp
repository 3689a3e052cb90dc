/*
 * Keeps an open document's bytes together with a sorted table of line start offsets, and turns
 * positions into byte offsets and back. Assign builds the table by scanning for line feeds, and
 * Replace patches it for an edit. The conversions find a line through the table, then walk it
 * character by character, counting UTF-16 units or UTF-8 bytes for the client and whole characters
 * for the reader. The table holds at least the entry 0, so an empty text still has one line.
 */
#include "lsp/document_text.h"

#include <algorithm>
#include <cstring>

namespace xqscript::lsp {

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the character that starts with `lead`, in the client's units.
size_t UnitsOf(unsigned char lead, size_t bytes, PositionEncoding enc) {
    if (enc == PositionEncoding::kUtf8) return bytes;
    // A lead byte of 0xF0 or more starts a character beyond U+FFFF, which UTF-16 writes as two
    // units.
    return lead >= 0xF0 ? 2 : 1;
}

size_t CharBytes(const std::string& text, size_t at, size_t end) {
    size_t n = 1;
    while (at + n < end && IsContinuation(static_cast<unsigned char>(text[at + n]))) ++n;
    return n;
}

}  // namespace

void DocumentText::Assign(std::string text) {
    m_text = std::move(text);
    m_lineStarts.assign(1, 0);
    for (const char* p = m_text.data();
         (p = static_cast<const char*>(std::memchr(p, '\n', m_text.size() - static_cast<size_t>(p - m_text.data())))) !=
         nullptr;
         ++p)
        m_lineStarts.push_back(static_cast<size_t>(p - m_text.data()) + 1);
}

size_t DocumentText::LineEnd(size_t line) const {
    size_t end = line + 1 < m_lineStarts.size() ? m_lineStarts[line + 1] - 1 : m_text.size();
    // The carriage return is cut off only where a line feed follows it; on the last line it stays
    // as text. The first test keeps an empty line from looking at the byte before its own start.
    if (end > m_lineStarts[line] && m_text[end - 1] == '\r' && line + 1 < m_lineStarts.size()) --end;
    return end;
}

std::string DocumentText::Line(size_t line) const {
    if (line >= m_lineStarts.size()) return std::string();
    return m_text.substr(m_lineStarts[line], LineEnd(line) - m_lineStarts[line]);
}

size_t DocumentText::Offset(const Position& pos, PositionEncoding enc) const {
    if (pos.line >= m_lineStarts.size()) return m_text.size();
    size_t at = m_lineStarts[pos.line];
    const size_t end = LineEnd(pos.line);
    size_t units = 0;
    // A position inside a character lands behind it: in UTF-16, character 1 on a four-byte
    // character takes all four bytes and stops at 2 units.
    while (at < end && units < pos.character) {
        const size_t n = CharBytes(m_text, at, end);
        units += UnitsOf(static_cast<unsigned char>(m_text[at]), n, enc);
        at += n;
    }
    return at;
}

Position DocumentText::PositionOf(size_t offset, PositionEncoding enc) const {
    offset = std::min(offset, m_text.size());
    const size_t line =
        static_cast<size_t>(std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), offset) - m_lineStarts.begin()) -
        1;
    Position pos{line, 0};
    const size_t stop = std::min(offset, LineEnd(line));
    for (size_t at = m_lineStarts[line]; at < stop;) {
        const size_t n = CharBytes(m_text, at, stop);
        pos.character += UnitsOf(static_cast<unsigned char>(m_text[at]), n, enc);
        at += n;
    }
    return pos;
}

Position DocumentText::FromPlace(unsigned long line, unsigned long column, PositionEncoding enc) const {
    if (line == 0) return Position{};
    Position pos{static_cast<size_t>(line - 1), 0};
    if (pos.line >= m_lineStarts.size()) return PositionOf(m_text.size(), enc);
    // The reader counts a carriage return as a column, so the whole line is walked.
    size_t at = m_lineStarts[pos.line];
    const size_t end = pos.line + 1 < m_lineStarts.size() ? m_lineStarts[pos.line + 1] - 1 : m_text.size();
    const size_t visible = LineEnd(pos.line);
    for (unsigned long col = 1; col < column && at < end; ++col) {
        const size_t n = CharBytes(m_text, at, end);
        if (at < visible) pos.character += UnitsOf(static_cast<unsigned char>(m_text[at]), n, enc);
        at += n;
    }
    return pos;
}

void DocumentText::ToPlace(const Position& pos, PositionEncoding enc, unsigned long& line,
                           unsigned long& column) const {
    // Going through the byte offset clamps a position past the line or the text, so the place
    // handed back exists.
    const size_t offset = Offset(pos, enc);
    const Position at = PositionOf(offset, enc);
    line = static_cast<unsigned long>(at.line + 1);
    column = 1;
    for (size_t i = m_lineStarts[at.line]; i < offset; i += CharBytes(m_text, i, offset)) ++column;
}

void DocumentText::Replace(const Position& from, const Position& to, const std::string& text, PositionEncoding enc) {
    size_t a = Offset(from, enc), b = Offset(to, enc);
    if (b < a) std::swap(a, b);
    m_text.replace(a, b - a, text);
    // Lines that start inside the replaced bytes go; later ones move by the change of length.
    auto first = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), a);
    // A line starting exactly at `b` goes too, since its line feed is replaced, while one starting
    // at `a` stays. With starts 0, 3, 6, putting three bytes with a line feed in the middle over
    // bytes 1 up to 4 removes 3, moves 6 to 6 - 3 + 3 = 6 and adds 1 + 1 + 1 = 3.
    auto last = std::upper_bound(first, m_lineStarts.end(), b);
    const size_t index = static_cast<size_t>(first - m_lineStarts.begin());
    first = m_lineStarts.erase(first, last);
    for (auto it = first; it != m_lineStarts.end(); ++it) *it = *it - (b - a) + text.size();
    std::vector<size_t> added;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') added.push_back(a + i + 1);
    m_lineStarts.insert(m_lineStarts.begin() + static_cast<std::ptrdiff_t>(index), added.begin(), added.end());
}

}  // namespace xqscript::lsp
