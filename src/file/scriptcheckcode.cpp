// The file check code: its marker, digest and parse, and the verification of a sealed file.
#include "scriptutil/scriptcheckcode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <openssl/evp.h>

#include "hexdigits.h"

namespace NSXQ_script {

namespace {

// Large blocks: the digest runs at the speed of the hash, not of the stdio calls.
constexpr size_t kDigestBlock = 65536;
// Bytes after the marker that are looked at: the digits, a line end and a little more.
constexpr size_t kAfterMarkerLook = kCheckCodeDigits + 64;
// The end of a file searched by EndsWithCheckCode.
constexpr size_t kTailLook = kCheckCodeMarkerLength + kAfterMarkerLook;

struct DigestContextFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

DigestContext NewDigest() {
    DigestContext ctx(EVP_MD_CTX_new());
    if (ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) ctx.reset();
    return ctx;
}

bool FinishHex(EVP_MD_CTX* ctx, std::string& hex) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx, digest, &size) != 1) return false;
    hex.clear();
    for (unsigned int i = 0; i < size; ++i) AppendHexByte(hex, digest[i]);
    return true;
}

struct FileClose {
    void operator()(FILE* fp) const { std::fclose(fp); }
};

// Digests the next `limit` bytes of `fp` (or up to its end) into `hex`; false when a read or
// the digest fails.
bool DigestUpTo(FILE* fp, uint64_t limit, std::string& hex) {
    DigestContext ctx = NewDigest();
    if (!ctx) return false;
    std::vector<unsigned char> block(kDigestBlock);
    for (uint64_t left = limit; left > 0;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
        const size_t got = std::fread(block.data(), 1, want, fp);
        if (got > 0 && EVP_DigestUpdate(ctx.get(), block.data(), got) != 1) return false;
        if (got < want) break;
        left -= got;
    }
    return !std::ferror(fp) && FinishHex(ctx.get(), hex);
}

// The bytes of the stream, searched (and digested, when `digest`) as they pass: the last
// marker, the digest state there, the lines before it and the first zero byte.
class CheckCodeScan {
public:
    CheckCodeScan(TCheckCodeReport& report, bool digest) : m_report(report), m_bDigest(digest) {}

    bool Run(FILE* fp, std::string& error) {
        if (m_bDigest) m_ctx = NewDigest();
        if (m_bDigest && !m_ctx) {
            error = "no SHA-256 digest available";
            return false;
        }
        // A marker may span two blocks: the last marker length - 1 bytes of a block wait for
        // the next one before they are digested.
        std::vector<char> buffer(kDigestBlock + kCheckCodeMarkerLength);
        size_t held = 0;
        for (;;) {
            errno = 0;
            size_t got = std::fread(buffer.data() + held, 1, kDigestBlock, fp);
            if (got < kDigestBlock && std::ferror(fp)) {
                error = std::strerror(errno ? errno : EIO);
                return false;
            }
            const size_t have = held + got;
            const bool end = got == 0;
            FindMarkers(buffer.data(), have);
            const size_t keep = end ? 0 : std::min(have, kCheckCodeMarkerLength - 1);
            if (!Digest(buffer.data() + m_nScanned, have - keep - m_nScanned)) {
                error = "digest failed";
                return false;
            }
            std::memmove(buffer.data(), buffer.data() + have - keep, keep);
            m_ulBase += have - keep;
            m_nScanned = 0;
            m_nSearchFrom = m_nSearchFrom > have - keep ? m_nSearchFrom - (have - keep) : 0;
            held = keep;
            if (end) break;
        }
        m_ulSize = m_ulBase;
        return true;
    }

