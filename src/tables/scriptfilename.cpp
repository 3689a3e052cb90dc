/*
 * Builds script file names and takes them apart again. A built name joins a prefix, an optional
 * network element ID or IP address and a name with underscores, and ends in the encoding and
 * ".txt". The generators set the fields and the raw text, then all go through FinishName, which
 * makes the text fit for a file system and adds the ending. AnalyseFileName goes the other way,
 * filling the prefix and the ID or address from the text between the first two underscores.
 * ScriptFileName only forwards to Impl, while GetPhyIDFromScriptFileName reads an ID without an
 * object.
 */
#include "scriptutil/scriptfilename.h"

#include <cctype>
#include <cstring>
#include <string>

#include "safename.h"
#include "xqplatform/hostapi.h"

namespace NSXQ_script {
namespace {

// Characters that file systems or shells of the servers' platforms do not take in a name.
const char kSpecialChars[] = "/\\:*?\"<>|'!$;&";

const char kDefaultEncoding[] = "UTF-8";
// An encoding name is a short word; anything longer is cut.
constexpr size_t kMaxEncodingLength = 32;
// A path handed to the analysis; beyond it the text is no path of ours.
constexpr size_t kMaxPathLength = 4096;

// Building a std::string from a null pointer is undefined, so null becomes an empty text here.
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

void ReplaceSpecial(std::string& text) {
    for (char& c : text)
        if (c != '\0' && std::strchr(kSpecialChars, c)) c = '_';
}

// Reads 1 to `maxDigits` decimal digits at `pos` up to `stop` (npos: the end) as a number no
// larger than `maxValue`; `pos` moves past them.
bool ReadDecimal(const std::string& text, size_t& pos, size_t maxDigits, unsigned long maxValue, unsigned long& value) {
    size_t start = pos;
    value = 0;
    // The digit limit keeps `value` small enough not to overflow before the range check. Surplus
    // digits stay unread at `pos`, where the callers' check for a separator or the end refuses
    // them: with a limit of 5, "123456" stops before the 6.
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) && pos - start < maxDigits)
        value = value * 10 + static_cast<unsigned long>(text[pos++] - '0');
    // `value` may hold a number even when the answer is false, as for 70000 against a maximum of
    // 65535.
    return pos > start && value <= maxValue;
}

// "<upper>-<lower>", each half 0..65535.
bool ReadHalves(const std::string& mid, unsigned long& neId) {
    size_t pos = 0;
    unsigned long upper = 0, lower = 0;
    // `neId` is left unchanged on each failure, here and below.
    if (!ReadDecimal(mid, pos, 5, 0xFFFF, upper) || pos >= mid.size() || mid[pos] != '-') return false;
    ++pos;
    if (!ReadDecimal(mid, pos, 5, 0xFFFF, lower) || pos != mid.size()) return false;
    // "3-5" gives 3 * 65536 + 5 = 196613.
    neId = (upper << 16) | lower;
    return true;
}

// "0x" and 1 to 8 hexadecimal digits.
bool ReadHex(const std::string& mid, unsigned long& neId) {
    // The bounds are the two characters of "0x" plus 1 to 8 digits, which fit in 32 bits. The
    // comparison is exact, so "0X1F" is refused, though the digits may be in either case.
    if (mid.size() < 3 || mid.size() > 10 || mid.compare(0, 2, "0x") != 0) return false;
    unsigned long v = 0;
    for (size_t i = 2; i < mid.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(mid[i]);
        if (!std::isxdigit(c)) return false;
        // "0x30005" gives 196613, the same ID as "3-5" in the other notation.
        v = v * 16 + static_cast<unsigned long>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    neId = v & 0xFFFFFFFFul;
    return true;
}

// Four numbers 0..255 joined by dots.
bool IsIPv4(const std::string& mid) {
    size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        unsigned long v = 0;
        if (part > 0) {
            if (pos >= mid.size() || mid[pos] != '.') return false;
            ++pos;
        }
        if (!ReadDecimal(mid, pos, 3, 255, v)) return false;
    }
    // Text after the fourth number makes it no address: "1.2.3.4.5" stops at the last dot and
    // fails.
    return pos == mid.size();
}

}  // namespace

struct __attribute__((visibility("hidden"))) ScriptFileName::Impl {
    void GenerateFileName(const char* prefix, const char* name, const char* encoding);
    void GenerateNEFileName(const char* prefix, unsigned long phyNEID, const char* name, const char* encoding);
    void GenerateNEFileName(const char* prefix, const char* ipAddr, const char* name, const char* encoding);
    bool AnalyseFileName(const char* fileName);

