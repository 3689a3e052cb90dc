// The script file header: writers, the probe of encoding and slot flag, the version scan.
#include "fileimpl_header.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <unistd.h>

#include "cfgswitch.h"
#include "fileimpl_state.h"
#include "fileimpl_path.h"
#include "scriptcutter.h"
#include "scriptutil/convertdatastore.h"
#include "scriptutil/scriptescape.h"
#include "scriptutil/tscriptfileimpl.h"
#include "xqplatform/hostapi.h"

namespace NSXQ_script {

namespace {

// Encoding lines a probe may hold; the first found decides.
struct EncodingMarker {
    const char* marker;
    const char* encoding;
};

// Table order decides, not the position in the probe: a probe holding both a GBK and a UTF-8 line
// counts as UTF-8.
const EncodingMarker kEncodingMarkers[] = {
    {"// encoding=\"UTF-8\"", kScriptEncodingUTF8},
    {"// encoding=\"ISO8859-1\"", kScriptEncodingISO88591},
    {"// encoding=\"GBK\"", kScriptEncodingGBK},
};

const char kSlotFlagMarker[] = "// SlotFlagVer=";
const char kSlotFlag11Marker[] = "// SlotFlagVer=1.1";

// Version lines a probe may hold; the first found decides. The version text starts `offset`
// bytes after the start of the marker; a text that does not parse gives `fallback`.
struct VersionMarker {
    const char* marker;
    // For the LUMEN form of the EMS line the marker is 22 characters long and the version text
    // starts at 27; the other two markers have an offset equal to their length.
    size_t offset;
    size_t length;
    bool (*parse)(const std::string&, unsigned long&);
    unsigned long fallback;
};

const VersionMarker kVersionMarkers[] = {
    {"// LUMEN NM version = LUMEN", 27, 15, ParseFullVersionText, kDefaultScriptVersion},
    // This form carries five more characters between the marker and the version text.
    {"// EMS version = LUMEN", 27, 15, ParseFullVersionText, kDefaultScriptVersion},
    {"// EMS version = NOVAX", 22, 12, ParseShortVersionText, 0x03010101},
};

// The lines that name the management system's version, in the order the version scan takes
// them.
const char* const kManagementLineMarkers[] = {"// LUMEN NM version = ", "// EMS version = "};
const char kDeclaredVersionMarker[] = "//{{script_version=";
const char kDeclaredVersionEnd[] = "}}";
const char kEncodingLineMarker[] = "// encoding=";
const char kCreationLineMark[] = " Created by ";
// The title is the first "// " line among the header's first lines that is no other header line.
constexpr int kTitleSearchLines = 8;

// The whole line of `probe` that starts at `at`, without its line end.
std::string LineAt(const std::string& probe, size_t at) {
    // Without a line end the rest of the probe is returned, so a line that the probe's end cuts
    // comes back cut.
    size_t end = probe.find_first_of("\r\n", at);
    return probe.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool IsOtherHeaderLine(const std::string& line) {
    if (StartsWith(line, kSlotFlagMarker) || StartsWith(line, kDeclaredVersionMarker) ||
        StartsWith(line, kEncodingLineMarker) || line.find(kCreationLineMark) != std::string::npos)
        return true;
    for (const char* marker : kManagementLineMarkers)
        if (StartsWith(line, marker)) return true;
    return false;
}

// `count` hexadecimal digits of `text` at `pos`; false for any other character.
bool HexField(const std::string& text, size_t pos, size_t count, uint32_t& value) {
    // The caller checks the length of `text` first; the positions are not tested here. "0A3" gives
    // 0, then 10, then 10 * 16 + 3 = 163.
    value = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        char c = text[i];
        uint32_t digit;
        if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
        else return false;
        value = value * 16 + digit;
    }
    return true;
}

// The four parts packed most significant first, kept to 32 bits.
unsigned long PackVersion(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // (3, 1, 1, 1) gives 0x03010101. The parts are added, not masked, so one above 255 carries
    // into the part to its left.
    return static_cast<unsigned long>(static_cast<uint32_t>(((a * 256u + b) * 256u + c) * 256u + d));
}

const char kManagementLinePrefix[] = "// EMS version = ";

}  // namespace

std::string InstallationManagementLine(bool unknownWithoutFile) {
    std::string cfgFile;
    // The member header and WriteNMVersion pass false and so leave the line out here; the
    // factory's header passes true and keeps an "unknown" line.
    if (!NSXQ_util::GetOrbCfgFile(cfgFile))
        return unknownWithoutFile ? std::string(kManagementLinePrefix) + "unknown" : "";
    char version[80] = {};
    unsigned long len = sizeof version;
    const bool found = OrbGetRegString("VER", version, len, cfgFile.c_str()) != 0;
    return kManagementLinePrefix + std::string(found ? version : "unknown");
}

// A host name holding a line end must not add header lines, nor one holding the board-info
// marker end the file's commands before the first.
std::string HeaderUserName(int userId) {
    std::string name;
    OrbCommonDBUtility::OrbGetUserName(userId, name);
    size_t end = name.find_first_of("\r\n");
    if (end != std::string::npos) name.resize(end);
    // Searched after the cut at the line end, so a marker further back, which is gone already, is
    // not traced.
    end = name.find(kBoardInfoMarker);
    if (end != std::string::npos) {
        XQTRACE("Script header: user name cut before the board-info marker \"%s\".", kBoardInfoMarker);
        name.resize(end);
    }
    return name;
}

// Lays out the filled fields in a fixed order and leaves out the line of each empty one. A caller
// that fills only the title fields therefore gets empty slotLine and managementLine, which
// WriteScriptExporterInfo relies on when it writes `rest` alone.
THeaderText HeaderText(const THeaderLines& lines) {
    THeaderText text;
    if (lines.slotFlag) text.slotLine = std::string("// SlotFlagVer=") + lines.slotFlag + " \n";
    if (!lines.management.empty()) text.managementLine = lines.management + "\n";
    if (!lines.version.empty()) text.rest = "//{{script_version=" + lines.version + "}}\n";
    if (lines.blankBeforeTitle) text.rest += "\n";
    if (lines.titled)
        text.rest += "// " + lines.title + "\n// " + LocalTimeText() + lines.createdBy + lines.user + "\n";
    // GetScriptPara finds this line by the exact text in kEncodingMarkers; a change of quotes or
    // spaces must be made in both places, or files written here are read back with the default
    // encoding.
    if (!lines.encoding.empty()) text.rest += "// encoding=\"" + lines.encoding + "\"\n";
    text.rest.append(static_cast<size_t>(lines.emptyLinesAfter), '\n');
    return text;
}

namespace {

// The script version new headers name: the configured one, else `fallback`.
std::string ConfiguredVersionText(unsigned long fallback) {
    int configured = 0;
    // The switch is read as an int; going through uint32_t keeps a version with its top bit set
    // from being sign-extended in a wider unsigned long.
    if (ReadCfgSwitch(configured, "currentscriptversion", "scriptversion"))
        fallback = static_cast<uint32_t>(configured);
    return FormatScriptVersion(fallback);
}

// True means the text may be written, false that it is refused. Callers test this before their
// first write, so a refusal leaves the file as it was.
bool RefuseMarkerIn(const char* what, const std::string& text) {
    if (text.find(kBoardInfoMarker) == std::string::npos) return true;
    XQTRACE("Script header refused: the %s \"%s\" holds the board-info marker, which would end the commands.", what,
            text.c_str());
    return false;
}

}  // namespace

std::string FormatScriptVersion(unsigned long version) {
    std::string text;
    NSXQ_util::XQFormat(text, "%d.%d.%d.%d", static_cast<int>((version >> 24) & 0xFF),
                        static_cast<int>((version >> 16) & 0xFF), static_cast<int>((version >> 8) & 0xFF),
                        static_cast<int>(version & 0xFF));
    return text;
}

std::string ScriptVersionText(unsigned long version) { return FormatScriptVersion(version & 0xFFFFFFFFul); }

bool ParseScriptVersionText(const std::string& text, unsigned long& version) {
    unsigned long v = 0;
    size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && (pos >= text.size() || text[pos++] != '.')) return false;
        const size_t start = pos;
        unsigned long n = 0;
        // The limit of three digits keeps `n` from overflowing. A fourth digit stays unread and
        // then fails the test for the dot or, in the last part, the test for the end of the text.
        while (pos < text.size() && pos - start < 3 && text[pos] >= '0' && text[pos] <= '9')
            n = n * 10 + static_cast<unsigned long>(text[pos++] - '0');
        if (pos == start || n > 255) return false;
        v = (v << 8) | n;
    }
    if (pos != text.size()) return false;
    version = v;
    return true;
}

