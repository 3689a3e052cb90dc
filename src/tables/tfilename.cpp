#include "singleton.h"
#include "scriptutil/tfilename.h"

#include <ace/Guard_T.h>
#include <ace/Recursive_Thread_Mutex.h>
#include <ace/Static_Object_Lock.h>

#include <cctype>
#include <atomic>
#include <cstdio>
#include <map>
#include <new>
#include <vector>

#include "safename.h"
#include "cfgswitch.h"
#include "xqplatform/hostapi.h"

namespace {

using namespace NSXQ_script;

std::atomic<TFileName*> g_pFileName{nullptr};
// The style callers set and every name made follows: one setting of the process.
std::atomic<ScriptFileNameSytle> g_eFileNameStyle{SCRIPT_FILENAME_STYLE_CURRENT};

// How a type's name is built from the object's parts.
enum class NameKind { NeSpecific, NetworkWide, General, None };

struct TypeName {
    unsigned int type;
    const char* current;  // style 2
    const char* old;      // style 1
    NameKind kind;
};

const TypeName kTypeNames[] = {
    {SCRIPT_TYPE_NE_DATA, "NEData_%s_%s.txt", "NEData_0x%X_%s.txt", NameKind::NeSpecific},
    {SCRIPT_TYPE_NE_PORT, "NEPort_%s_%s.txt", "NEPort_0x%X_%s.txt", NameKind::NeSpecific},
    {SCRIPT_TYPE_NETWORK_CFG, "NWCfg_%s.txt", "NetCfg_%s.txt", NameKind::NetworkWide},
    {SCRIPT_TYPE_NE_LIST, "NWNeList_%s.txt", "NeList_%s.txt", NameKind::NetworkWide},
    {SCRIPT_TYPE_NM_INFO, "NMInfo_%s.txt", "NMInfo_%s.txt", NameKind::NetworkWide},
    {SCRIPT_TYPE_SERVICE_DATA, "NWSvcData_%s.txt", "NWSvcData_%s.txt", NameKind::NetworkWide},
    // One placeholder, filled with the NE ID in the style's text form.
    {SCRIPT_TYPE_ERROR_LIST, "Err_%s.txt", "Err_%s.txt", NameKind::NeSpecific},
    {SCRIPT_TYPE_GENERAL, "", "", NameKind::General},
    {SCRIPT_TYPE_MDS_CFG, "NWMDCfg.txt", "NWMDCfg.txt", NameKind::NetworkWide},
    {SCRIPT_TYPE_TEMPLATE, "NWTemplate_%s.txt", "NWTemplate_%s.txt", NameKind::NetworkWide},
};

const TypeName* FindTypeName(unsigned int type) {
    for (const TypeName& t : kTypeNames)
        if (t.type == type) return &t;
    return nullptr;
}

// What the part before the first "_" of an analysed name says.
enum class PrefixKind { NeSpecific, NetworkWide, ErrorList };

struct NamePrefix {
    const char* prefix;  // lower case; compared ignoring case
    unsigned int type;
    ScriptFileNameSytle style;
    PrefixKind kind;
};

const NamePrefix kPrefixes[] = {
    {"nedata", SCRIPT_TYPE_NE_DATA, SCRIPT_FILENAME_STYLE_CURRENT, PrefixKind::NeSpecific},
    {"neport", SCRIPT_TYPE_NE_PORT, SCRIPT_FILENAME_STYLE_CURRENT, PrefixKind::NeSpecific},
    {"nwcfg", SCRIPT_TYPE_NETWORK_CFG, SCRIPT_FILENAME_STYLE_CURRENT, PrefixKind::NetworkWide},
    {"netcfg", SCRIPT_TYPE_NETWORK_CFG, SCRIPT_FILENAME_STYLE_OLD, PrefixKind::NetworkWide},
    {"nwnelist", SCRIPT_TYPE_NE_LIST, SCRIPT_FILENAME_STYLE_CURRENT, PrefixKind::NetworkWide},
    {"nelist", SCRIPT_TYPE_NE_LIST, SCRIPT_FILENAME_STYLE_OLD, PrefixKind::NetworkWide},
    {"nminfo", SCRIPT_TYPE_NM_INFO, SCRIPT_FILENAME_STYLE_CURRENT, PrefixKind::NetworkWide},
    // Older servers named these scripts "NWSvcCmd_"; both forms are service data.
    {"nwsvccmd", SCRIPT_TYPE_SERVICE_DATA, SCRIPT_FILENAME_STYLE_CURRENT, PrefixKind::NetworkWide},
    {"nwsvcdata", SCRIPT_TYPE_SERVICE_DATA, SCRIPT_FILENAME_STYLE_CURRENT, PrefixKind::NetworkWide},
    {"nwtemplate", SCRIPT_TYPE_TEMPLATE, SCRIPT_FILENAME_STYLE_CURRENT, PrefixKind::NetworkWide},
    {"usercfgparam", SCRIPT_TYPE_USER_CFG_PARAM, SCRIPT_FILENAME_STYLE_CURRENT, PrefixKind::NetworkWide},
    {"err", SCRIPT_TYPE_ERROR_LIST, SCRIPT_FILENAME_STYLE_CURRENT, PrefixKind::ErrorList},
};

// The one fixed name; compared ignoring case.
const char kMdsCfgName[] = "nwmdcfg.txt";

// Longest NE or NM name part, so that a built name stays within one directory entry.
constexpr size_t kMaxNamePart = 200;

struct EncodingSuffix {
    int value;
    const char* suffix;
};

const EncodingSuffix kEncodingSuffixes[] = {{0, "_(GBK)"}, {1, "_(UTF-8)"}, {2, "_(ISO8859-1)"}};

std::string Lower(const std::string& text) {
    std::string r = text;
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// The text without its last four characters (the extension); empty when it is shorter.
std::string WithoutExtension(const std::string& text) {
    return text.size() > 4 ? text.substr(0, text.size() - 4) : std::string();
}

// Fills the placeholders ("0x%X" and "%s") of a name pattern in order with `values`.
std::string FillPattern(const std::string& pattern, const std::vector<std::string>& values) {
    std::string r;
    size_t next = 0;
    for (size_t i = 0; i < pattern.size();) {
        size_t len = 0;
        if (pattern.compare(i, 4, "0x%X") == 0) len = 4;
        else if (pattern.compare(i, 2, "%s") == 0) len = 2;
        if (len == 0) {
            r += pattern[i++];
            continue;
        }
        if (next < values.size()) r += values[next++];
        i += len;
    }
    return r;
}

// The NE ID as the style writes it: the host's text form, or "0x" and upper-case hexadecimal.
std::string NEIdText(unsigned long neId, ScriptFileNameSytle style) {
    if (style == SCRIPT_FILENAME_STYLE_OLD) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%lX", neId & 0xFFFFFFFFul);
        return buf;
    }
    return NSXQ_util::XQNEID2Str(neId);
}

// Reads an NE ID written in either style. The old style's "0x" form is read here, as the
// host's parser knows only its own text form.
bool ParseNEIdText(const std::string& text, unsigned long& neId, ScriptFileNameSytle& style) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::string hex = text.substr(2);
        if (hex.size() > 8) return false;
        unsigned long v = 0;
        for (char c : hex) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
            v = v * 16 + static_cast<unsigned long>(std::isdigit(static_cast<unsigned char>(c))
                                                        ? c - '0'
                                                        : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
        }
        neId = v;
        style = SCRIPT_FILENAME_STYLE_OLD;
        return true;
    }
    unsigned long v = 0;
    if (!NSXQ_util::XQStr2NEID(text, v)) return false;
    neId = v;
    style = SCRIPT_FILENAME_STYLE_CURRENT;
    return true;
}

}  // namespace

