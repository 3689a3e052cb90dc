/*
 * Reads commands from JSON, either a document with a "commands" array or one command a line, and
 * hands each to a callback once it is complete. Source supplies bytes with their place and a bound
 * per command; SourceIterator feeds them to nlohmann's SAX parser, whose events drive the stack of
 * frames in Sax. Once the first object has shown the input to be lines, FastLine may try JsonLine
 * first and leaves what that declines to the SAX parser. Faults leave as a thrown InputFault;
 * ReadAgain seeks back to a command seen earlier.
 */
#include "json_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>
#include <unordered_set>
#include <vector>

#include "json_line.h"

namespace xqscript {
namespace {

using nlohmann::json;

// The input's bytes with their place: line and column (in characters) of the last byte taken.
// Past the byte bound of one command the input seems to end, and Cut() says why. A whole line
// can be had in memory at once, followed by the padding the line parser reads.
class Source {
public:
    explicit Source(FILE* file) : m_file(file), m_buffer(kBlock + JsonLine::kPadding) { Reset(); }

    // Gives the next byte without taking it, or -1 at the input's end, on a read error or at the
    // bound; Cut() tells the bound from the others. It may refill the buffer, which makes a
    // pointer got from Line() stale.
    int Peek() {
        if (m_at == m_end && !Fill()) return -1;
        if (m_offset >= m_bound) {
            m_bCut = true;
            return -1;
        }
        return static_cast<unsigned char>(*m_at);
    }
    // Needs a Peek() that gave a byte just before, as m_at is read unchecked. A line feed counts
    // as the last column of its own line, and a UTF-8 continuation byte leaves the column as it
    // is.
    void Advance() {
        const unsigned char c = static_cast<unsigned char>(*m_at++);
        ++m_offset;
        m_lastLine = m_line;
        if (c == '\n') {
            m_lastColumn = m_column + 1;
            ++m_line;
            m_column = 0;
        } else if ((c & 0xC0) != 0x80) {
            m_lastColumn = ++m_column;
        }
    }
    // The bytes from here to the next line feed (or the input's end), at most `most` of them;
    // false when the line is longer or the input cannot be read.
    bool Line(size_t most, const char*& data, size_t& size) {
        size_t searched = 0;
        for (;;) {
            const size_t held = static_cast<size_t>(m_end - m_at);
            const void* feed = std::memchr(m_at + searched, '\n', held - searched);
            if (feed || m_bEnded) {
                data = m_at;
                size = feed ? static_cast<size_t>(static_cast<const char*>(feed) - m_at) : held;
                return size <= most;
            }
            if (held > most || !More(most)) return false;
            // More() moves the held bytes to the buffer's front, so this count still holds from
            // m_at and no byte is searched twice.
            searched = held;
        }
    }
    // Takes `size` bytes of the line Line() gave.
    void Skip(size_t size) {
        // Characters are the bytes that are no UTF-8 continuation (10xxxxxx), counted eight
        // bytes at a time: a continuation byte has its high bit set and the next one clear,
        // and the multiplication adds up the eight marks in the top byte.
        size_t continuations = 0, i = 0;
        for (; i + 8 <= size; i += 8) {
            uint64_t word;
            std::memcpy(&word, m_at + i, sizeof word);
            // Of the bytes C3 A9, one character, just A9 leaves a mark, so 2 - 1 = 1 is counted.
            // What the shift carries into a neighbouring byte lands in its lowest bit, which the
            // mask drops.
            const uint64_t marks = (word & ~(word << 1) & 0x8080808080808080ull) >> 7;
            continuations += static_cast<size_t>((marks * 0x0101010101010101ull) >> 56);
        }
        for (; i < size; ++i) continuations += (static_cast<unsigned char>(m_at[i]) & 0xC0) == 0x80;
        const unsigned long characters = size - continuations;
        // The bytes skipped must hold no line feed, as is so for what Line() gives: the line
        // number is not moved here.
        m_at += size;
        m_offset += size;
        m_lastLine = m_line;
        m_column += characters;
        m_lastColumn = m_column;
    }
    // The bytes one command may take from here.
    void BoundFromHere() {
        // The bound is an offset in the input and not a countdown, so taking bytes need not adjust
        // it.
        m_bound = m_offset + NSXQ_script::kMaxCommandTextBytes;
        m_bCut = false;
    }
    // Starts again at `offset`, the first byte of line `line`'s column `column`.
    bool Seek(uint64_t offset, unsigned long line, unsigned long column) {
        if (::fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
        // The buffer still holds bytes from the old position; dropping them makes the next Peek()
        // read from the new one.
        Reset();
        m_offset = offset;
        m_line = m_lastLine = line;
        m_column = column > 0 ? column - 1 : 0;
        m_lastColumn = m_column;
        m_bCut = false;
        BoundFromHere();
        return true;
    }

    uint64_t Offset() const { return m_offset; }
    unsigned long CurrentLine() const { return m_line; }
    unsigned long LastLine() const { return m_lastLine; }
    unsigned long LastColumn() const { return m_lastColumn; }
    bool Cut() const { return m_bCut; }
    bool ReadFailed() const { return std::ferror(m_file) != 0; }

private:
    static constexpr size_t kBlock = 256 * 1024;

    // What the buffer may hold of the input; the padding behind it is kept free for Read() to
    // blank.
    size_t Room() const { return m_buffer.size() - JsonLine::kPadding; }
    void Reset() {
        m_at = m_end = m_buffer.data();
        m_bEnded = false;
    }
    bool Fill() {
        Reset();
        return Read();
    }
    // Keeps what is held, with room for more (the line's length bounds the room); false at the
    // input's end.
    bool More(size_t most) {
        const size_t held = static_cast<size_t>(m_end - m_at);
        if (m_at != m_buffer.data()) std::memmove(m_buffer.data(), m_at, held);
        // Line() comes here with at most `most` bytes held, so the new room is larger than what is
        // held, whichever of the two sizes is taken.
        if (held == Room()) m_buffer.resize(std::min(2 * Room(), most + kBlock) + JsonLine::kPadding);
        // Growing may have moved the storage, so both pointers are set anew.
        m_at = m_buffer.data();
        m_end = m_at + held;
        return Read();
    }
    bool Read() {
        char* room = const_cast<char*>(m_end);
        // Reads behind m_end into what room is left. Zero bytes mean the end or an error, which
        // ReadFailed() tells apart.
        const size_t n = std::fread(room, 1, Room() - static_cast<size_t>(m_end - m_buffer.data()), m_file);
        m_end += n;
        m_bEnded = n == 0;
        std::memset(room + n, ' ', JsonLine::kPadding);  // no stale byte after the line
        return n > 0;
    }

    FILE* m_file;
    std::vector<char> m_buffer;
    // The bytes read but not yet taken are those from m_at up to m_end, both pointing into
    // m_buffer.
    const char* m_at = nullptr;
    const char* m_end = nullptr;
    bool m_bEnded = false;  // the last read gave nothing
    uint64_t m_offset = 0;
    uint64_t m_bound = NSXQ_script::kMaxCommandTextBytes;
    // The line of the next byte and the characters taken on it so far; the pair below is the place
    // of the byte taken last, which messages name.
    unsigned long m_line = 1, m_column = 0;
    unsigned long m_lastLine = 1, m_lastColumn = 0;
    bool m_bCut = false;
};

// The source as the input iterator nlohmann's parser reads.
class SourceIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    // Without a source it is the end iterator.
    explicit SourceIterator(Source* source = nullptr) : m_source(source) {}
    char operator*() const { return static_cast<char>(m_source->Peek()); }
    SourceIterator& operator++() {
        m_source->Advance();
        return *this;
    }
    // Compares a position with the end and nothing finer: two iterators are equal when both or
    // neither are at the end.
    bool operator==(const SourceIterator& other) const { return AtEnd() == other.AtEnd(); }
    bool operator!=(const SourceIterator& other) const { return !(*this == other); }

private:
    bool AtEnd() const { return !m_source || m_source->Peek() < 0; }
    Source* m_source;
};

// The keys of one object so far: a few are compared in a row, many go into a set.
class SeenKeys {
public:
    // False when `key` was seen before.
    bool Add(const std::string& key) {
        // A set in use holds all the keys seen so far, so m_few need not be searched.
        if (!m_set.empty()) return m_set.insert(key).second;
        for (size_t i = 0; i < m_nFew; ++i)
            if (m_few[i] == key) return false;
        if (m_nFew < kFew) {
            m_few[m_nFew++] = key;
            return true;
        }
        // The ninth distinct key: the eight held go into the set with it, and later look-ups go
        // there.
        m_set.insert(m_few, m_few + m_nFew);
        return m_set.insert(key).second;
    }
    void Clear() {
        // The strings in m_few stay, out of reach of the count, so their storage serves the next
        // object.
        m_nFew = 0;
        m_set.clear();
    }

private:
    static constexpr size_t kFew = 8;
    std::string m_few[kFew];
    size_t m_nFew = 0;
    std::unordered_set<std::string> m_set;
};

const char kNotCommands[] = "expected a document with an array \"commands\" or JSON Lines of commands";

}  // namespace

// The SAX handler: a stack of what is open, each level knowing what it may hold.
class JsonCommands::Sax : public nlohmann::json_sax<json> {
public:
    Sax(FILE* file, bool encodingGiven, bool lineParser)
        : m_source(file), m_bEncodingGiven(encodingGiven), m_bLineParser(lineParser) {
        m_frames.reserve(kMaxJsonDepth + 1);  // frames stay where they are while deeper ones open
    }

