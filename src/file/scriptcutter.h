// The command-text cutter: a script's raw bytes into command texts, before any encoding
// conversion. Comments vanish (each leaves one blank), line feeds outside strings become
// blanks, letters outside double-quoted strings become small, and the board-info marker ends
// the commands of a file.
//
// The cutter is a template over its byte source so that the file reader takes runs of bytes
// straight from its own block buffer (readbuffer.h) while any other character stream goes
// through its virtual GetNextChar. It keeps no state of its own: the reader state and the line
// counter belong to the stream.
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace NSXQ_script {

// Reader states; a state survives from one command text to the next and is 0 after a rewind.
enum ScriptReadState {
    kReadPlain = 0,         // plain command text
    kReadQuoted = 1,        // inside a double-quoted string
    kReadLineComment = 2,   // after "//" up to the line feed
    kReadBlockComment = 3,  // after "/*"
    kReadSlotHeld = 4,      // a "/" in plain text, held back
    kReadBlockStar = 5,     // a "*" inside a block comment
    kReadEscaped = 6,       // a backslash inside a string
    kReadBoardInfo = 7,     // the board-info marker was read: no more commands until a rewind
};

// How a cut ended.
enum class CutEnd {
    kNone,     // end of input (or the board-info marker) with nothing but blanks gathered
    kText,     // a command text, ended by ";" or by the end of input
    kTooLong,  // a text beyond the limit: its bytes were dropped, its end was read
};

// "/*NeBoardInf": the first twelve characters of "/*NeBoardInfo", which end the commands.
constexpr char kBoardInfoMarker[] = "/*NeBoardInf";
constexpr size_t kBoardInfoMarkerLength = sizeof kBoardInfoMarker - 1;

// Matches the marker across the bytes fed to it. A mismatch falls back to the longest prefix
// of the marker that still ends at this byte, so "//*NeBoardInf" is found as well.
class TBoardInfoMatcher {
public:
    // True when this byte completes the marker.
    bool Feed(char c) {
        while (m_nMatched > 0 && kBoardInfoMarker[m_nMatched] != c) m_nMatched = Fallback(m_nMatched);
        if (kBoardInfoMarker[m_nMatched] == c) ++m_nMatched;
        return m_nMatched == kBoardInfoMarkerLength;
    }
    // A byte that can be no part of the marker.
    void Reset() { m_nMatched = 0; }
    // No part of the marker is pending: any byte but its first one leaves it so.
    bool Idle() const { return m_nMatched == 0; }

private:
    // The length of the longest proper prefix of the marker's first `matched` characters that
    // is also their suffix.
    static size_t Fallback(size_t matched) {
        for (size_t len = matched - 1; len > 0; --len) {
            if (std::char_traits<char>::compare(kBoardInfoMarker, kBoardInfoMarker + matched - len, len) == 0)
                return len;
        }
        return 0;
    }

    size_t m_nMatched = 0;
};

inline bool IsGBKLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
inline bool IsGBKTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

namespace cutter_detail {

// Bytes that end a run of bytes the cutter treats alike, by reader state: the byte loop takes
// each of them, the run scanner (RunLength) everything before it in one go.
enum TRunKind : unsigned char {
    kRunPlain = 1,         // kept, letters made small, line feeds as blanks
    kRunQuoted = 2,        // kept as they are
    kRunLineComment = 4,   // dropped
    kRunBlockComment = 8,  // dropped, line feeds counted
    kRunGbkPlain = 16,     // as kRunPlain and kRunQuoted in a GBK file: double-byte
    kRunGbkQuoted = 32,    //   characters go through the byte loop
    kRunAll = 63,
    // Not kinds: what a byte of a run asks for afterwards.
    kMarkFolded = 64,     // stored otherwise in plain text (capitals, line feeds)
    kMarkLineFeed = 128,  // counted as a line
};

struct TRunTables {
    unsigned char stop[256];  // kind bit set: the byte ends a run of that kind; and its marks
    char fold[256];           // a kept plain byte as it is stored
};

constexpr TRunTables MakeRunTables() {
    TRunTables t{};
    for (int c = 0; c < 256; ++c) {
        unsigned char stop = 0;
        // The marker's first byte, and carriage returns (skipped without touching the marker),
        // end every run; so do the bytes each state acts on.
        if (c == '/' || c == '\r') stop = kRunAll;
        if (c == '"' || c == ';') stop |= kRunPlain | kRunGbkPlain;
        if (c == '\\' || c == '"') stop |= kRunQuoted | kRunGbkQuoted;
        if (c == '\n') stop |= kRunLineComment;
        if (c == '*') stop |= kRunBlockComment;
        if (c >= 0x80) stop |= kRunGbkPlain | kRunGbkQuoted;
        if ((c >= 'A' && c <= 'Z') || c == '\n') stop |= kMarkFolded;
        if (c == '\n') stop |= kMarkLineFeed;
        t.stop[c] = stop;
        char f = static_cast<char>(c);
        if (c >= 'A' && c <= 'Z') f = static_cast<char>(c - 'A' + 'a');
        if (c == '\n') f = ' ';
        t.fold[c] = f;
    }
    return t;
}

inline constexpr TRunTables kRunTables = MakeRunTables();

// The bytes that end a run of one kind, read off the table: up to four ASCII bytes, and with
// `high` every byte from 0x80 on. `fits` is false when the table asks for more than that.
struct TRunStops {
    char bytes[4] = {};
    bool high = false;
    bool fits = true;
};

constexpr TRunStops StopsOf(unsigned char kind) {
    TRunStops stops;
    int found = 0;
    for (int c = 0; c < 0x80; ++c) {
        if (!(kRunTables.stop[c] & kind)) continue;
        if (found == 4) stops.fits = false;
        else stops.bytes[found++] = static_cast<char>(c);
    }
    for (int k = found; k < 4; ++k) stops.bytes[k] = stops.bytes[0];  // a repeat matches nothing new
    stops.high = (kRunTables.stop[0x80] & kind) != 0;
    for (int c = 0x80; c < 0x100; ++c)
        if (((kRunTables.stop[c] & kind) != 0) != stops.high) stops.fits = false;
    return stops;
}

// The stops of each kind, by the kind's bit.
inline constexpr TRunStops kRunStops[] = {StopsOf(kRunPlain),        StopsOf(kRunQuoted),   StopsOf(kRunLineComment),
                                          StopsOf(kRunBlockComment), StopsOf(kRunGbkPlain), StopsOf(kRunGbkQuoted)};
static_assert(kRunStops[0].fits && kRunStops[1].fits && kRunStops[2].fits && kRunStops[3].fits && kRunStops[4].fits &&
                  kRunStops[5].fits,
              "the wide run scan compares four ASCII stop bytes and the high bit");

constexpr const TRunStops& StopsOfKind(unsigned char kind) {
    int bit = 0;
    while (!(kind & (1 << bit))) ++bit;
    return kRunStops[bit];
}

#if defined(__SSE2__)
// Capitals among 16 bytes: a signed compare after the top bit is flipped orders bytes as
// unsigned.
inline __m128i CapitalsOf(__m128i v) {
    const __m128i x = _mm_xor_si128(v, _mm_set1_epi8(-128));
    return _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(static_cast<char>(('A' - 1) ^ 0x80))),
                         _mm_cmplt_epi8(x, _mm_set1_epi8(static_cast<char>(('Z' + 1) ^ 0x80))));
}
#endif