struct __attribute__((visibility("hidden"))) TFileName::Impl {
    std::string ModifyToSupportName(unsigned int type, const char* name) const;
    bool GenerateFileName();
    bool AnalyseFileName();

    unsigned long m_ulNEId = 0;
    std::string m_strNEName;
    std::string m_strNMName;
    unsigned int m_uiScriptType = 0;
    std::string m_strFileName;
    std::map<unsigned int, GetExportFileNameFunc> m_exportFuncMap;
};

TFileName::TFileName() : m_pImpl(new Impl) {}
TFileName::TFileName(const TFileName& other) : m_pImpl(new Impl(*other.m_pImpl)) {}
TFileName& TFileName::operator=(const TFileName& other) {
    *m_pImpl = *other.m_pImpl;
    return *this;
}
TFileName::~TFileName() = default;

std::string TFileName::GetFileName() const { return m_pImpl->m_strFileName; }
std::string TFileName::GetNEName() const { return m_pImpl->m_strNEName; }
std::string TFileName::GetNMName() const { return m_pImpl->m_strNMName; }
unsigned long TFileName::GetNEId() const { return m_pImpl->m_ulNEId; }
unsigned int TFileName::GetScriptType() const { return m_pImpl->m_uiScriptType; }

TFileName* TFileName::Instance() {
    return NSXQ_script::CreateSingleton(g_pFileName, []() -> TFileName* {
        try {
            return new TFileName();
        } catch (const std::bad_alloc&) {
            return nullptr;  // the object or its parts: null, as the interface says
        }
    });
}