    // Reads value after value until the input ends. The keys of the first settle the mode; after
    // that a document allows no further value, while lines go on one by one. The callback runs
    // inside the parse, so what it throws ends the reading.
    void ReadAll(const std::function<void(JsonCommand&)>& each) {
        m_each = each;
        for (;;) {
            m_source.BoundFromHere();  // blanks between values are no command's bytes
            SkipBlanks(true);
            if (m_source.Peek() < 0) {
                // Blanks alone reached the bound: they get a new one and the reading goes on.
                if (m_source.Cut()) continue;
                break;
            }
            if (m_mode == Mode::kDocument) Refuse(HerePlace(), "unexpected text after the document");
            if (m_mode == Mode::kLines && m_bLineParser && FastLine()) continue;
            // FastLine takes no byte when it declines, so the parser starts at the same one.
            m_source.BoundFromHere();
            ParseOneValue();
            if (m_mode == Mode::kLines) EndOfLine();
        }
        if (m_source.ReadFailed()) throw InputFault(Place{}, "cannot read the input: " + std::string(strerror(errno)));
    }

    // Parses one command a second time from its stored offset. Call it once ReadAll is done, since
    // it moves the source and replaces the callback. kAgain makes the outer object a command
    // whatever its keys, and the prefix keeps pointers whole, as in /commands/2/parameters/0.
    JsonCommand ReadAgain(const JsonCommand& seen) {
        if (!m_source.Seek(seen.offset, seen.place.line, 0))
            throw InputFault(seen.place, "cannot read the input again: " + std::string(strerror(errno)));
        const Mode mode = m_mode;
        m_mode = Mode::kAgain;
        m_prefix = seen.place.pointer;
        JsonCommand again;
        m_each = [&again](JsonCommand& c) { again = std::move(c); };
        ParseOneValue();
        m_mode = mode;
        again.place = seen.place;
        return again;
    }