// Bytes at `p` (at most `n`) before the first that ends a run of `kind`; their line feeds
// are added to `lines`, and `marks` tells whether any of them is stored otherwise
// (kMarkFolded) or is a line feed (kMarkLineFeed). Sixteen bytes at a time where the
// processor has the instructions, the rest one table lookup a byte.
[[gnu::always_inline]] inline size_t RunLength(const char* p, size_t n, unsigned char kind, unsigned long& lines,
                                               unsigned char& marks) {
    static_assert(kMarkLineFeed == 128, "the line feed mark is the top bit");
    size_t i = 0;
    unsigned char seen = 0;
    unsigned long feeds = 0;
#if defined(__SSE2__)
    const TRunStops& stops = StopsOfKind(kind);
    const __m128i s0 = _mm_set1_epi8(stops.bytes[0]), s1 = _mm_set1_epi8(stops.bytes[1]);
    const __m128i s2 = _mm_set1_epi8(stops.bytes[2]), s3 = _mm_set1_epi8(stops.bytes[3]);
    const __m128i lineFeed = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, s0), _mm_cmpeq_epi8(v, s1)),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, s2), _mm_cmpeq_epi8(v, s3)));
        unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (stops.high) stop |= static_cast<unsigned>(_mm_movemask_epi8(v));
        const unsigned before = stop ? (1u << __builtin_ctz(stop)) - 1 : 0xFFFFu;
        const unsigned feedBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lineFeed))) & before;
        const unsigned capitalBits = static_cast<unsigned>(_mm_movemask_epi8(CapitalsOf(v))) & before;
        for (unsigned bits = feedBits; bits != 0; bits &= bits - 1) ++feeds;  // few, if any
        if (feedBits) seen |= kMarkLineFeed | kMarkFolded;
        if (capitalBits) seen |= kMarkFolded;
        if (stop) {
            lines += feeds;
            marks = seen;
            return i + static_cast<size_t>(__builtin_ctz(stop));
        }
    }