    bool HasMarker() const { return m_bHasMarker; }
    // The digest of the bytes before the last marker (read again when they were only
    // searched); false when it fails.
    bool MarkerDigest(FILE* fp, std::string& hex) {
        if (m_bDigest) return m_marked && FinishHex(m_marked.get(), hex);
        return ::fseeko(fp, 0, SEEK_SET) == 0 && DigestUpTo(fp, m_ulMarker, hex);
    }
    uint64_t MarkerOffset() const { return m_ulMarker; }
    unsigned long MarkerLine() const { return m_ulMarkerLines + 2; }
    uint64_t Size() const { return m_ulSize; }

private:
    // Digests the next `n` bytes of the buffer (from m_nScanned), stopping at each marker to
    // keep the state there.
    bool Digest(const char* p, size_t n) {
        while (n > 0) {
            size_t part = n;
            const bool atMarker =
                m_bMarkerAhead && m_ulNextMarker >= m_ulBase + m_nScanned && m_ulNextMarker < m_ulBase + m_nScanned + n;
            if (atMarker) part = static_cast<size_t>(m_ulNextMarker - (m_ulBase + m_nScanned));
            if (!Feed(p, part)) return false;
            p += part;
            n -= part;
            m_nScanned += part;
            if (atMarker) {
                if (m_bDigest && !m_marked) m_marked.reset(EVP_MD_CTX_new());
                if (m_bDigest && (!m_marked || EVP_MD_CTX_copy_ex(m_marked.get(), m_ctx.get()) != 1)) return false;
                m_bHasMarker = true;
                m_ulMarker = m_ulNextMarker;
                m_ulMarkerLines = m_ulLines;
                m_bMarkerAhead = false;
                PickNextMarker();
            }
        }
        return true;
    }

    bool Feed(const char* p, size_t n) {
        if (n == 0) return true;
        if (!m_report.zeroByte) {
            if (const void* zero = std::memchr(p, '\0', n)) NoteZero(p, static_cast<const char*>(zero) - p);
        }
        m_ulLines += static_cast<unsigned long>(std::count(p, p + n, '\n'));
        for (size_t i = n; i > 0; --i) {
            if (p[i - 1] == '\n') {
                m_ulLastFeed = m_ulBase + m_nScanned + i - 1;
                m_bFeedSeen = true;
                break;
            }
        }
        return !m_bDigest || EVP_DigestUpdate(m_ctx.get(), p, n) == 1;
    }

    void NoteZero(const char* p, ptrdiff_t at) {
        m_report.zeroByte = true;
        m_report.zeroOffset = m_ulBase + m_nScanned + static_cast<uint64_t>(at);
        unsigned long lines = m_ulLines + static_cast<unsigned long>(std::count(p, p + at, '\n'));
        uint64_t lineStart = m_bFeedSeen ? m_ulLastFeed + 1 : 0;
        for (ptrdiff_t i = at; i > 0; --i) {
            if (p[i - 1] == '\n') {
                lineStart = m_ulBase + m_nScanned + static_cast<uint64_t>(i);
                break;
            }
        }
        m_report.zeroLine = lines + 1;
        m_report.zeroColumn = static_cast<unsigned long>(m_report.zeroOffset - lineStart + 1);
    }

    // Records the markers wholly inside the first `have` bytes of the buffer.
    void FindMarkers(const char* p, size_t have) {
        while (m_nSearchFrom + kCheckCodeMarkerLength <= have) {
            const void* hit =
                ::memmem(p + m_nSearchFrom, have - m_nSearchFrom, kCheckCodeMarker, kCheckCodeMarkerLength);
            if (!hit) {
                m_nSearchFrom = have - (kCheckCodeMarkerLength - 1);
                break;
            }
            size_t at = static_cast<size_t>(static_cast<const char*>(hit) - p);
            m_pending.push_back(m_ulBase + at);
            m_nSearchFrom = at + 1;
        }
        if (!m_bMarkerAhead) PickNextMarker();
    }

    void PickNextMarker() {
        if (m_nPendingAt == m_pending.size()) return;
        m_ulNextMarker = m_pending[m_nPendingAt++];
        if (m_nPendingAt == m_pending.size()) {
            m_pending.clear();
            m_nPendingAt = 0;
        }
        m_bMarkerAhead = true;
    }