void TFileName::destroy() {
    NSXQ_script::DeleteSingleton(g_pFileName, [](TFileName* object) { delete object; });
}

void TFileName::ResetScriptFileNameStyle() { g_eFileNameStyle = SCRIPT_FILENAME_STYLE_CURRENT; }

ScriptFileNameSytle TFileName::GetScriptFileNameStyle() { return g_eFileNameStyle; }

std::string TFileName::GetTypeName(unsigned int type) {
    const TypeName* t = FindTypeName(type);
    if (!t || t->kind == NameKind::General) {
        if (!t) XQ_ASSERT(false);
        return std::string();
    }
    return g_eFileNameStyle == SCRIPT_FILENAME_STYLE_OLD ? t->old : t->current;
}

std::string TFileName::Impl::ModifyToSupportName(unsigned int type, const char* name) const {
    std::string r = name ? name : "";
    const std::string dropped = type == SCRIPT_TYPE_NM_INFO ? "Local NM" : "";

    int value = 0;
    bool read = ReadCfgSwitch(value, "forcewithoutnename", "scriptname");
    if (read) XQTRACE("Get cfg from cfgfile succed scriptname = %d", value);
    else XQTRACE("Get scriptname cfg failed");
    if (read && value == 1) {
        r = dropped;
    } else {
        // A name that neither code set can carry would not survive as a file name there.
        std::string converted;
        if (OrbGlobalUtils::OrbCodeSetConvert("UTF-8", "GBK", r, converted) != 0 &&
            OrbGlobalUtils::OrbCodeSetConvert("UTF-8", "ISO-8859-1", r, converted) != 0)
            r = dropped;
    }
    r = MakeSafeNamePart(r, kMaxNamePart);

    read = ReadCfgSwitch(value, "curscriptencoding", "encoding");
    if (!read) {
        XQTRACE("Get encoding cfg  failed!");
        return r;
    }
    XQTRACE("Get cfg from cfgfile succed encoding = %d", value);
    for (const EncodingSuffix& e : kEncodingSuffixes)
        if (e.value == value) r += e.suffix;
    return r;
}

bool TFileName::SetFileName(unsigned int scType, unsigned long neId, const char* neName) {
    XQ_ASSERT(1 == scType || 2 == scType);
    Impl& n = *m_pImpl;
    n.m_uiScriptType = scType;
    n.m_strNEName = n.ModifyToSupportName(scType, neName);
    n.m_ulNEId = neId;
    return n.GenerateFileName();
}

bool TFileName::SetFileName(unsigned int type, const char* nmName) {
    Impl& n = *m_pImpl;
    n.m_uiScriptType = type;
    n.m_strNMName = n.ModifyToSupportName(type, nmName);
    return n.GenerateFileName();
}

bool TFileName::SetFileName(const char* fileName) {
    Impl& n = *m_pImpl;
    if (!fileName || !IsSafeFileName(fileName)) {
        XQTRACE("Refuse script file name %.64s", fileName ? fileName : "(null)");
        n.m_strFileName.clear();
        n.m_uiScriptType = SCRIPT_TYPE_GENERAL;
        n.m_ulNEId = 0;
        return false;
    }
    n.m_strFileName = fileName;
    return n.AnalyseFileName();
}