std::string LocalTimeText() {
    int64_t now = 0;
    NSXQ_util::GetSysTime(now);
    struct tm local {};
    NSXQ_util::XQUTC2LOCAL(now, local);
    char text[64] = {};
    // After a result of 0 the contents of the buffer are unspecified, so it is made an empty
    // string.
    if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) text[0] = '\0';
    return text;
}

std::string ReadHeadProbe(FILE* fp, int* readError) {
    char buffer[kHeadProbeSize + 1] = {};
    if (!fp || std::fseek(fp, 0, SEEK_SET) != 0) return std::string();
    // Cleared so that an error left by an earlier call is not taken for this read's.
    errno = 0;
    size_t got = std::fread(buffer, 1, kHeadProbeSize, fp);
    // A short read alone is normal, as the file may be smaller than the probe; only the stream's
    // error flag makes it a failure. An error number already held is kept, so the first failure is
    // the one reported.
    if (got < kHeadProbeSize && std::ferror(fp) && readError && *readError == 0) *readError = errno != 0 ? errno : EIO;
    return std::string(buffer, ::strnlen(buffer, got));
}

bool ParseFullVersionText(const std::string& text, unsigned long& version) {
    // The length test comes first because HexField does not check its positions. "V3xxR001C01B001"
    // gives 3, 1, 1, 1 and so 0x03010101; the two characters after the first digit are not looked
    // at.
    if (text.size() != 15 || text.find('V') != 0) return false;
    uint32_t v = 0, r = 0, c = 0, b = 0;
    if (!HexField(text, 1, 1, v)) return false;
    if (text.find('R', 4) != 4 || !HexField(text, 5, 3, r)) return false;
    if (text.find('C', 8) != 8 || !HexField(text, 9, 2, c)) return false;
    if (text.find('B', 11) != 11 || !HexField(text, 12, 3, b)) return false;
    version = PackVersion(v, r, c, b);
    return true;
}