#endif
    for (; i < n; ++i) {
        const unsigned char t = kRunTables.stop[static_cast<unsigned char>(p[i])];
        if (t & kind) break;
        seen |= t & (kMarkFolded | kMarkLineFeed);
        feeds += t >> 7;
    }
    lines += feeds;
    marks = seen;
    return i;
}

// Plain bytes as they are stored: capitals made small, line feeds as blanks.
inline void FoldRun(char* p, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        v = _mm_add_epi8(v, _mm_and_si128(CapitalsOf(v), _mm_set1_epi8(0x20)));
        const __m128i feeds = _mm_cmpeq_epi8(v, lineFeed);
        v = _mm_or_si128(_mm_andnot_si128(feeds, v), _mm_and_si128(feeds, _mm_set1_epi8(' ')));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
    }
#endif
    for (; i < n; ++i) p[i] = kRunTables.fold[static_cast<unsigned char>(p[i])];
}

// A byte source without a buffer to look into: every byte through the byte loop.
template <class NextByte>
struct TByteOnlySource {
    NextByte& next;
    bool Next(char& c) { return next(c); }
    size_t Window(const char*&) { return 0; }
    void Consume(size_t) {}
};

// A source that watches the reader state between its calls (the place recorder's) says so by
// a member `static constexpr bool kWatchesState = true`: the cutter then changes the state
// only in its byte loop, between two calls of the source.
template <class S, class = void>
struct WatchesState : std::false_type {};
template <class S>
struct WatchesState<S, std::void_t<decltype(S::kWatchesState)>> : std::bool_constant<S::kWatchesState> {};

}  // namespace cutter_detail

namespace cutter_detail {

// One cut: the command text that CutCommandTextFrom takes out of `source`. The steps below are
// made to be inlined into Cut, so that the cut's own state stays in registers.
template <class Source>
class TCut {
public:
    TCut(Source& source, int& state, unsigned long& line, bool gbk, size_t limit, std::string& raw)
        : m_source(source), m_state(state), m_line(line), m_raw(raw), m_limit(limit), m_gbk(gbk) {}

    CutEnd Cut() {
        m_raw.clear();
        if (m_state == kReadBoardInfo) return CutEnd::kNone;
        while (!m_ended) {
            char c;
            if (!NextByte(c)) break;
            if (c == '\r') continue;
            if (c == '\n') ++m_line;
            if (m_gbk && IsGBKLeadByte(static_cast<unsigned char>(c)) && TakeDoubleByte(c)) continue;
            if (m_marker.Feed(c)) {
                m_state = kReadBoardInfo;
                m_raw.clear();
                return CutEnd::kNone;
            }
            Step(c);
        }
        return Result();
    }

private:
    static constexpr bool kTakesText = !WatchesState<Source>::value;

    [[gnu::always_inline]] void Keep(char b) {
        if (m_raw.size() < m_limit) m_raw.push_back(b);
        else m_tooLong = true;
    }

    // The next byte for the byte loop: the one held back, or the source's next after whatever
    // the state lets the window give in bulk. False at the end of input, or when the bulk
    // ended the text.
    [[gnu::always_inline]] bool NextByte(char& c) {
        if (m_pending) {
            c = m_held;
            m_pending = false;
            return true;
        }
        if (m_marker.Idle()) {
            TakeBulk();
            if (m_ended) return false;
        }
        return m_source.Next(c);
    }

    // Whatever the state lets the window give in bulk, with the effect the byte loop would have.
    [[gnu::always_inline]] void TakeBulk() {
        switch (m_state) {
        case kReadPlain:
        case kReadQuoted: kTakesText ? TakeText() : TakeTextRun(); break;
        case kReadLineComment: TakeRun<kRunLineComment>(); break;
        case kReadBlockComment: TakeRun<kRunBlockComment>(); break;
        default: break;
        }
    }

