// The reader's side of source places (scriptplaces.h): a recorder that follows every byte the
// cutter takes, and a byte source that wraps the reader's own so that the recorder sees them.
//
// The cutter appends the bytes it keeps to its text between two calls of its source, and each
// kept byte stands for the byte it was read as (or, for the blank of a comment or a line feed,
// the byte that ended it). So the bytes appended since the last call belong to the last bytes
// delivered, and the bytes appended along with a run taken from the window are that run's
// first bytes. The recorder turns this into the map of TCommandTextPlaces.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "scriptutil/scriptplaces.h"

namespace NSXQ_script {

struct __attribute__((visibility("hidden"))) TCommandTextPlaces::Impl {
    struct Anchor {
        size_t charIndex;  // characters of the cut text (before the blanks were stripped) before it
        TSourcePlace place;
    };
    // The character of the cut text that character `index` of the given text stands for: the
    // same one, unless the text was read in another encoding than the file's (see m_remap).
    size_t CutIndex(size_t index) const;

    std::vector<Anchor> m_anchors;
    // Only for a text read in another encoding than the file's, whose characters are not those
    // the cut counted: for each character of the text, the cut's character it came from.
    std::vector<size_t> m_remap;
    size_t m_nLeadingBlanks = 0;
    TSourcePlace m_first;
    unsigned long m_ulEndLine = 0;
    bool m_bEndedInString = false;
    TSourcePlace m_stringOpened;
    bool m_bInvalidBytes = false;
    TSourcePlace m_firstInvalid;
};

class TPlaceRecorder {
public:
    // Back to the start of the file (line 1, column 1), or to the start of line `line` for a
    // reading resumed there.
    void Rewind(unsigned long line = 1);
    // A new text is cut into `raw` from reader state `*state`, in a file of `encoding`.
    void Begin(const std::string* raw, const int* state, const std::string& encoding);
    // The source delivered one byte.
    void Deliver(char c);
    // The cutter took the `n` bytes at `p` from the window (the kept ones are appended).
    void Run(const char* p, size_t n);
    // Gives the bytes appended since the last call their places; called once more when the
    // cut is over, before the text is converted.
    void Sync();
    // The cut `raw` before its conversion: notes where a conversion would fail first. Told
    // only of a text that is not its own conversion: no other can fail it.
    void NoteRawText(const std::string& raw);
    // The cut is over: `text` is the converted text before its blanks were stripped, the
    // reader is on line `line`; `inString` when it ended inside a string, `invalid` when the
    // text was not valid in the declared encoding.
    void End(const std::string& text, unsigned long line, bool inString, bool invalid);

    const TCommandTextPlaces& Places() const { return m_places; }

private:
    struct Delivered {
        TSourcePlace place;
        bool charStart;
        unsigned long nextColumn;  // !charStart: the column the next character will take
    };
    // True when byte `b` continues the character before it (a UTF-8 continuation byte, a GBK
    // trail byte after a lead byte); `leadPending` follows the GBK pairs.
    bool ContinuesChar(unsigned char b, bool& leadPending) const;
    // The place of byte `b` of the file and whether it starts a character; moves on.
    Delivered Advance(unsigned char b);
    void Keep(const Delivered& d);
    // A kept byte that starts no character yet continues none kept (a damaged file: UTF-8
    // continuation bytes opening a text or following a line feed): an entry of the map at the
    // place where the next character will stand, so that even a text of such bytes alone has
    // a place in the file.
    void KeepStray(const Delivered& d);
    // Bytes [from, to) of a run at `p` on one line (no line feed, not GBK); those before
    // `kept` were kept.
    void Line(const char* p, size_t from, size_t to, size_t kept);
    TSourcePlace PlaceOfChar(size_t charIndex) const;
    // The map from the characters of a GBK text read otherwise (`text`) to the cut's.
    void Remap(const std::string& text);

    // The map being made.
    TCommandTextPlaces::Impl& Map() { return *m_places.m_pImpl; }
    const TCommandTextPlaces::Impl& Map() const { return *m_places.m_pImpl; }

    static constexpr size_t kRing = 4;
    unsigned long m_ulLine = 1, m_ulNextColumn = 1, m_ulCharColumn = 1;
    bool m_bGbk = false, m_bUtf8 = false;
    bool m_bLeadPending = false;  // GBK: the last byte was a lead byte
    const std::string* m_pRaw = nullptr;
    const int* m_pState = nullptr;
    int m_nLastState = 0;
    size_t m_nSynced = 0;
    Delivered m_ring[kRing] = {};
    size_t m_nDelivered = 0;  // the last bytes delivered, at most kRing remembered
    size_t m_nChars = 0;      // characters kept so far
    TSourcePlace m_lastKept;
    size_t m_nInvalidChar = 0;
    std::string m_raw;  // a GBK text beyond ASCII before its conversion
    TCommandTextPlaces m_places;
};

// The cutter's byte source `Inner` seen by a recorder.
template <class Inner>
class TPlaceTrackingSource {
public:
    // The recorder reads the reader state at every call: the cutter keeps its changes to the
    // byte loop.
    static constexpr bool kWatchesState = true;

    TPlaceTrackingSource(Inner& inner, TPlaceRecorder& recorder) : m_inner(inner), m_recorder(recorder) {}
    bool Next(char& c) {
        m_recorder.Sync();
        if (!m_inner.Next(c)) return false;
        m_recorder.Deliver(c);
        return true;
    }
    size_t Window(const char*& p) {
        m_recorder.Sync();
        const size_t n = m_inner.Window(p);
        m_pWindow = p;
        return n;
    }
    void Consume(size_t n) {
        m_recorder.Run(m_pWindow, n);
        m_inner.Consume(n);
    }

private:
    Inner& m_inner;
    TPlaceRecorder& m_recorder;
    const char* m_pWindow = nullptr;
};

}  // namespace NSXQ_script