    // Finishes a built name: special characters replaced, bounded, encoding suffix appended.
    void FinishName(const char* encoding);
    void AddEncodingType(const char* encoding);
    bool GetPureFileName(std::string& out) const;
    void ReplaceSpecialChar();
    void Clear();

    std::string m_strFileName;
    unsigned long m_ulPhyNEID = 0;
    std::string m_strIPAddr;
    std::string m_strPrefix;
    std::string m_strEncoding;
};

ScriptFileName::ScriptFileName() : m_pImpl(new Impl) {}
// Each object owns its Impl, so a copy gets a new one with the same fields.
ScriptFileName::ScriptFileName(const ScriptFileName& other) : m_pImpl(new Impl(*other.m_pImpl)) {}
ScriptFileName& ScriptFileName::operator=(const ScriptFileName& other) {
    *m_pImpl = *other.m_pImpl;
    return *this;
}
ScriptFileName::~ScriptFileName() = default;

const std::string& ScriptFileName::GetFileName() const { return m_pImpl->m_strFileName; }
const std::string& ScriptFileName::GetIPAddr() const { return m_pImpl->m_strIPAddr; }
const std::string& ScriptFileName::GetPrefix() const { return m_pImpl->m_strPrefix; }
const std::string& ScriptFileName::GetEncoding() const { return m_pImpl->m_strEncoding; }
unsigned long ScriptFileName::GetPhyNEID() const { return m_pImpl->m_ulPhyNEID; }

void ScriptFileName::GenerateFileName(const char* prefix, const char* name, const char* encoding) {
    m_pImpl->GenerateFileName(prefix, name, encoding);
}
void ScriptFileName::GenerateNEFileName(const char* prefix, unsigned long phyNEID, const char* name,
                                        const char* encoding) {
    m_pImpl->GenerateNEFileName(prefix, phyNEID, name, encoding);
}
void ScriptFileName::GenerateNEFileName(const char* prefix, const char* ipAddr, const char* name,
                                        const char* encoding) {
    m_pImpl->GenerateNEFileName(prefix, ipAddr, name, encoding);
}
bool ScriptFileName::AnalyseFileName(const char* fileName) { return m_pImpl->AnalyseFileName(fileName); }

// The encoding is not cleared: only the generators set it, so after AnalyseFileName GetEncoding
// still answers with the one of the last built name.
void ScriptFileName::Impl::Clear() {
    m_strFileName.clear();
    m_ulPhyNEID = 0;
    m_strIPAddr.clear();
    m_strPrefix.clear();
}

void ScriptFileName::Impl::GenerateFileName(const char* prefix, const char* name, const char* encoding) {
    m_ulPhyNEID = 0;
    m_strIPAddr.clear();
    m_strPrefix = Text(prefix);
    m_strFileName = m_strPrefix;
    // A null name also leaves out its underscore: prefix "A" and name "B" give "A_B", a null name
    // gives just "A".
    if (name) m_strFileName += std::string("_") + name;
    FinishName(encoding);
}

void ScriptFileName::Impl::GenerateNEFileName(const char* prefix, unsigned long phyNEID, const char* name,
                                              const char* encoding) {
    // unsigned long may have 64 bits; the cut to 32 keeps the upper half within the 0..65535 that
    // ReadHalves accepts.
    m_ulPhyNEID = phyNEID & 0xFFFFFFFFul;
    m_strIPAddr.clear();
    m_strPrefix = Text(prefix);
    // 196613 is written as "3-5". The underscore after it is added even for a null name, because
    // AnalyseFileName finds the ID only between two underscores.
    m_strFileName = m_strPrefix + "_" + std::to_string(m_ulPhyNEID >> 16) + "-" + std::to_string(m_ulPhyNEID & 0xFFFF) +
                    "_" + Text(name);
    FinishName(encoding);
}

void ScriptFileName::Impl::GenerateNEFileName(const char* prefix, const char* ipAddr, const char* name,
                                              const char* encoding) {
    m_ulPhyNEID = 0;
    m_strIPAddr.clear();
    m_strPrefix = Text(prefix);
    m_strFileName = m_strPrefix + "_";
    if (ipAddr) {
        // The address is kept as given, while its copy in the file name still goes through the
        // replacement: "fe80::1" appears there as "fe80__1". A null address leaves out both the
        // part and its underscore.
        m_strIPAddr = ipAddr;
        m_strFileName += m_strIPAddr + "_";
    }
    m_strFileName += Text(name);
    FinishName(encoding);
}