    // Takes the run of bytes of `kind` at the front of the window, keeping them (folded for
    // plain text) unless the state drops them.
    template <unsigned char kind>
    [[gnu::always_inline]] void TakeRun() {
        const char* p = nullptr;
        const size_t n = m_source.Window(p);
        if (n == 0) return;
        unsigned char marks = 0;
        const size_t run = RunLength(p, n, kind, m_line, marks);
        if (run == 0) return;
        if (kind & (kRunPlain | kRunGbkPlain | kRunQuoted | kRunGbkQuoted)) {
            const size_t room = m_raw.size() < m_limit ? m_limit - m_raw.size() : 0;
            const size_t take = run < room ? run : room;
            if (take < run) m_tooLong = true;
            const size_t from = m_raw.size();
            m_raw.append(p, take);
            if ((kind & (kRunPlain | kRunGbkPlain)) && (marks & kMarkFolded))
                FoldRun(&m_raw[from], m_raw.size() - from);
        }
        m_source.Consume(run);
    }

    // One run of plain or quoted text, of the kind the file's encoding and the state ask for.
    [[gnu::always_inline]] void TakeTextRun() {
        if (m_state == kReadPlain) m_gbk ? TakeRun<kRunGbkPlain>() : TakeRun<kRunPlain>();
        else m_gbk ? TakeRun<kRunGbkQuoted>() : TakeRun<kRunQuoted>();
    }

    // The bytes at `p` (at most `n`) before the first that ends a run of plain (`plain`) or
    // quoted text in this file's encoding.
    [[gnu::always_inline]] size_t TextRunLength(const char* p, size_t n, bool plain, unsigned char& marks) {
        if (m_gbk)
            return plain ? RunLength(p, n, kRunGbkPlain, m_line, marks) : RunLength(p, n, kRunGbkQuoted, m_line, marks);
        return plain ? RunLength(p, n, kRunPlain, m_line, marks) : RunLength(p, n, kRunQuoted, m_line, marks);
    }

    // The bytes from `p[end]` on (the window holding `n`) that the byte loop would only switch
    // the state on or end the text with, taken at once with that effect: a double quote; ";"
    // in plain text; in a string, a backslash and the byte it takes; a GBK double-byte
    // character. 0 for what the byte loop must see: a slash (a comment, or the marker), a
    // carriage return, a backslash or GBK lead byte whose next byte is not in the window or
    // is not one taken this way.
    [[gnu::always_inline]] size_t TakeSwitch(const char* p, size_t end, size_t n, bool plain) {
        if (!(end + 1 < n || (end < n && (p[end] == '"' || p[end] == ';')))) return 0;
        const unsigned char c = static_cast<unsigned char>(p[end]);
        const unsigned char next = end + 1 < n ? static_cast<unsigned char>(p[end + 1]) : 0;
        if (c == '"') {
            m_state = plain ? kReadQuoted : kReadPlain;
            return 1;
        }
        if (plain && c == ';') {
            m_ended = true;
            return 1;
        }
        if (!plain && c == '\\' && next != '\r' && next != '/' && !(m_gbk && next >= 0x80)) {
            if (next == '\n') ++m_line;
            return 2;
        }
        if (m_gbk && IsGBKLeadByte(c) && IsGBKTrailByte(next)) return 2;
        return 0;
    }

    // Plain and quoted text, for a source that does not watch the state: the runs of both
    // states and the bytes between them that TakeSwitch takes are taken from the window in one
    // go, with the effect the byte loop would have had, up to what the byte loop must see.
    // The bytes taken go into the text in one append, or one up to each plain run that is
    // folded in place. With less room left than the window holds, one run as TakeTextRun.
    [[gnu::always_inline]] void TakeText() {
        const char* p = nullptr;
        const size_t n = m_source.Window(p);
        if (n == 0) return;
        if (n > m_limit - m_raw.size()) {
            TakeTextRun();
            return;
        }
        size_t at = 0;
        size_t kept = 0;  // bytes of the window already in the text: the rest go in at once
        for (;;) {
            const bool plain = m_state == kReadPlain;
            unsigned char marks = 0;
            const size_t run = TextRunLength(p + at, n - at, plain, marks);
            const size_t end = at + run;
            const size_t taken = TakeSwitch(p, end, n, plain);
            if (plain && (marks & kMarkFolded)) {
                m_raw.append(p + kept, end + taken - kept);
                FoldRun(&m_raw[m_raw.size() - run - taken], run);
                kept = end + taken;
            }
            at = end + taken;
            if (taken == 0 || m_ended || at == n) break;
        }
        m_raw.append(p + kept, at - kept);
        m_source.Consume(at);
    }