    TCheckCodeReport& m_report;
    const bool m_bDigest;
    DigestContext m_ctx, m_marked;
    bool m_bHasMarker = false;
    uint64_t m_ulBase = 0;            // file offset of the buffer's first byte
    size_t m_nScanned = 0;            // bytes of the buffer digested
    size_t m_nSearchFrom = 0;         // where the marker search goes on in the buffer
    std::vector<uint64_t> m_pending;  // markers found, not yet reached by the digest,
    size_t m_nPendingAt = 0;          // ... from this one on
    bool m_bMarkerAhead = false;
    uint64_t m_ulNextMarker = 0;
    uint64_t m_ulMarker = 0;
    unsigned long m_ulMarkerLines = 0;
    unsigned long m_ulLines = 0;  // line feeds digested
    uint64_t m_ulLastFeed = 0;
    bool m_bFeedSeen = false;
    uint64_t m_ulSize = 0;
};

// Reads up to `n` bytes at `offset` of `fp` into `bytes`; the system's error number when the
// seek or a read fails, else 0.
int ReadAt(FILE* fp, uint64_t offset, size_t n, std::string& bytes) {
    bytes.assign(n, '\0');
    errno = 0;
    if (::fseeko(fp, static_cast<off_t>(offset), SEEK_SET) != 0) {
        bytes.clear();
        return errno != 0 ? errno : EIO;
    }
    bytes.resize(std::fread(&bytes[0], 1, n, fp));
    return bytes.size() < n && std::ferror(fp) ? (errno != 0 ? errno : EIO) : 0;
}

// What follows a marker: the stored code up to the line's end, then a line feed, then more.
// `after` holds the first bytes after the marker, `total` how many there are in all. False
// when the line goes on beyond the bytes looked at.
bool ClassifyAfterMarker(const std::string& after, uint64_t total, TCheckCodeReport& report) {
    size_t feed = after.find('\n');
    report.stored = after.substr(0, feed);
    if (feed == std::string::npos) return total <= after.size();
    if (total == feed + 1) {
        report.lineFeedAfter = true;
        return true;
    }
    report.contentAfter = true;
    report.contentAfterLine = report.line + 1;
    return true;
}

}  // namespace

bool DigestStreamHex(FILE* fp, std::string& hex) { return fp && DigestUpTo(fp, UINT64_MAX, hex); }

std::string CheckCodeLine(const std::string& hex) { return kCheckCodeMarker + hex; }

bool ParseStoredCheckCode(const std::string& stored, std::string& reason) {
    for (char c : stored) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) continue;
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", u);
            reason = std::string("byte ") + code + " is no lower-case hexadecimal digit";
        } else {
            reason = std::string("'") + c + "' is no lower-case hexadecimal digit";
        }
        return false;
    }
    if (stored.size() != kCheckCodeDigits) {
        reason = std::to_string(stored.size()) + " digits, " + std::to_string(kCheckCodeDigits) + " expected";
        return false;
    }
    reason.clear();
    return true;
}