bool ParseShortVersionText(const std::string& text, unsigned long& version) {
    if (text.size() != 12 || text.find('V') != 0) return false;
    uint32_t v = 0, r = 0, c = 0;
    if (!HexField(text, 1, 1, v)) return false;
    v += 2;
    // This search starts at the front, so an 'R' among the two free characters refuses the text
    // here, while the full form accepts it. "V1xxR001C01x" gives 1 + 2 = 3, 1, 1, 0, that is
    // 0x03010100.
    if (text.find('R') != 4 || !HexField(text, 5, 3, r)) return false;
    if (text.find('C', 8) != 8 || !HexField(text, 9, 2, c)) return false;
    version = PackVersion(v, r, c, 0);
    return true;
}

void ScanVersionInProbe(const std::string& probe, unsigned long& version) {
    for (const auto& marker : kVersionMarkers) {
        size_t pos = probe.find(marker.marker);
        if (pos == std::string::npos) continue;
        std::string text;
        // The marker can stand so near the probe's end that the offset points past it, where
        // substr would throw. The text then stays empty, does not parse and gives the fallback.
        if (pos + marker.offset <= probe.size()) text = probe.substr(pos + marker.offset, marker.length);
        unsigned long parsed = 0;
        version = marker.parse(text, parsed) ? parsed : marker.fallback;
        // The first marker found ends the scan even when its text did not parse; later table
        // entries are not tried.
        return;
    }
}