// The order counts. The encoding is cut first because its length decides how much room the name
// has, and the ending is added last so that shortening the name cannot damage it.
void ScriptFileName::Impl::FinishName(const char* encoding) {
    ReplaceSpecialChar();
    m_strEncoding = encoding ? encoding : kDefaultEncoding;
    ReplaceSpecial(m_strEncoding);
    m_strEncoding = MakeSafeNamePart(m_strEncoding, kMaxEncodingLength);
    // Room for "_(", the encoding and ").txt" within one directory entry.
    size_t suffix = m_strEncoding.size() + 7;
    m_strFileName = MakeSafeNamePart(m_strFileName, kMaxFileNameLength - suffix);
    AddEncodingType(m_strEncoding.c_str());
}

void ScriptFileName::Impl::ReplaceSpecialChar() { ReplaceSpecial(m_strFileName); }

void ScriptFileName::Impl::AddEncodingType(const char* encoding) {
    m_strEncoding = encoding ? encoding : kDefaultEncoding;
    m_strFileName += "_(" + m_strEncoding + ").txt";
}

bool ScriptFileName::Impl::GetPureFileName(std::string& out) const {
    // Both kinds of slash separate here. A path that ends in one has no file name, and the result
    // is false.
    size_t sep = m_strFileName.find_last_of("/\\");
    out = sep == std::string::npos ? m_strFileName : m_strFileName.substr(sep + 1);
    return !out.empty();
}

// True means that a prefix was found, not that an ID or address was: those stay 0 and empty when
// the middle part is neither. A null name changes nothing, while one that is too long or refused
// by IsSafeFileName clears the old results.
bool ScriptFileName::Impl::AnalyseFileName(const char* fileName) {
    if (!fileName) return false;
    if (std::strlen(fileName) > kMaxPathLength) {
        Clear();
        return false;
    }
    // The full path is stored, so GetFileName returns it with its directories, although only the
    // last part is analysed.
    m_strFileName = fileName;
    std::string pure;
    if (!GetPureFileName(pure) || !IsSafeFileName(pure)) {
        Clear();
        return false;
    }
    size_t p1 = pure.find('_');
    if (p1 == std::string::npos) return false;
    m_strPrefix = pure.substr(0, p1);
    m_ulPhyNEID = 0;
    m_strIPAddr.clear();
    size_t p2 = pure.find('_', p1 + 1);
    // With one underscore, or two side by side, there is no middle part and the prefix is the
    // whole result. This also ensures that `mid` has a first character to look at below.
    if (p2 == std::string::npos || p2 == p1 + 1) return true;
    // For "A_3-5_B_(UTF-8).txt", p1 is 1 and p2 is 5, so `mid` is "3-5" and the ID becomes 196613.
    std::string mid = pure.substr(p1 + 1, p2 - p1 - 1);
    unsigned long neId = 0;
    if (mid[0] == '0') {
        // A leading zero is hexadecimal, or an NE ID whose upper half is 0 ("0-5"); never an
        // IP address.
        if (ReadHex(mid, neId) || ReadHalves(mid, neId)) m_ulPhyNEID = neId;
    } else if (ReadHalves(mid, neId)) {
        m_ulPhyNEID = neId;
    } else if (IsIPv4(mid)) {
        m_strIPAddr = mid;
    }
    return true;
}

// Zero stands for each failure: a null name, fewer than two underscores, or a middle part that
// XQStr2NEID refuses. A caller cannot tell these from an ID that is itself 0.
unsigned long GetPhyIDFromScriptFileName(const char* fileName) {
    if (!fileName) return 0;
    std::string name(fileName);
    size_t slash = name.rfind('/');
    // Only '/' separates directories here, unlike in GetPureFileName. Cutting them off keeps
    // underscores in directory names from being counted.
    if (slash != std::string::npos) name.erase(0, slash + 1);
    size_t first = name.find('_');
    if (first == std::string::npos) return 0;
    size_t second = name.find('_', first + 1);
    if (second == std::string::npos) return 0;
    unsigned long neId = 0;
    if (!NSXQ_util::XQStr2NEID(name.substr(first + 1, second - first - 1), neId)) return 0;
    return neId & 0xFFFFFFFFul;
}

}  // namespace NSXQ_script