    const std::string& Encoding() const { return m_encoding; }
    bool DocumentFromFailedSeal() const { return m_bDocFailedSeal; }
    uint64_t BytesRead() const { return m_source.Offset(); }
    bool InDocument() const { return m_mode == Mode::kDocument; }

    // nlohmann::json_sax
    bool null() override { return Scalar("null"); }
    bool boolean(bool value) override {
        if (m_depth > 0 && (Top().kind == Kind::kCommand || Top().kind == Kind::kRoot)) {
            if (Top().key == "check_code_failed") {
                if (Top().kind == Kind::kCommand) m_cmd.fromFailedSeal = m_cmd.fromFailedSeal || value;
                else m_bDocFailedSeal = m_bDocFailedSeal || value;
            }
        }
        return Scalar("boolean");
    }
    // Whole numbers are kept as 64 bits (one beyond them as the largest): the value rule of
    // writing says which a script holds.
    bool number_integer(number_integer_t value) override { return WholeNumber(static_cast<long>(value)); }
    bool number_unsigned(number_unsigned_t value) override {
        // Above INT64_MAX the cast would turn negative; 18446744073709551615 is kept as
        // 9223372036854775807.
        return WholeNumber(static_cast<long>(std::min<number_unsigned_t>(value, INT64_MAX)));
    }
    bool number_float(number_float_t value, const string_t& text) override {
        if (m_depth == 0 || Top().kind != Kind::kValues) return Scalar("number");
        // A whole number too large for 64 bits comes as a double: it is a whole number still.
        if (text.find_first_of(".eE") == std::string::npos) return WholeNumber(INT64_MAX);
        // 1e3 and 2.0 come here: a point or an exponent makes a number a double even when its
        // value is whole.
        return Value(XQValue(static_cast<double>(value)));
    }
    // The kind of the top frame and its current key decide where a text goes. One that has no
    // place here is given to Scalar, which refuses it or passes over it.
    bool string(string_t& value) override {
        if (m_depth == 0) return Scalar("text");
        Frame& top = Top();
        if (top.kind == Kind::kValues) return Value(XQValue(std::move(value), false));
        if (top.kind == Kind::kParam && top.key == "name") {
            if (value.empty()) Refuse(HerePlace(), "expected the parameter's name as a text");
            top.para->paraName = XQValue(std::move(value), false);
            top.hasName = true;
            // A parameter's name counts toward the same bound as its values.
            CountValue();
            return true;
        }
        if (top.kind == Kind::kCommand && top.key == "name") {
            if (value.empty()) Refuse(HerePlace(), "expected the command's name as a text");
            m_cmd.name = std::move(value);
            return true;
        }
        if (top.kind == Kind::kRoot && top.key == "encoding") {
            TakeEncoding(value);
            return true;
        }
        return Scalar("text");
    }
    bool binary(binary_t&) override { return Scalar("binary"); }
    bool start_object(std::size_t) override {
        // The outer object is a root just while the mode is undecided; on later lines and in
        // ReadAgain it is a command from the start.
        if (m_depth == 0) return Open(m_mode == Mode::kUndecided ? Kind::kRoot : Kind::kCommand);
        switch (Top().kind) {
        case Kind::kCommands: return Open(Kind::kCommand);
        case Kind::kParams: return Open(Kind::kParam);
        case Kind::kValues: Refuse(HerePlace(), "expected a number or a text, got object");
        case Kind::kGroups: Refuse(HerePlace(), "expected a group (an array of parameters), got object");
        default: return Member(false);
        }
    }
    bool key(string_t& key) override {
        Frame& top = Top();
        if (!top.keys.Add(key)) {
            // Set before refusing, so that the pointer in the message names the duplicate.
            top.key = key;
            Refuse(HerePlace(), "duplicate key \"" + key + "\"");
        }
        top.key = std::move(key);
        if (top.kind == Kind::kRoot && m_mode == Mode::kUndecided) Decide(top);
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override {
        if (m_depth == 0) Refuse(HerePlace(), kNotCommands);
        Frame& top = Top();
        switch (top.kind) {
        case Kind::kRoot:
            if (top.key == "commands") return Open(Kind::kCommands);
            return Member(true);
        case Kind::kCommand:
            if (top.key == "parameters") return Open(Kind::kParams);
            return Member(true);
        case Kind::kParam:
            if (top.key == "values") return Open(Kind::kValues);
            if (top.key == "groups") return Open(Kind::kGroups);
            return Member(true);
        // A group is itself an array of parameters, so its frame is a kParams again, one group
        // level deeper.
        case Kind::kGroups: return Open(Kind::kParams);
        case Kind::kValues: Refuse(HerePlace(), "expected a number or a text, got array");
        case Kind::kCommands: Refuse(HerePlace(), kNotACommand);
        case Kind::kParams: Refuse(HerePlace(), kNotAParameter);
        case Kind::kSkip: return Open(Kind::kSkip, true);
        }
        return true;
    }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t, const std::string& token, const nlohmann::detail::exception& e) override {
        // 406 is nlohmann's id for a number out of range. A source cut at its bound looks to the
        // parser like an early end, so Cut() is asked before the text is called malformed.
        if (e.id == 406) Refuse(HerePlace(), "number beyond what a double holds: " + token);
        if (m_source.Cut())
            Refuse(Place{m_cmdStartLine, m_prefix},
                   "more than " + std::to_string(NSXQ_script::kMaxCommandTextBytes >> 20) +
                       " MiB of JSON in one command (the most a script's command text holds)");
        std::string what = e.what();
        size_t colon = what.rfind(": ");
        // A column of 0 would be left out of the message as unknown, so at least 1 is given.
        throw InputFault(Place{m_source.LastLine(), "", std::max(1ul, m_source.LastColumn())},
                         "malformed JSON: " + (colon == std::string::npos ? what : what.substr(colon + 2)));
    }

private:
    // kUndecided lasts until a key of the first object tells: "name" or "parameters" means kLines,
    // "commands" means kDocument. kAgain is for the single command of ReadAgain.
    enum class Mode { kUndecided, kDocument, kLines, kAgain };
    // What a frame is decides what it may hold. From the outside in they go kRoot, kCommands,
    // kCommand, kParams, kParam, then kValues or kGroups, with kParams again inside kGroups. kSkip
    // is a member passed over with all it contains.
    enum class Kind { kRoot, kCommands, kCommand, kParams, kParam, kValues, kGroups, kSkip };