void ReadHeaderLines(const std::string& probe, TScriptHeaderFacts& facts) {
    facts.encodingDeclared = false;
    for (const auto& marker : kEncodingMarkers)
        facts.encodingDeclared = facts.encodingDeclared || probe.find(marker.marker) != std::string::npos;
    // Cleared first, so that facts used for an earlier probe leave nothing behind when this one
    // lacks the line.
    facts.managementLine.clear();
    facts.managementVersion.clear();
    for (const char* marker : kManagementLineMarkers) {
        size_t at = probe.find(marker);
        if (at == std::string::npos) continue;
        facts.managementLine = LineAt(probe, at);
        facts.managementVersion = facts.managementLine.substr(std::strlen(marker));
        break;
    }
    facts.declaredVersion.clear();
    size_t at = probe.find(kDeclaredVersionMarker);
    if (at != std::string::npos) {
        std::string line = LineAt(probe, at).substr(sizeof kDeclaredVersionMarker - 1);
        size_t end = line.find(kDeclaredVersionEnd);
        // Without the closing braces on the same line the version stays empty, and WriteHeader
        // then falls back to facts.version.
        if (end != std::string::npos) facts.declaredVersion = line.substr(0, end);
    }
    facts.title.clear();
    size_t begin = 0;
    // Only whole lines: the probe may end inside one.
    for (int n = 0; n < kTitleSearchLines; ++n) {
        // Each line counts towards the limit, blank and other header lines too, so a title on the
        // ninth line is not found.
        size_t feed = probe.find('\n', begin);
        if (feed == std::string::npos) break;
        std::string line = probe.substr(begin, feed - begin);
        begin = feed + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The space in the prefix matters: "//{{script_version=" lines and blank lines fail this
        // test already.
        if (!StartsWith(line, "// ") || IsOtherHeaderLine(line)) continue;
        facts.title = line.substr(3);
        break;
    }
}

void WriteNMVersion(FILE* fp) {
    XQ_ASSERT(fp != 0);
    if (!fp) return;
    THeaderLines lines;
    lines.management = InstallationManagementLine(false);
    const std::string line = HeaderText(lines).managementLine;
    if (!line.empty()) std::fputs(line.c_str(), fp);
}

void ScriptHeadWriter::Build() {
    // Unlike the member header, this one always names slot version 1.1, whatever the configuration
    // says, and an absent title still gets its "// " line.
    THeaderLines lines;
    lines.slotFlag = "1.1";
    lines.management = InstallationManagementLine(true);
    lines.version = ConfiguredVersionText(kDefaultScriptVersion);
    lines.titled = true;
    lines.title = m_pTitle ? m_pTitle : "";
    lines.user = HeaderUserName(m_iUserId);
    lines.encoding = m_pEncoding ? m_pEncoding : kScriptEncodingUTF8;
    lines.emptyLinesAfter = 2;
    m_strText = HeaderText(lines).Whole();
}

bool ScriptHeadWriter::Write() {
    if (!m_pFile) return false;
    // Refused before Build, so Text() stays as it was and nothing reaches the stream.
    if (m_pTitle && !RefuseMarkerIn("title", m_pTitle)) return false;
    Build();
    // Success means that the stream took all bytes; they may still be in its buffer, as nothing is
    // flushed here.
    return std::fwrite(m_strText.data(), 1, m_strText.size(), m_pFile) == m_strText.size();
}

bool TScriptFileImpl::Impl::SetWriteEncoding(const std::string& encoding) {
    // Any other name is refused and the present encoding stays.
    if (encoding != kScriptEncodingUTF8 && encoding != kScriptEncodingGBK && encoding != kScriptEncodingISO88591)
        return false;
    m_self.m_strEncoding = encoding;
    return true;
}