bool CheckScriptStream(FILE* fp, TCheckCodeReport& report, std::string& error) {
    report = TCheckCodeReport();
    if (!fp || std::fseek(fp, 0, SEEK_SET) != 0) {
        error = "cannot be read from its start";
        return false;
    }
    // The digest is needed only when there is a marker, which a file that does not end with a
    // check code seldom holds: such a file is only searched, and digested again up to a
    // marker found inside it.
    CheckCodeScan scan(report, EndsWithCheckCode(fp));
    if (!scan.Run(fp, error)) {
        report = TCheckCodeReport();
        return false;
    }
    if (!scan.HasMarker()) return true;  // no marker: no check code
    std::string computed;
    errno = 0;
    if (!scan.MarkerDigest(fp, computed)) {
        error = std::ferror(fp) ? std::strerror(errno ? errno : EIO) : "digest failed";
        report = TCheckCodeReport();
        return false;
    }
    report.computed = computed;
    report.line = scan.MarkerLine();
    report.contentBytes = scan.MarkerOffset();
    const uint64_t afterAt = scan.MarkerOffset() + kCheckCodeMarkerLength;
    std::string after;
    if (const int failed = ReadAt(fp, afterAt, kAfterMarkerLook, after)) {
        error = std::strerror(failed);
        report = TCheckCodeReport();
        return false;
    }
    const bool whole = ClassifyAfterMarker(after, scan.Size() - afterAt, report);
    if (!whole) {
        report.state = CheckCodeState::kMalformed;
        report.reason = "more than " + std::to_string(after.size()) + " characters";
    } else if (!ParseStoredCheckCode(report.stored, report.reason)) {
        report.state = CheckCodeState::kMalformed;
    } else {
        report.state = report.stored == report.computed ? CheckCodeState::kMatches : CheckCodeState::kMismatch;
    }
    return true;
}

bool CheckScriptFile(const std::string& path, TCheckCodeReport& report, std::string& error) {
    report = TCheckCodeReport();
    // Opened without blocking, so that a FIFO cannot hang the caller before it is refused.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file";
        ::close(fd);
        return false;
    }
    std::unique_ptr<FILE, FileClose> fp(::fdopen(fd, "rb"));
    if (!fp) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    return CheckScriptStream(fp.get(), report, error);
}

bool EndsWithCheckCode(FILE* fp, int* readError) {
    if (!fp || ::fseeko(fp, 0, SEEK_END) != 0) return false;
    const off_t size = ::ftello(fp);
    if (size < 0) return false;
    const uint64_t from = static_cast<uint64_t>(size) > kTailLook ? static_cast<uint64_t>(size) - kTailLook : 0;
    std::string tail;
    const int failed = ReadAt(fp, from, kTailLook, tail);
    std::fseek(fp, 0, SEEK_SET);
    if (failed != 0) {
        if (readError && *readError == 0) *readError = failed;
        return false;
    }
    size_t at = tail.rfind(kCheckCodeMarker);
    if (at == std::string::npos) return false;
    TCheckCodeReport report;
    const std::string after = tail.substr(at + kCheckCodeMarkerLength);
    ClassifyAfterMarker(after, after.size(), report);
    return !report.contentAfter;
}

namespace {

const struct {
    SealState state;
    const char* word;
} kSealWords[] = {
    {SealState::kNone, "none"},         {SealState::kIntact, "matches"},      {SealState::kNotCovered, "not covered"},
    {SealState::kMismatch, "mismatch"}, {SealState::kMalformed, "malformed"},
};

}  // namespace

SealState SealStateOf(const TCheckCodeReport& report) {
    switch (report.state) {
    case CheckCodeState::kNone: return SealState::kNone;
    case CheckCodeState::kMismatch: return SealState::kMismatch;
    case CheckCodeState::kMalformed: return SealState::kMalformed;
    case CheckCodeState::kMatches: break;
    }
    return report.contentAfter ? SealState::kNotCovered : SealState::kIntact;
}

const char* SealStateWord(SealState state) {
    for (const auto& w : kSealWords)
        if (w.state == state) return w.word;
    return "malformed";
}

std::string SealVerdict(const TCheckCodeReport& report) {
    std::string verdict;
    switch (report.state) {
    case CheckCodeState::kNone: return "no check code";
    case CheckCodeState::kMalformed: return "malformed check code (" + report.reason + ")";
    case CheckCodeState::kMismatch: verdict = "check code does not match the content"; break;
    case CheckCodeState::kMatches: verdict = "check code matches"; break;
    }
    if (report.contentAfter)
        verdict += "; line " + std::to_string(report.contentAfterLine) + " and on come after it and are not covered";
    else if (report.lineFeedAfter) verdict += "; a line feed follows it";
    return verdict;
}

}  // namespace NSXQ_script