    struct Frame {
        Kind kind;
        size_t index = 0;  // of the element being read, in an array
        std::string key;   // of the member being read, in an object
        SeenKeys keys;
        // The command's own parameters or those of a group. It and `para` stay valid because the
        // containers they point into get no new element until this frame is closed.
        NSXQ_script::MMLParaList* list = nullptr;    // kParams
        NSXQ_script::MMLParaStruct* para = nullptr;  // kParam
        bool array = false;
        bool hasName = false, hasValues = false, hasCommands = false;
    };

    static constexpr const char* kNotACommand = "expected a command {\"name\": ..., \"parameters\": [...]}";
    static constexpr const char* kNotAParameter = "expected a parameter {\"name\": ..., \"values\": [...]}";

    // The throw passes out through nlohmann's parser. [[noreturn]] tells the compiler that a
    // switch case ending in a call of this does not fall through.
    [[noreturn]] void Refuse(Place place, const std::string& why) { throw InputFault(std::move(place), why); }

    Frame& Top() { return m_frames[m_depth - 1]; }

    // The pointer of the element being read and the line it ends on.
    Place HerePlace() const {
        Place at{m_source.LastLine(), m_prefix};
        for (size_t i = 0; i < m_depth; ++i) {
            const Frame& f = m_frames[i];
            // An object whose first key is still to come is named by its own pointer. For value 1
            // of parameter 0 of command 2 in a document the loop gives
            // /commands/2/parameters/0/values/1.
            if (i + 1 == m_depth && !f.array && f.key.empty()) break;
            at = f.array ? Below(at, f.index) : Below(at, f.key);
        }
        return at;
    }