bool TFileName::Impl::GenerateFileName() {
    const std::string pattern = GetTypeName(m_uiScriptType);
    const TypeName* t = FindTypeName(m_uiScriptType);
    if (!t || pattern.empty()) return false;  // no name to build: the old one stays
    if (t->kind == NameKind::NetworkWide) {
        m_strFileName = FillPattern(pattern, {m_strNMName});
        return true;
    }
    m_strFileName = FillPattern(pattern, {NEIdText(m_ulNEId, g_eFileNameStyle), m_strNEName});
    return true;
}

bool TFileName::Impl::AnalyseFileName() {
    const std::string& s = m_strFileName;
    const size_t p1 = s.find('_');
    const size_t p2 = p1 == std::string::npos ? std::string::npos : s.find('_', p1 + 1);
    m_uiScriptType = SCRIPT_TYPE_GENERAL;
    m_ulNEId = 0;
    ScriptFileNameSytle style = SCRIPT_FILENAME_STYLE_CURRENT;

    if (p1 == std::string::npos) {
        if (s.size() > 3 && Lower(s.substr(0, 3)) == "err") m_uiScriptType = SCRIPT_TYPE_ERROR_LIST;
        else if (Lower(s) == kMdsCfgName) m_uiScriptType = SCRIPT_TYPE_MDS_CFG;
        g_eFileNameStyle = style;
        return true;
    }

    const std::string prefix = Lower(s.substr(0, p1));
    for (const NamePrefix& p : kPrefixes) {
        if (prefix != p.prefix) continue;
        m_uiScriptType = p.type;
        if (p.kind == PrefixKind::NetworkWide) {
            m_strNMName = WithoutExtension(s.substr(p1 + 1));
            g_eFileNameStyle = p.style;
            return true;
        }
        if (p.kind == PrefixKind::ErrorList) {
            unsigned long neId = 0;
            if (ParseNEIdText(WithoutExtension(s.substr(p1 + 1)), neId, style)) m_ulNEId = neId;
            g_eFileNameStyle = style;
            return true;
        }
        break;  // NE-specific: the NE ID and name follow
    }

    if (p2 == std::string::npos) {
        m_uiScriptType = SCRIPT_TYPE_GENERAL;
    } else {
        unsigned long neId = 0;
        if (ParseNEIdText(s.substr(p1 + 1, p2 - p1 - 1), neId, style)) {
            m_ulNEId = neId;
            m_strNEName = WithoutExtension(s.substr(p2 + 1));
        }
    }
    g_eFileNameStyle = style;
    return true;
}

void TFileName::registerGetExportFileNameFunc(unsigned int type, GetExportFileNameFunc func) {
    if (!func) {
        XQTRACE(">> Error:Regeister a NULL transact function!!\nScriptType=%u", type);
        return;
    }
    m_pImpl->m_exportFuncMap[type] = func;
}

TFileName::GetExportFileNameFunc TFileName::getGetExportFileNameFunc(unsigned int type) const {
    auto it = m_pImpl->m_exportFuncMap.find(type);
    if (it == m_pImpl->m_exportFuncMap.end()) {
        XQTRACE(">> Error:get transact function fail!! ScriptType = %u", type);
        return nullptr;
    }
    return it->second;
}

namespace {

struct TypeTitle {
    unsigned int type;
    const char* title;
};

const TypeTitle kTypeTitles[] = {
    {1, "NE Configuration Data Script"},
    {2, "NE Port Name Script"},
    {3, "Network Config Script"},
    {4, "NE List Script"},
    {5, "Local NM Information"},
    {6, "Transmit Service Data Script"},
    {7, "Error List file"},
    {10, "MDS Config Script"},
    {15, "Template File"},
    {40, "Usercfgparam Information"},
};

}  // namespace

const char* NSXQ_script::ScriptTypeTitle(unsigned int scriptType) {
    for (const auto& entry : kTypeTitles)
        if (entry.type == scriptType) return entry.title;
    return nullptr;
}
