// What the command-line tool takes from a file: the check-code report, the header facts and
// the source places of every command text, with the place of each refusal. The report must
// describe the bytes as they are, the header facts must agree with it, and every place must
// stand in file order, inside its line, on the character it names.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "scriptutil/mmlparser.h"
#include "scriptutil/scriptcheckcode.h"
#include "scriptutil/scriptplaces.h"
#include "scriptutil/tscriptfileimpl.h"

namespace {

using NSXQ_script::CheckCodeState;
using NSXQ_script::TSourcePlace;

void Require(bool ok) {
    if (!ok) __builtin_trap();
}

// The input split at its line feeds; a line's bytes exclude its line feed.
class FileLines {
public:
    FileLines(const uint8_t* data, size_t size) : m_data(data), m_size(size) {
        m_starts.push_back(0);
        for (size_t i = 0; i < size; ++i) {
            if (data[i] == '\n') m_starts.push_back(i + 1);
        }
    }
    unsigned long Count() const { return static_cast<unsigned long>(m_starts.size()); }
    size_t Start(unsigned long line) const { return m_starts[line - 1]; }
    size_t Length(unsigned long line) const {
        const size_t end = line < Count() ? m_starts[line] - 1 : m_size;
        return end - Start(line);
    }
    // Line feeds in the first `bytes` bytes.
    unsigned long FeedsBefore(size_t bytes) const {
        return static_cast<unsigned long>(std::lower_bound(m_starts.begin() + 1, m_starts.end(), bytes + 1) -
                                          (m_starts.begin() + 1));
    }
    // The byte that starts character `column` of `line`, as the reader counts them: a UTF-8
    // sequence is one column, a continuation byte never starts one; npos past the line's end.
    size_t ByteOfColumn(unsigned long line, unsigned long column, bool utf8) const {
        const size_t from = Start(line), end = from + Length(line);
        unsigned long seen = 0;
        for (size_t i = from; i < end; ++i) {
            if (utf8 && (m_data[i] & 0xC0) == 0x80) continue;
            if (++seen == column) return i;
        }
        return std::string::npos;
    }
    uint8_t At(size_t byte) const { return m_data[byte]; }

private:
    const uint8_t* m_data;
    size_t m_size;
    std::vector<size_t> m_starts;
};

class PlaceChecker : public NSXQ_script::TScriptReadObserver {
public:
    explicit PlaceChecker(const FileLines& lines) : m_lines(lines) {}
    // Columns as the file's encoding counts them: each byte (ISO8859-1) or each UTF-8
    // sequence; GBK characters are not compared.
    void SetEncoding(const std::string& encoding) {
        m_bUtf8 = encoding == NSXQ_script::kScriptEncodingUTF8;
        m_bCompare = m_bUtf8 || encoding == NSXQ_script::kScriptEncodingISO88591;
    }
    void OnCommandText(const RWCString& text, const NSXQ_script::TCommandTextPlaces& places,
                       NSXQ_script::CommandTextOutcome outcome) override {
        const std::string& t = text.std();
        const bool compare = m_bCompare && !places.InvalidBytes();
        for (size_t i = 0; i <= t.size(); ++i) {
            if (i < t.size() && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) continue;
            const TSourcePlace at = places.Locate(t, i);
            Check(at, i < t.size());
            if (compare && i < t.size()) CheckCharacter(at, static_cast<unsigned char>(t[i]));
        }
        if (!t.empty()) Require(places.First() == places.Locate(t, 0));
        if (places.EndedInString()) Require(places.StringOpened().line <= places.EndLine());
        Require(places.EndLine() <= m_lines.Count());
        if (places.InvalidBytes()) Inside(places.FirstInvalid());
        if (outcome == NSXQ_script::CommandTextOutcome::kRefused) {
            NSXQ_script::MMLCmdStruct cmd;
            NSXQ_script::MMLParseError why;
            if (NSXQ_script::AnalyseOneCommandEx(text, cmd, why) != 0) Inside(places.Locate(t, why.offset));
        }
    }

private:
    // On a line of the file: a character at most on its line feed (one column past its last
    // byte), a place after a text at most just after that.
    void Inside(const TSourcePlace& at, bool character = false) const {
        Require(at.line >= 1 && at.line <= m_lines.Count());
        Require(at.column >= 1 && at.column <= m_lines.Length(at.line) + (character ? 1 : 2));
    }
    void Check(const TSourcePlace& at, bool inText) {
        Inside(at, inText);
        if (!inText) return;  // just after a text may stand before a later blank
        Require(at.line > m_last.line || (at.line == m_last.line && at.column >= m_last.column));
        m_last = at;
    }
    // An ASCII character of the text is the file's character at its place, but for case: the
    // reader lowers what stands outside strings. A blank may stand for a comment or a line end.
    void CheckCharacter(const TSourcePlace& at, unsigned char c) const {
        if (c >= 0x80 || std::isspace(c)) return;
        const size_t byte = m_lines.ByteOfColumn(at.line, at.column, m_bUtf8);
        Require(byte != std::string::npos);
        Require(std::tolower(m_lines.At(byte)) == std::tolower(c));
    }

