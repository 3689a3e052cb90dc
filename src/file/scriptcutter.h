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

// A kind of run known when compiling, so that each run scan is made for its kind.
template <unsigned char K>
using Kind = std::integral_constant<unsigned char, K>;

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
    using namespace cutter_detail;
    constexpr bool kTakesText = !WatchesState<Source>::value;
    raw.clear();
    if (state == kReadBoardInfo) return CutEnd::kNone;
    TBoardInfoMatcher marker;
    bool tooLong = false;
    bool ended = false;    // by ";"
    bool pending = false;  // a byte read after a lead byte that turned out to be no trail byte
    char held = 0;
    auto keep = [&](char b) {
        if (raw.size() < limit) raw.push_back(b);
        else tooLong = true;
    };
    // Takes the run of bytes of `kind` (a Kind<>) at the front of the window, keeping them (folded for
    // plain text) unless the state drops them.
    auto takeRun = [&](auto kindConstant) {
        constexpr unsigned char kind = decltype(kindConstant)::value;
        const char* p = nullptr;
        const size_t n = source.Window(p);
        if (n == 0) return;
        unsigned char marks = 0;
        const size_t run = RunLength(p, n, kind, line, marks);
        if (run == 0) return;
        if (kind & (kRunPlain | kRunGbkPlain | kRunQuoted | kRunGbkQuoted)) {
            const size_t room = raw.size() < limit ? limit - raw.size() : 0;
            const size_t take = run < room ? run : room;
            if (take < run) tooLong = true;
            const size_t from = raw.size();
            raw.append(p, take);
            if ((kind & (kRunPlain | kRunGbkPlain)) && (marks & kMarkFolded)) FoldRun(&raw[from], raw.size() - from);
        }
        source.Consume(run);
    };
    // One run of plain or quoted text, of the kind the file's encoding and the state ask for.
    auto takeTextRun = [&]() {
        if (state == kReadPlain) gbk ? takeRun(Kind<kRunGbkPlain>()) : takeRun(Kind<kRunPlain>());
        else gbk ? takeRun(Kind<kRunGbkQuoted>()) : takeRun(Kind<kRunQuoted>());
    };
    // Plain and quoted text, for a source that does not watch the state: the runs of both
    // states and the bytes between them that only switch the state (a double quote; in a
    // string, a backslash and the byte it takes), that end the text (";") or that make a GBK
    // double-byte character are taken from the window in one go, with the effect the byte loop
    // would have had. It stops before what the byte loop must see: a slash (a comment, or the
    // marker), a carriage return, a backslash or GBK lead byte whose next byte is not in the
    // window or is not one it takes that way. The bytes taken go into the text in one append,
    // or one up to each plain run that is folded in place. With less room left than the
    // window holds, one run as above.
    auto takeText = [&]() {
        const char* p = nullptr;
        const size_t n = source.Window(p);
        if (n == 0) return;
        if (n > limit - raw.size()) {
            takeTextRun();
            return;
        }
        size_t at = 0;
        size_t kept = 0;  // bytes of the window already in `raw`: the rest go in at once
        for (;;) {
            const bool plain = state == kReadPlain;
            unsigned char marks = 0;
            size_t run;
            if (gbk) {
                run = plain ? RunLength(p + at, n - at, kRunGbkPlain, line, marks)
                            : RunLength(p + at, n - at, kRunGbkQuoted, line, marks);
            } else {
                run = plain ? RunLength(p + at, n - at, kRunPlain, line, marks)
                            : RunLength(p + at, n - at, kRunQuoted, line, marks);
            }
            const size_t end = at + run;
            size_t taken = 0;  // bytes after the run taken with it
            if (end + 1 < n || (end < n && (p[end] == '"' || p[end] == ';'))) {
                const unsigned char c = static_cast<unsigned char>(p[end]);
                const unsigned char next = end + 1 < n ? static_cast<unsigned char>(p[end + 1]) : 0;
                if (c == '"') {
                    taken = 1;
                    state = plain ? kReadQuoted : kReadPlain;
                } else if (plain && c == ';') {
                    taken = 1;
                    ended = true;
                } else if (!plain && c == '\\' && next != '\r' && next != '/' && !(gbk && next >= 0x80)) {
                    taken = 2;
                    if (next == '\n') ++line;
                } else if (gbk && IsGBKLeadByte(c) && IsGBKTrailByte(next)) {
                    taken = 2;
                }
            }
            if (plain && (marks & kMarkFolded)) {
                raw.append(p + kept, end + taken - kept);
                FoldRun(&raw[raw.size() - run - taken], run);
                kept = end + taken;
            }
            at = end + taken;
            if (taken == 0 || ended || at == n) break;
        }
        raw.append(p + kept, at - kept);
        source.Consume(at);
    };
    while (!ended) {
        char c;
        if (pending) {
            c = held;
            pending = false;
        } else {
            if (marker.Idle()) {
                switch (state) {
                case kReadPlain:
                case kReadQuoted: kTakesText ? takeText() : takeTextRun(); break;
                case kReadLineComment: takeRun(Kind<kRunLineComment>()); break;
                case kReadBlockComment: takeRun(Kind<kRunBlockComment>()); break;
                default: break;
                }
                if (ended) break;
            }
            if (!source.Next(c)) break;
        }
        if (c == '\r') continue;
        if (c == '\n') ++line;
        if (gbk && IsGBKLeadByte(static_cast<unsigned char>(c))) {
            char trail;
            if (source.Next(trail)) {
                if (IsGBKTrailByte(static_cast<unsigned char>(trail))) {
                    marker.Reset();
                    switch (state) {
                    case kReadSlotHeld:
                        keep('/');
                        state = kReadPlain;
                        [[fallthrough]];
                    case kReadPlain:
                    case kReadQuoted:
                        keep(c);
                        keep(trail);
                        break;
                    case kReadEscaped:
                        keep(c);
                        keep(trail);
                        state = kReadQuoted;
                        break;
                    case kReadBlockStar: state = kReadBlockComment; break;
                    default:  // comments drop it
                        break;
                    }
                    continue;
                }
                held = trail;
                pending = true;
            }
            // A lone lead byte is an ordinary byte: none of the cases below treat it specially.
        }
        if (marker.Feed(c)) {
            state = kReadBoardInfo;
            raw.clear();
            return CutEnd::kNone;
        }
        switch (state) {
        case kReadPlain:
            if (c == '/') {
                state = kReadSlotHeld;
                break;
            }
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            keep(c == '\n' ? ' ' : c);
            if (c == '"') state = kReadQuoted;
            else if (c == ';') ended = true;
            break;
        case kReadQuoted:
            keep(c);
            if (c == '\\') state = kReadEscaped;
            else if (c == '"') state = kReadPlain;
            break;
        case kReadEscaped:
            keep(c);
            state = kReadQuoted;
            break;
        case kReadSlotHeld:
            if (c == '/') {
                state = kReadLineComment;
            } else if (c == '*') {
                state = kReadBlockComment;
            } else {
                // The byte after a lone slash is kept as it is: no case folding, no quote.
                state = kReadPlain;
                keep('/');
                keep(c == '\n' ? ' ' : c);
                if (c == ';') ended = true;
            }
            break;
        case kReadLineComment:
            if (c == '\n') {
                keep(' ');
                state = kReadPlain;
            }
            break;
        case kReadBlockComment:
            if (c == '*') state = kReadBlockStar;
            break;
        case kReadBlockStar:
            if (c == '/') {
                keep(' ');
                state = kReadPlain;
            } else if (c != '*') {
                state = kReadBlockComment;
            }
            break;
        default: break;
        }
    }
    if (tooLong) {
        raw.clear();
        return CutEnd::kTooLong;
    }
    if (ended) return CutEnd::kText;
    return raw.find_first_not_of(' ') == std::string::npos ? CutEnd::kNone : CutEnd::kText;
}

// The same over bytes that `next(c)` delivers one at a time (false at the end).
template <class NextByte>
CutEnd CutCommandText(NextByte&& next, int& state, unsigned long& line, bool gbk, size_t limit, std::string& raw) {
    cutter_detail::TByteOnlySource<std::remove_reference_t<NextByte>> source{next};
    return CutCommandTextFrom(source, state, line, gbk, limit, raw);
}

}  // namespace NSXQ_script