    void ParseOneValue() {
        m_depth = 0;
        // The last argument turns off the demand for the input's end, so the parser stops after
        // one value and the rest stays in the source.
        json::sax_parse(SourceIterator(&m_source), SourceIterator(), this, json::input_format_t::json, false);
    }

    // The command of the line from here, when the line parser takes it.
    bool FastLine() {
        const char* data = nullptr;
        size_t size = 0;
        if (!m_source.Line(JsonLine::kMaxBytes, data, size) || !m_line.Read(data, size, m_cmd)) return false;
        // Taken before Skip(), while the source still stands at the command's first byte, where
        // ReadAgain has to seek.
        m_cmd.offset = m_source.Offset();
        m_cmd.place = Place{m_source.CurrentLine(), m_prefix};
        m_cmd.fromFailedSeal = m_cmd.fromFailedSeal || m_bDocFailedSeal;
        ++m_nCommands;
        // Stops before the line feed, which SkipBlanks in ReadAll takes.
        m_source.Skip(size);
        m_source.BoundFromHere();
        m_each(m_cmd);
        return true;
    }

    void SkipBlanks(bool lineFeeds) {
        for (int c; (c = m_source.Peek()) == ' ' || c == '\t' || c == '\r' || (lineFeeds && c == '\n');)
            m_source.Advance();
    }

