// Source places of command texts: the map and the recorder that makes it.
#include "scriptutil/scriptplaces.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "fileimpl_encoding.h"
#include "placerecorder.h"
#include "scriptcutter.h"
#include "scriptutil/tscriptfileimpl.h"
#include "utf8check.h"

namespace NSXQ_script {

namespace {

bool IsUtf8Continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Characters of the UTF-8 `text` before byte `offset`.
size_t Utf8CharsBefore(const std::string& text, size_t offset) {
    const size_t end = std::min(offset, text.size());
    size_t chars = 0;
    for (size_t i = 0; i < end; ++i) chars += !IsUtf8Continuation(static_cast<unsigned char>(text[i]));
    return chars;
}

// The length of the well-formed GBK at the start of `s`: single bytes below 0x80 and lead
// bytes followed by a trail byte.
size_t GbkValidLength(const unsigned char* s, size_t n) {
    for (size_t i = 0; i < n;) {
        if (s[i] < 0x80) {
            ++i;
        } else if (IsGBKLeadByte(s[i]) && i + 1 < n && IsGBKTrailByte(s[i + 1])) {
            i += 2;
        } else {
            return i;
        }
    }
    return n;
}

}  // namespace

TScriptReadObserver::~TScriptReadObserver() = default;

TCommandTextPlaces::TCommandTextPlaces() : m_pImpl(new Impl) {}
TCommandTextPlaces::TCommandTextPlaces(const TCommandTextPlaces& other) : m_pImpl(new Impl(*other.m_pImpl)) {}
TCommandTextPlaces::TCommandTextPlaces(TCommandTextPlaces&& other) : m_pImpl(new Impl) { *this = std::move(other); }
TCommandTextPlaces& TCommandTextPlaces::operator=(const TCommandTextPlaces& other) {
    *m_pImpl = *other.m_pImpl;
    return *this;
}
TCommandTextPlaces& TCommandTextPlaces::operator=(TCommandTextPlaces&& other) {
    if (this != &other) *m_pImpl = std::exchange(*other.m_pImpl, Impl());
    return *this;
}
TCommandTextPlaces::~TCommandTextPlaces() = default;

TSourcePlace TCommandTextPlaces::First() const { return m_pImpl->m_first; }
unsigned long TCommandTextPlaces::EndLine() const { return m_pImpl->m_ulEndLine; }
bool TCommandTextPlaces::EndedInString() const { return m_pImpl->m_bEndedInString; }
TSourcePlace TCommandTextPlaces::StringOpened() const { return m_pImpl->m_stringOpened; }
bool TCommandTextPlaces::InvalidBytes() const { return m_pImpl->m_bInvalidBytes; }
TSourcePlace TCommandTextPlaces::FirstInvalid() const { return m_pImpl->m_firstInvalid; }

size_t TCommandTextPlaces::Impl::CutIndex(size_t index) const {
    if (m_remap.empty()) return index;
    if (index < m_remap.size()) return m_remap[index];
    return m_remap.back() + 1 + (index - m_remap.size());  // just after the last one
}

TSourcePlace TCommandTextPlaces::Locate(const std::string& text, size_t offset) const {
    const Impl& m = *m_pImpl;
    if (m.m_anchors.empty()) return m.m_first;
    const size_t index = m.CutIndex(m.m_nLeadingBlanks + Utf8CharsBefore(text, offset));
    auto after = std::upper_bound(m.m_anchors.begin(), m.m_anchors.end(), index,
                                  [](size_t i, const Impl::Anchor& a) { return i < a.charIndex; });
    if (after == m.m_anchors.begin()) return m.m_first;
    const Impl::Anchor& a = *(after - 1);
    TSourcePlace place = a.place;
    place.column += static_cast<unsigned long>(index - a.charIndex);
    return place;
}

void TPlaceRecorder::Rewind(unsigned long line) {
    m_ulLine = line;
    m_ulNextColumn = 1;
    m_ulCharColumn = 1;
    m_bLeadPending = false;
}

void TPlaceRecorder::Begin(const std::string* raw, const int* state, const std::string& encoding) {
    m_bGbk = encoding == kScriptEncodingGBK;
    m_bUtf8 = encoding == kScriptEncodingUTF8;
    m_pRaw = raw;
    m_pState = state;
    m_nLastState = *state;
    m_nSynced = 0;
    m_nDelivered = 0;
    m_nChars = 0;
    Map() = TCommandTextPlaces::Impl();
}

bool TPlaceRecorder::ContinuesChar(unsigned char b, bool& leadPending) const {
    if (m_bUtf8) return IsUtf8Continuation(b);
    if (!m_bGbk) return false;
    const bool continues = leadPending && IsGBKTrailByte(b);
    leadPending = !continues && IsGBKLeadByte(b);
    return continues;
}

TPlaceRecorder::Delivered TPlaceRecorder::Advance(unsigned char b) {
    Delivered d{{m_ulLine, m_ulNextColumn}, true, 0};
    if (b == '\n') {
        ++m_ulLine;
        m_ulNextColumn = m_ulCharColumn = 1;
        m_bLeadPending = false;
        return d;
    }
    if (ContinuesChar(b, m_bLeadPending)) return {{m_ulLine, m_ulCharColumn}, false, m_ulNextColumn};
    m_ulCharColumn = m_ulNextColumn++;
    return d;
}

void TPlaceRecorder::Keep(const Delivered& d) {
    if (!d.charStart) {
        KeepStray(d);
        return;
    }
    const size_t index = m_nChars++;
    const bool follows =
        !Map().m_anchors.empty() && d.place.line == m_lastKept.line && d.place.column == m_lastKept.column + 1;
    if (!follows) Map().m_anchors.push_back({index, d.place});
    m_lastKept = d.place;
}

void TPlaceRecorder::KeepStray(const Delivered& d) {
    auto& anchors = Map().m_anchors;
    // Part of the last kept character, or an entry already waits for the next one.
    if (!anchors.empty() && (d.place == m_lastKept || anchors.back().charIndex == m_nChars)) return;
    const TSourcePlace next{d.place.line, d.nextColumn};
    anchors.push_back({m_nChars, next});
    m_lastKept = {next.line, next.column - 1};  // so that the next character follows it
}

void TPlaceRecorder::Deliver(char c) {
    // The cutter skips carriage returns: no kept byte stands for one.
    if (c == '\r') {
        Advance('\r');
        return;
    }
    if (m_nDelivered == kRing) std::move(m_ring + 1, m_ring + kRing, m_ring), --m_nDelivered;
    m_ring[m_nDelivered++] = Advance(static_cast<unsigned char>(c));
}

void TPlaceRecorder::Run(const char* p, size_t n) {
    // The run's kept bytes were appended just before it was taken (after the Sync of the
    // window's call).
    const size_t kept = m_pRaw->size() > m_nSynced ? std::min(m_pRaw->size() - m_nSynced, n) : 0;
    m_nSynced = m_pRaw->size();
    if (m_bGbk) {
        for (size_t i = 0; i < n; ++i) {
            const Delivered d = Advance(static_cast<unsigned char>(p[i]));
            if (i < kept) Keep(d);
        }
        return;
    }
    // Line by line: within a line the characters stand side by side.
    for (size_t i = 0; i < n;) {
        const void* feed = std::memchr(p + i, '\n', n - i);
        const size_t end = feed ? static_cast<size_t>(static_cast<const char*>(feed) - p) : n;
        Line(p, i, end, kept);
        if (end == n) break;
        const Delivered d = Advance('\n');
        if (end < kept) Keep(d);
        i = end + 1;
    }
}

void TPlaceRecorder::Line(const char* p, size_t from, size_t to, size_t kept) {
    auto countChars = [&](size_t a, size_t b) {
        if (!m_bUtf8) return static_cast<unsigned long>(b - a);
        unsigned long chars = 0;
        for (size_t i = a; i < b; ++i) chars += !IsUtf8Continuation(static_cast<unsigned char>(p[i]));
        return chars;
    };
    size_t i = from;
    const size_t keptEnd = std::min(to, kept);
    // Byte by byte up to the first character kept (a damaged file may continue one before),
    // which may start an entry of the map; the others follow it.
    bool started = false;
    while (i < keptEnd && !started) {
        const Delivered d = Advance(static_cast<unsigned char>(p[i++]));
        Keep(d);
        started = d.charStart;
    }
    if (i < keptEnd) {
        const unsigned long chars = countChars(i, keptEnd);
        m_nChars += chars;
        m_lastKept.column += chars;
        if (chars > 0) m_ulCharColumn = m_lastKept.column;
        m_ulNextColumn += chars;
        i = keptEnd;
    }
    const unsigned long chars = countChars(i, to);
    if (chars > 0) m_ulCharColumn = m_ulNextColumn + chars - 1;
    m_ulNextColumn += chars;
}

void TPlaceRecorder::Sync() {
    const size_t size = m_pRaw->size();
    if (size > m_nSynced && m_nDelivered > 0) {
        const size_t appended = size - m_nSynced;
        // Each appended byte belongs to one of the last bytes delivered, in order.
        for (size_t k = 0; k < appended; ++k) {
            const size_t back = appended - k;
            Keep(m_ring[back <= m_nDelivered ? m_nDelivered - back : 0]);
        }
    }
    m_nSynced = size;
    const int state = *m_pState;
    const bool quoted = state == kReadQuoted || state == kReadEscaped;
    const bool wasQuoted = m_nLastState == kReadQuoted || m_nLastState == kReadEscaped;
    if (quoted && !wasQuoted) Map().m_stringOpened = m_lastKept;  // the quote just kept
    m_nLastState = state;
}

void TPlaceRecorder::NoteRawText(const std::string& raw) {
    m_raw.clear();
    if (IsAscii(raw)) return;  // the same in every encoding
    if (m_bGbk) m_raw = raw;   // a GBK text read otherwise has other characters
    const unsigned char* s = reinterpret_cast<const unsigned char*>(raw.data());
    size_t valid = raw.size();
    if (m_bUtf8) valid = Utf8ValidLength(s, raw.size());
    if (m_bGbk) valid = GbkValidLength(s, raw.size());
    // Well-formed, yet refused by the conversion (a code without a character): the first
    // byte beyond ASCII is the one to look at.
    if (valid == raw.size()) {
        valid = 0;
        while (valid < raw.size() && s[valid] < 0x80) ++valid;
    }
    // Characters of the raw text before that byte, by the same rules as Advance.
    size_t chars = 0;
    bool lead = false;
    for (size_t i = 0; i < valid; ++i) chars += !ContinuesChar(s[i], lead);
    m_nInvalidChar = chars;
}

TSourcePlace TPlaceRecorder::PlaceOfChar(size_t charIndex) const {
    const auto& anchors = Map().m_anchors;
    auto after = std::upper_bound(anchors.begin(), anchors.end(), charIndex,
                                  [](size_t i, const TCommandTextPlaces::Impl::Anchor& a) { return i < a.charIndex; });
    if (after == anchors.begin()) return TSourcePlace();
    TSourcePlace place = (after - 1)->place;
    place.column += static_cast<unsigned long>(charIndex - (after - 1)->charIndex);
    return place;
}

void TPlaceRecorder::Remap(const std::string& text) {
    // The cut's character of each raw byte, by the file's own rules.
    std::vector<size_t> cutChar(m_raw.size());
    size_t chars = 0;
    bool lead = false;
    for (size_t i = 0; i < m_raw.size(); ++i) {
        if (!ContinuesChar(static_cast<unsigned char>(m_raw[i]), lead)) ++chars;
        cutChar[i] = chars - 1;
    }
    // Read as ISO8859-1 each raw byte is one character; kept as raw bytes, the text's
    // characters start where UTF-8 would start them.
    const bool kept = text == m_raw;
    for (size_t i = 0; i < m_raw.size(); ++i)
        if (!kept || !IsUtf8Continuation(static_cast<unsigned char>(m_raw[i]))) Map().m_remap.push_back(cutChar[i]);
}

void TPlaceRecorder::End(const std::string& text, unsigned long line, bool inString, bool invalid) {
    if (invalid && !m_raw.empty()) Remap(text);
    m_raw.clear();
    const size_t lead = text.find_first_not_of(' ');
    TCommandTextPlaces::Impl& map = Map();
    map.m_nLeadingBlanks = lead == std::string::npos ? 0 : lead;
    map.m_first = PlaceOfChar(map.CutIndex(map.m_nLeadingBlanks));
    if (map.m_first.line == 0 && !map.m_anchors.empty()) map.m_first = map.m_anchors.front().place;
    map.m_ulEndLine = line;
    map.m_bEndedInString = inString;
    if (!inString) map.m_stringOpened = TSourcePlace();
    map.m_bInvalidBytes = invalid;
    if (invalid) map.m_firstInvalid = PlaceOfChar(m_nInvalidChar);
    m_pRaw = nullptr;
    m_pState = nullptr;
}

}  // namespace NSXQ_script