    // A GBK lead byte: with a trail byte after it, one character that is kept as it is (or
    // dropped in a comment) and changes no state but a held slash's or an escape's: true.
    // Otherwise the byte after it, if any, waits for the next turn and the lead byte is an
    // ordinary byte: false.
    [[gnu::always_inline]] bool TakeDoubleByte(char lead) {
        char trail;
        if (!m_source.Next(trail)) return false;
        if (!IsGBKTrailByte(static_cast<unsigned char>(trail))) {
            m_held = trail;
            m_pending = true;
            return false;
        }
        m_marker.Reset();
        switch (m_state) {
        case kReadSlotHeld:
            Keep('/');
            m_state = kReadPlain;
            [[fallthrough]];
        case kReadPlain:
        case kReadQuoted:
            Keep(lead);
            Keep(trail);
            break;
        case kReadEscaped:
            Keep(lead);
            Keep(trail);
            m_state = kReadQuoted;
            break;
        case kReadBlockStar: m_state = kReadBlockComment; break;
        default:  // comments drop it
            break;
        }
        return true;
    }

    // One byte through the reader states.
    [[gnu::always_inline]] void Step(char c) {
        switch (m_state) {
        case kReadPlain: StepPlain(c); break;
        case kReadQuoted:
            Keep(c);
            if (c == '\\') m_state = kReadEscaped;
            else if (c == '"') m_state = kReadPlain;
            break;
        case kReadEscaped:
            Keep(c);
            m_state = kReadQuoted;
            break;
        case kReadSlotHeld: StepAfterSlash(c); break;
        case kReadLineComment:
            if (c == '\n') {
                Keep(' ');
                m_state = kReadPlain;
            }
            break;
        case kReadBlockComment:
            if (c == '*') m_state = kReadBlockStar;
            break;
        case kReadBlockStar:
            if (c == '/') {
                Keep(' ');
                m_state = kReadPlain;
            } else if (c != '*') {
                m_state = kReadBlockComment;
            }
            break;
        default: break;
        }
    }

    [[gnu::always_inline]] void StepPlain(char c) {
        if (c == '/') {
            m_state = kReadSlotHeld;
            return;
        }
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        Keep(c == '\n' ? ' ' : c);
        if (c == '"') m_state = kReadQuoted;
        else if (c == ';') m_ended = true;
    }

    // The byte after a slash held in plain text: a comment begins, or the slash and the byte
    // are kept as they are (no case folding, no quote).
    [[gnu::always_inline]] void StepAfterSlash(char c) {
        if (c == '/') {
            m_state = kReadLineComment;
        } else if (c == '*') {
            m_state = kReadBlockComment;
        } else {
            m_state = kReadPlain;
            Keep('/');
            Keep(c == '\n' ? ' ' : c);
            if (c == ';') m_ended = true;
        }
    }

    CutEnd Result() {
        if (m_tooLong) {
            m_raw.clear();
            return CutEnd::kTooLong;
        }
        if (m_ended) return CutEnd::kText;
        return m_raw.find_first_not_of(' ') == std::string::npos ? CutEnd::kNone : CutEnd::kText;
    }

    Source& m_source;
    int& m_state;
    unsigned long& m_line;
    std::string& m_raw;
    const size_t m_limit;
    const bool m_gbk;
    TBoardInfoMatcher m_marker;
    bool m_tooLong = false;
    bool m_ended = false;    // by ";"
    bool m_pending = false;  // a byte read after a lead byte that turned out to be no trail byte
    char m_held = 0;
};

}  // namespace cutter_detail

// Cuts the next command text out of the bytes of `source` into `raw` (emptied first), keeping
// at most `limit` bytes. `state` and `line` are the stream's reader state and line counter.
// With `gbk`, a GBK lead byte and the trail byte after it are one character that neither
// changes the state nor is case-folded; a lead byte followed by anything else stands alone.
//
// The source gives bytes one at a time (`bool Next(char&)`, false at the end) and may also
// show the bytes it holds buffered (`size_t Window(const char*&)`, 0 when none) and let the
// cutter take some of them at once (`Consume(n)`). Runs of bytes that change neither the
// state nor the board-info match are taken from the window in bulk, with exactly the effect
// the byte loop would have had on them.
template <class Source>
CutEnd CutCommandTextFrom(Source& source, int& state, unsigned long& line, bool gbk, size_t limit, std::string& raw) {
    return cutter_detail::TCut<Source>(source, state, line, gbk, limit, raw).Cut();
}

// The same over bytes that `next(c)` delivers one at a time (false at the end).
template <class NextByte>
CutEnd CutCommandText(NextByte&& next, int& state, unsigned long& line, bool gbk, size_t limit, std::string& raw) {
    cutter_detail::TByteOnlySource<std::remove_reference_t<NextByte>> source{next};
    return CutCommandTextFrom(source, state, line, gbk, limit, raw);
}

}  // namespace NSXQ_script