    void EndOfLine() {
        SkipBlanks(false);
        const int c = m_source.Peek();
        if (c >= 0 && c != '\n') {
            // Takes the offending byte, so that LastLine() and LastColumn() point at it.
            m_source.Advance();
            throw InputFault(Place{m_source.LastLine(), "", m_source.LastColumn()},
                             "malformed JSON: more than one value on the line");
        }
    }

    // Settles the mode at the first telling key; one such as "encoding" leaves it open. For lines
    // the root frame becomes a command in place and keeps its set of keys, so a repeated "name" is
    // still caught.
    void Decide(Frame& root) {
        if (root.key == "name" || root.key == "parameters") {
            m_mode = Mode::kLines;
            root.kind = Kind::kCommand;
            BeginCommand(Place{m_objectLine, m_prefix});
        } else if (root.key == "commands") {
            m_mode = Mode::kDocument;
        }
    }

    // A command whose object opened at m_objectOffset.
    void BeginCommand(Place place) {
        m_cmd = JsonCommand();
        m_cmd.offset = m_objectOffset;
        m_cmd.place = std::move(place);
        // The caller gives the pointer; the line is that of the opening brace, even when Decide
        // gets here some lines later.
        m_cmd.place.line = m_objectLine;
        m_cmdStartLine = m_objectLine;
        m_values = 0;
        m_groupDepth = 0;
        ++m_nCommands;
    }

    // Pushes a frame for a container that has just begun. Until m_depth grows Top() is the parent,
    // from which the list or parameter to fill is taken.
    bool Open(Kind kind, bool array = false) {
        if (m_depth >= kMaxJsonDepth)
            Refuse(HerePlace(), "nesting deeper than " + std::to_string(kMaxJsonDepth) +
                                    " levels (object groups nest at most " +
                                    std::to_string(NSXQ_script::kMaxNestingDepth) + " deep)");
        NSXQ_script::MMLParaList* list = nullptr;
        NSXQ_script::MMLParaStruct* para = nullptr;
        // Skipped objects leave this place alone: Decide may still need that of the first object's
        // brace after passing over a nested one.
        if (kind == Kind::kRoot || kind == Kind::kCommand) {
            m_objectOffset = m_source.Offset() - 1;  // the "{" was just read
            m_objectLine = m_source.LastLine();
        }
        if (kind == Kind::kCommand) {
            BeginCommand(HerePlace());
            m_source.BoundFromHere();
        } else if (kind == Kind::kParams) {
            if (Top().kind == Kind::kGroups) {
                // Counts the groups open around this point in the command; Close() counts back
                // when a kParams frame inside kGroups ends.
                if (++m_groupDepth > NSXQ_script::kMaxNestingDepth)
                    Refuse(HerePlace(), "object groups nest deeper than " +
                                            std::to_string(NSXQ_script::kMaxNestingDepth) +
                                            " levels (the most a script holds)");
                list = &Top().para->objectGroups.emplace_back();
            } else {
                list = &m_cmd.parameters;
            }
        } else if (kind == Kind::kParam) {
            para = &Top().list->emplace_back();
        } else if (kind == Kind::kValues || kind == Kind::kGroups) {
            para = Top().para;
            Top().hasValues = true;
        } else if (kind == Kind::kCommands) {
            Top().hasCommands = true;
        }
        // Closed frames stay in the vector and are used again with their storage, so each field
        // has to be reset below.
        if (m_frames.size() <= m_depth) m_frames.emplace_back();
        Frame& f = m_frames[m_depth++];
        f.kind = kind;
        f.index = 0;
        f.key.clear();
        f.keys.Clear();
        f.list = list;
        f.para = para;
        f.array =
            array || kind == Kind::kCommands || kind == Kind::kParams || kind == Kind::kValues || kind == Kind::kGroups;
        f.hasName = f.hasValues = f.hasCommands = false;
        return true;
    }