    const FileLines& m_lines;
    bool m_bUtf8 = false;
    bool m_bCompare = false;
    TSourcePlace m_last;
};

const uint8_t* LastMarker(const uint8_t* data, size_t size) {
    const uint8_t* last = nullptr;
    for (size_t from = 0; from < size;) {
        const void* found =
            memmem(data + from, size - from, NSXQ_script::kCheckCodeMarker, NSXQ_script::kCheckCodeMarkerLength);
        if (!found) break;
        last = static_cast<const uint8_t*>(found);
        from = static_cast<size_t>(last - data) + 1;
    }
    return last;
}

// The report tells the bytes as they are: the last marker, the line of the code, what follows
// it, the first zero byte.
void CheckReport(const NSXQ_script::TCheckCodeReport& report, const uint8_t* data, size_t size,
                 const FileLines& lines) {
    const uint8_t* marker = LastMarker(data, size);
    Require((report.state == CheckCodeState::kNone) == (marker == nullptr));
    if (marker) {
        const size_t content = static_cast<size_t>(marker - data);
        Require(report.contentBytes == content);
        Require(report.line == lines.FeedsBefore(content) + 2);
        const size_t afterAt = content + NSXQ_script::kCheckCodeMarkerLength;
        const uint8_t* feed = static_cast<const uint8_t*>(std::memchr(data + afterAt, '\n', size - afterAt));
        const size_t lineEnd = feed ? static_cast<size_t>(feed - data) : size;
        const bool feedLast = feed && lineEnd + 1 == size, more = feed && lineEnd + 1 < size;
        // A malformed code may be too long a line to be followed to its end.
        const bool followed = report.state != CheckCodeState::kMalformed;
        Require(report.lineFeedAfter == feedLast || (!followed && !report.lineFeedAfter));
        Require(report.contentAfter == more || (!followed && !report.contentAfter));
        if (report.contentAfter) Require(report.contentAfterLine == report.line + 1);
        if (report.state == CheckCodeState::kMatches || report.state == CheckCodeState::kMismatch) {
            Require(report.stored.size() == NSXQ_script::kCheckCodeDigits);
            Require(std::memcmp(data + afterAt, report.stored.data(), report.stored.size()) == 0);
            Require((report.state == CheckCodeState::kMatches) == (report.stored == report.computed));
        }
        if (report.state == CheckCodeState::kMalformed) Require(!report.reason.empty());
    }
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    Require(report.zeroByte == (zero != nullptr));
    if (zero) {
        const size_t offset = static_cast<size_t>(zero - data);
        Require(report.zeroOffset == offset);
        Require(report.zeroLine == lines.FeedsBefore(offset) + 1);
        Require(report.zeroColumn == offset - lines.Start(report.zeroLine) + 1);
    }
}

// The header facts agree with the report: a file closed by its check code has one with
// nothing after it; with the code near the end (where the probe looks), the converse too.
void CheckFacts(const NSXQ_script::TScriptHeaderFacts& facts, const NSXQ_script::TCheckCodeReport& report,
                size_t size) {
    Require(facts.encoding == NSXQ_script::kScriptEncodingUTF8 || facts.encoding == NSXQ_script::kScriptEncodingGBK ||
            facts.encoding == NSXQ_script::kScriptEncodingISO88591);
    const bool sealed = report.state != CheckCodeState::kNone && !report.contentAfter;
    if (facts.closedByCheckCode) Require(sealed);
    const size_t tail = NSXQ_script::kCheckCodeMarkerLength + NSXQ_script::kCheckCodeDigits + 64;
    if (sealed && report.contentBytes + tail >= size) Require(facts.closedByCheckCode);
    for (const std::string* line : {&facts.title, &facts.managementLine, &facts.declaredVersion}) {
        Require(line->size() <= size && line->find('\n') == std::string::npos);
    }
    if (!facts.hasSlotFlag) Require(!facts.slotFlag11);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& root = xqfuzz::Root();
    const char* name = "tool_input_fuzz.txt";
    if (!xqfuzz::WriteRootFile(name, data, size)) return 0;
    const std::string path = root + name;
    const FileLines lines(data, size);
    NSXQ_script::TCheckCodeReport report;
    std::string error;
    Require(NSXQ_script::CheckScriptFile(path, report, error));
    CheckReport(report, data, size, lines);

    NSXQ_script::TScriptFileImpl file;
    PlaceChecker checker(lines);
    file.SetReadObserver(&checker);
    if (!file.OpenForRead(8, root.c_str(), name)) return 0;
    const NSXQ_script::TScriptHeaderFacts& facts = file.GetHeaderFacts();
    CheckFacts(facts, report, size);
    checker.SetEncoding(facts.encoding);
    file.GoToFirstCommand();
    NSXQ_script::TScriptCmd cmd;
    while (file.GetOneCommand(cmd)) {}
    return 0;
}