void TScriptFileImpl::Impl::SetWriteVersion(unsigned long version) {
    m_ulVersion = version & 0xFFFFFFFFul;
    // From here on both header writers use this version, ahead of the configured one and of the
    // one in a read header.
    m_bVersionChosen = true;
}

void TScriptFileImpl::Impl::SetSlotFlagsFromCfg() {
    int slotVersion = 0;
    // Any value but 0 selects 1.1, and so does a missing setting; only a configured 0 gives 1.0.
    if (ReadCfgSwitch(slotVersion, "curslotversion", "slotversion")) {
        XQTRACE("Get cfg from cfgfile succed slotversion = %d", slotVersion);
        m_bSlotFlag11 = slotVersion != 0;
    } else {
        XQTRACE("Get slotversion cfg  failed!");
        m_bSlotFlag11 = true;
    }
    m_bHasSlotFlag = true;
}

bool TScriptFileImpl::Impl::WriteMemberHeader(unsigned int scriptType, int userId) {
    THeaderLines lines;
    lines.slotFlag = m_bSlotFlag11 ? "1.1" : "1.0";
    lines.management = InstallationManagementLine(false);
    // A version set through SetWriteVersion wins; otherwise the configured one is taken, and
    // m_ulVersion serves when none is configured.
    lines.version = m_bVersionChosen ? FormatScriptVersion(m_ulVersion) : ConfiguredVersionText(m_ulVersion);
    const THeaderText text = HeaderText(lines);
    bool ok = WriteString(text.slotLine.c_str());
    std::fputs(text.managementLine.c_str(), m_pFile);  // as it stands, no conversion
    // The write stands left of `&&` so that it runs even after the slot line failed; the same
    // holds for the exporter lines below. A failure is reported but does not stop the later lines.
    ok = WriteString(text.rest.c_str()) && ok;
    return WriteScriptExporterInfo(scriptType, HeaderUserName(userId).c_str()) && ok;
}

bool TScriptFileImpl::Impl::WriteScriptExporterInfo(unsigned int scriptType, const char* user) {
    const char* title = ScriptTypeTitle(scriptType);
    // An unknown type writes nothing at all, since the title line has no text without it.
    if (!title) {
        XQTRACE("Input Unknown ScriptType in TScriptFileImpl::WriteScriptExporterInfo, eScriptType is %u\n",
                scriptType);
        XQ_ASSERT(false);
        return false;
    }
    // WriteMemberHeader passes a name that HeaderUserName has already cut before the marker; a
    // name from elsewhere that holds it is refused, not cut.
    if (user && !RefuseMarkerIn("user", user)) return false;
    THeaderLines lines;
    lines.titled = true;
    lines.title = title;
    lines.user = user ? user : "";
    lines.encoding = m_self.m_strEncoding;
    lines.emptyLinesAfter = 1;
    return WriteString(HeaderText(lines).rest.c_str());
}

bool TScriptFileImpl::Impl::WriteHeader(const TScriptHeaderFacts& facts, int userId) {
    if (!m_pFile || m_nOpenMode != kOpenWriting) return false;
    if (!RefuseMarkerIn("title", facts.title)) return false;
    unsigned long declared = 0;
    THeaderLines lines;
    m_bHasSlotFlag = true;
    // Only a source header that has the slot-flag line and does not say 1.1 gives 1.0; a source
    // without the line gives 1.1. The members are set too, so that the object's state agrees with
    // the line written.
    m_bSlotFlag11 = !(facts.hasSlotFlag && !facts.slotFlag11);
    lines.slotFlag = m_bSlotFlag11 ? "1.1" : "1.0";
    lines.management = facts.managementLine.empty() ? InstallationManagementLine(false) : facts.managementLine;
    lines.version = m_bVersionChosen                                          ? FormatScriptVersion(m_ulVersion)
                    : ParseScriptVersionText(facts.declaredVersion, declared) ? facts.declaredVersion
                                                                              : FormatScriptVersion(facts.version);
    lines.titled = true;
    lines.title = facts.title;
    lines.user = HeaderUserName(userId);
    lines.encoding = m_self.m_strEncoding;
    lines.emptyLinesAfter = 1;
    const THeaderText text = HeaderText(lines);
    // Here the first failed piece stops the rest, and the management line goes through WriteString
    // as well, unlike in WriteMemberHeader.
    const bool ok = WriteString(text.slotLine.c_str()) && WriteString(text.managementLine.c_str()) &&
                    WriteString(text.rest.c_str());
    if (!ok) {
        XQTRACE("Script header write failed!filename:%s, lasterr:%d\n", m_strFileName.c_str(), ScriptLastError());
        XQScriptErrMgr::Instance()->m_errorCode = static_cast<int32_t>(kScriptWriteErrorCode);
    }
    return ok;
}