    // An object or array member the command does not use, or one of the wrong kind.
    bool Member(bool array) {
        const Frame& top = Top();
        const bool known = (top.kind == Kind::kCommand && (top.key == "name" || top.key == "parameters")) ||
                           (top.kind == Kind::kParam && top.key == "name") ||
                           (top.kind == Kind::kRoot && top.key == "encoding");
        if (known)
            Refuse(HerePlace(), top.key == "parameters"
                                    ? "expected an array of parameters"
                                    : std::string("expected a text, got ") + (array ? "array" : "object"));
        return Open(Kind::kSkip, array);
    }

    // Checks the container that has ended, then returns to its parent. The checks run while the
    // frame is still on the stack, since the places they report are built from it.
    bool Close() {
        Frame& f = Top();
        switch (f.kind) {
        case Kind::kParam: CloseParameter(f); break;
        case Kind::kCommand: CloseCommand(); break;
        case Kind::kRoot:
            if (!f.hasCommands) Refuse(Below(Place{m_source.LastLine(), m_prefix}, "commands"), kNotCommands);
            break;
        case Kind::kParams:
            if (m_depth >= 2 && m_frames[m_depth - 2].kind == Kind::kGroups) --m_groupDepth;
            break;
        default: break;
        }
        --m_depth;
        // In an array this is the index of the next element; an object's pointer goes by its key
        // instead.
        if (m_depth > 0) ++Top().index;
        return true;
    }

    void CloseParameter(const Frame& f) {
        if (!f.hasName) Refuse(Below(HerePlaceOfObject(), "name"), "expected the parameter's name as a text");
        // An empty "values" array is refused like a missing one when there are no groups, as the
        // test is on what was stored.
        if (f.para->paraValues.empty() && f.para->objectGroups.empty())
            Refuse(HerePlaceOfObject(), "a parameter needs values or groups");
    }

    void CloseCommand() {
        // m_cmd.place is where the object began, so a fault of the command as a whole names its
        // first line and not its last.
        if (m_cmd.name.empty()) Refuse(Below(m_cmd.place, "name"), "expected the command's name as a text");
        if (m_cmd.parameters.empty())
            Refuse(Below(m_cmd.place, "parameters"), "a command needs parameters (one without is never written)");
        m_cmd.fromFailedSeal = m_cmd.fromFailedSeal || m_bDocFailedSeal;
        // The callback gets m_cmd itself and may move it away, as that of ReadAgain does, so it is
        // not read again below.
        m_each(m_cmd);
        m_source.BoundFromHere();
    }

    // The pointer of the object being closed (its own key is not part of it).
    Place HerePlaceOfObject() {
        Frame& top = Top();
        std::string key;
        // The frame still holds the key of its last member; with it emptied, HerePlace() stops at
        // the object. A nameless parameter is thus reported at /parameters/0/name and not at
        // /parameters/0/values/name.
        key.swap(top.key);
        Place at = HerePlace();
        key.swap(top.key);
        return at;
    }