unsigned long TScriptFileImpl::Impl::VersionAsRead() {
    unsigned long version = kDefaultScriptVersion;
    // The flush brings buffered header lines into the file, where pread can see them; pread works
    // on the descriptor and not on the stream's buffer.
    if (!m_pFile || std::fflush(m_pFile) != 0) return version;
    char buffer[kHeadProbeSize] = {};
    // pread leaves the file position alone, so writing can go on where it was. If the descriptor
    // cannot be read, `got` is negative and the default version is returned.
    const ssize_t got = ::pread(fileno(m_pFile), buffer, sizeof buffer, 0);
    if (got > 0) ScanVersionInProbe(std::string(buffer, ::strnlen(buffer, static_cast<size_t>(got))), version);
    return version & 0xFFFFFFFFul;
}

void TScriptFileImpl::Impl::GetScriptPara(FILE* fp, bool& slotFlag11, bool& hasSlotFlag) {
    if (!fp) return;
    std::string probe = ReadHeadProbe(fp, &m_iReadError);
    const char* encoding = nullptr;
    for (const auto& marker : kEncodingMarkers) {
        if (probe.find(marker.marker) != std::string::npos) {
            encoding = marker.encoding;
            break;
        }
    }
    // With no encoding line the language setting decides: ISO8859-1 when the store reports
    // English, GBK otherwise and also when there is no store.
    if (!encoding) {
        XQConvertDataStorage* store = XQConvertDataStorage::Instance();
        encoding = store && store->ScriptONELanIsEn() ? kScriptEncodingISO88591 : kScriptEncodingGBK;
    }
    m_self.m_strEncoding = encoding;
    // The flags are only ever set to true here; the caller must start them at false for a file
    // without these lines to leave them so.
    if (probe.find(kSlotFlagMarker) != std::string::npos) {
        hasSlotFlag = true;
        if (probe.find(kSlotFlag11Marker) != std::string::npos) slotFlag11 = true;
    }
}

void TScriptFileImpl::Impl::ScanScriptVersion(FILE* fp) {
    if (!fp) return;
    ScanVersionInProbe(ReadHeadProbe(fp, &m_iReadError), m_ulVersion);
    m_ulVersion &= 0xFFFFFFFFul;
    // Goes back to the start, because the probe has moved the stream; without a version marker
    // m_ulVersion keeps the value it had.
    std::fseek(fp, 0, SEEK_SET);
}

void TScriptFileImpl::Impl::PublishScriptVersion() {
    // Passes on the members as they stand, so the probe and the version scan have to run before.
    // The version goes out as decimal text, 0x03010101 as "50397441"; without a task context or a
    // store that part is skipped.
    if (NSXQ_util::XQTaskContext* context = NSXQ_util::GetTaskContext())
        context->SetTaskFlag("Script_Version", std::to_string(m_ulVersion & 0xFFFFFFFFul));
    if (XQConvertDataStorage* store = XQConvertDataStorage::Instance())
        store->PrepareScriptOper(m_bSlotFlag11, m_bHasSlotFlag);
}

}  // namespace NSXQ_script