    // A scalar that is not taken: refused where the level wants something else, else passed over.
    bool Scalar(const char* kind) {
        if (m_depth == 0) Refuse(HerePlace(), kNotCommands);
        Frame& top = Top();
        const std::string got = std::string(", got ") + kind;
        if (top.kind == Kind::kValues) Refuse(HerePlace(), "expected a number or a text" + got);
        if (top.kind == Kind::kCommands) Refuse(HerePlace(), kNotACommand);
        if (top.kind == Kind::kParams) Refuse(HerePlace(), kNotAParameter);
        if (top.kind == Kind::kGroups) Refuse(HerePlace(), "expected a group (an array of parameters)" + got);
        if (top.kind == Kind::kCommand && top.key == "name")
            Refuse(HerePlace(), "expected the command's name as a text");
        if (top.kind == Kind::kParam && top.key == "name")
            Refuse(HerePlace(), "expected the parameter's name as a text");
        if (top.kind == Kind::kCommand && top.key == "parameters")
            Refuse(HerePlace(), "expected an array of parameters");
        if (top.kind == Kind::kParam && (top.key == "values" || top.key == "groups"))
            Refuse(HerePlace(), "expected an array" + got);
        if (top.kind == Kind::kRoot && top.key == "commands") Refuse(HerePlace(), "expected an array of commands");
        if (top.kind == Kind::kRoot && top.key == "encoding") Refuse(HerePlace(), "expected a text" + got);
        // Reached for members that are not taken from here, such as a number under "line".
        ++top.index;
        return true;
    }

    bool WholeNumber(long value) {
        if (m_depth == 0 || Top().kind != Kind::kValues) return Scalar("number");
        return Value(XQValue(value));
    }

    bool Value(XQValue value) {
        Frame& top = Top();
        top.para->paraValues.push_back(std::move(value));
        // Counted before the index moves on, so a refusal names the value that passed the bound.
        CountValue();
        ++top.index;
        return true;
    }

    void CountValue() {
        // Runs over the whole command, groups included, and starts at 0 in BeginCommand.
        if (++m_values > m_maxValues)
            Refuse(HerePlace(), "more than " + std::to_string(m_maxValues) +
                                    " names and values in one command (the readers' bound, ScriptMaxCommandValues)");
    }

    void TakeEncoding(const std::string& value) {
        // When the caller gave an encoding, a late one is just recorded.
        if (m_nCommands > 0 && !m_bEncodingGiven)
            Refuse(HerePlace(),
                   "the document's encoding comes after its commands, whose header is written "
                   "already: put it first, or give --encoding");
        m_encoding = value;
    }

    Source m_source;
    JsonLine m_line{NSXQ_script::ReadScriptLimits().maxCommandValues};
    bool m_bEncodingGiven;
    bool m_bLineParser;
    Mode m_mode = Mode::kUndecided;
    // The first m_depth of these are open; those behind are spare.
    std::vector<Frame> m_frames;
    size_t m_depth = 0;
    std::string m_prefix;  // the pointer of the command read again
    JsonCommand m_cmd;
    unsigned long m_cmdStartLine = 0;
    uint64_t m_objectOffset = 0;  // of the last root or command object opened
    unsigned long m_objectLine = 0;
    size_t m_values = 0, m_groupDepth = 0;
    // Read from the same setting as the bound given to m_line above.
    size_t m_maxValues = NSXQ_script::ReadScriptLimits().maxCommandValues;
    size_t m_nCommands = 0;
    std::string m_encoding;
    bool m_bDocFailedSeal = false;
    std::function<void(JsonCommand&)> m_each;
};

JsonCommands::JsonCommands(FILE* file, bool encodingGiven, bool lineParser)
    : m_sax(std::make_unique<Sax>(file, encodingGiven, lineParser)) {}
// Defined here, where Sax is a complete type, as deleting it through the unique pointer requires.
JsonCommands::~JsonCommands() = default;
void JsonCommands::ReadAll(const std::function<void(JsonCommand&)>& each) { m_sax->ReadAll(each); }
JsonCommand JsonCommands::ReadAgain(const JsonCommand& seen) { return m_sax->ReadAgain(seen); }
const std::string& JsonCommands::DocumentEncoding() const { return m_sax->Encoding(); }
bool JsonCommands::DocumentFromFailedSeal() const { return m_sax->DocumentFromFailedSeal(); }
uint64_t JsonCommands::BytesRead() const { return m_sax->BytesRead(); }
bool JsonCommands::InDocument() const { return m_sax->InDocument(); }

}  // namespace xqscript
