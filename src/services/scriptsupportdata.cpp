#include "scriptutil/scriptsupportdata.h"

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "safename.h"
#include "scriptutil/cmdnameconvert.h"
#include "scriptutil/convertdatastore.h"
#include "scriptutil/mmlparser.h"
#include "scriptutil/scriptdir.h"
#include "scriptutil/tfilename.h"
#include "scriptutil/tscriptfileimpl.h"
#include "scriptutil/xqscriptenummgr.h"
#include "xqplatform/hostapi.h"

namespace NSXQ_script {
namespace {

const char kDevMapFile[] = "ConvertNEType.txt";
const char kSupportNETypeFile[] = "slotconvert_cmd_desc.txt";
const char kSupportNETypeDir[] = "cbb/trans/core/conf/xml/script/xml_script";

const char kNEParaName[] = "cfg-nepara";
const char kConvertNETypeName[] = "cfg-convertnetype";

// The open-mode arguments the support files are opened with; the reader does not use them.
constexpr unsigned int kDevMapOpenType = 4;
constexpr unsigned int kSupportNETypeOpenType = 1;

// How many bytes of a network configuration script tell the ONE language.
constexpr size_t kONELanguageProbe = 1024;
const char kIdleOpticalNE[] = "Idle Optical NE";
const char kEnglishSuffix[] = "_(ISO8859-1)";

// Hands each command of `file` with a registered code to `visit` until it returns false; a
// text that does not parse or post-analyse, or has no code, is counted in `skipped`.
void ForEachCommand(TScriptFileImpl& file, unsigned long& skipped, const std::function<bool(TScriptCmd&)>& visit) {
    RWCString text;
    for (unsigned long line = file.GetNextCommandText(text); line != 0; line = file.GetNextCommandText(text)) {
        MMLCmdStruct parsed;
        unsigned long code = 0;
        if (AnalyseOneCommand(text, parsed) != 0 || !TScriptFileImpl::PostAnalyseOneCommand(parsed) ||
            !CmdNameConvert::GetCorrespondCmdID(parsed.cmdName.data(), code)) {
            ++skipped;
            continue;
        }
        TScriptCmd cmd(code, parsed.paraList, line);
        if (!visit(cmd)) return;
    }
}

void TraceSkipped(const std::string& file, unsigned long skipped) {
    if (skipped > 0) XQTRACE("%s: %lu command text(s) not readable, skipped.\n", file.c_str(), skipped);
}

}  // namespace

struct __attribute__((visibility("hidden"))) ScriptDataMgr::Impl {
    std::string m_strDir;
};

ScriptDataMgr::ScriptDataMgr(std::string dir) : m_pImpl(new Impl{std::move(dir)}) {}
ScriptDataMgr::ScriptDataMgr(const ScriptDataMgr& other) : m_pImpl(new Impl(*other.m_pImpl)) {}
ScriptDataMgr::ScriptDataMgr(ScriptDataMgr&& other) : m_pImpl(new Impl{std::move(other.m_pImpl->m_strDir)}) {
    other.m_pImpl->m_strDir.clear();
}
ScriptDataMgr& ScriptDataMgr::operator=(const ScriptDataMgr& other) {
    *m_pImpl = *other.m_pImpl;
    return *this;
}
ScriptDataMgr& ScriptDataMgr::operator=(ScriptDataMgr&& other) {
    if (this != &other) m_pImpl->m_strDir = std::exchange(other.m_pImpl->m_strDir, std::string());
    return *this;
}
ScriptDataMgr::~ScriptDataMgr() = default;

bool ScriptDataMgr::GetScriptSupportDevMapFromFiles(std::map<unsigned long, unsigned long>& devMap) {
    devMap.clear();
    // Enumerated parameter texts read below need the table; released on every way out.
    XQScriptEnumMgr::Loader enums;
    NSXQ_util::ConvertAbsolutePath(m_pImpl->m_strDir);
    std::string path = m_pImpl->m_strDir + "/" + kDevMapFile;
    TScriptFileImpl file(SCRIPT_TYPE_GENERAL, nullptr);
    if (!file.OpenForRead(kDevMapOpenType, m_pImpl->m_strDir.c_str(), kDevMapFile)) {
        XQTRACE("Can not open %s: no NE takes part in the slot conversion.\n", path.c_str());
        return false;
    }
    CmdNameConvert::AddCmdNameIDMap(kNEParaName, kCmdCodeNEPara);
    unsigned long skipped = 0;
    ForEachCommand(file, skipped, [&](TScriptCmd& cmd) {
        if (cmd.GetCmdCode() != kCmdCodeNEPara) {
            ++skipped;
            return true;
        }
        RWCString neText;
        unsigned long device = 0;
        unsigned long neId = 0;
        if (!cmd.GetPara("neid", neText, true) || !cmd.GetPara("device", device, true) ||
            !NSXQ_util::XQStr2NEID(neText.std(), neId) || (neId & 0xFFFFFFFFul) == 0) {
            ++skipped;
            return true;
        }
        devMap[neId & 0xFFFFFFFFul] = device & 0xFFFFFFFFul;
        return true;
    });
    TraceSkipped(path, skipped);
    return true;
}

bool ScriptDataMgr::GetSupportNEType(std::vector<unsigned long>& types) {
    types.clear();
    std::string dir = NSXQ_util::GetORBRootPath() + kSupportNETypeDir;
    std::string path = dir + "/" + kSupportNETypeFile;
    TScriptFileImpl file(SCRIPT_TYPE_GENERAL, nullptr);
    if (!file.OpenForRead(kSupportNETypeOpenType, dir.c_str(), kSupportNETypeFile)) {
        XQ_ASSERT(false);
        XQTRACE("Can not open %s: no NE type supports the slot conversion.\n", path.c_str());
        return false;
    }
    CmdNameConvert::AddCmdNameIDMap(kConvertNETypeName, kCmdCodeConvertNEType);
    unsigned long skipped = 0;
    bool found = false;
    ForEachCommand(file, skipped, [&](TScriptCmd& cmd) {
        found = true;
        if (cmd.GetCmdCode() != kCmdCodeConvertNEType) {
            XQTRACE("%s: the first command is not %s: no NE type supports the slot conversion.\n", path.c_str(),
                    kConvertNETypeName);
        } else {
            MMLParaStruct para;
            size_t given = cmd.GetPara("supportne", para) ? para.paraValues.size() : 0;
            if (!cmd.GetPara("supportne", types, 0, true)) {
                types.clear();
                XQTRACE("%s: \"supportne\" is missing.\n", path.c_str());
            } else if (types.size() < given) {
                // The list reader leaves out values that are no numbers.
                XQTRACE("%s: %zu value(s) of \"supportne\" are no numbers, left out.\n", path.c_str(),
                        given - types.size());
            }
        }
        return false;  // only the first recognised command counts
    });
    TraceSkipped(path, skipped);
    if (!found) XQTRACE("%s holds no %s command.\n", path.c_str(), kConvertNETypeName);
    return true;
}

XQScriptStaticDataMgr::XQScriptStaticDataMgr(std::string path, int operType) {
    XQConvertDataStorage* store = XQConvertDataStorage::Instance();
    if (!store) {
        XQTRACE("The conversion data store is not available; support data not loaded.\n");
        return;
    }
    store->Init();
    store->SetOperType(operType);

    // The enumerations stay loaded while the support files are read.
    XQScriptEnumMgr* enums = XQScriptEnumMgr::Instance();
    if (enums) enums->Init(nullptr);
    std::vector<unsigned long> types;
    ScriptDataMgr(path).GetSupportNEType(types);
    store->SetSupportNEType(types);
    if (operType == 0) {
        store->SetScriptONELanEn(false);
        store->SetScriptONELanEn(IsIdleONEEn(path.c_str()));
        XQTRACE("The Language of ONE has been changed to %d\n", store->ScriptONELanIsEn() ? 1 : 0);
    }
    // Init counted one reference whatever it returned; the last Release frees the table.
    if (enums) enums->Release();
}

bool IsIdleONEEn(const char* dir) {
    if (!dir) return false;
    std::vector<RWCString> names;
    if (GetAllFileNameInSpecialDir(SCRIPT_TYPE_NETWORK_CFG, names, dir) != 0) return false;
    std::string absDir(dir);
    NSXQ_util::ConvertAbsolutePath(absDir);
    for (const RWCString& name : names) {
        if (name.std().find(kEnglishSuffix) != std::string::npos) return true;
        std::string path;
        if (!JoinInsideDir(absDir, name.std(), path)) continue;
        FILE* fp = ORB_OS::fopen(path.c_str(), "r", "UTF-8");
        if (!fp) continue;
        char head[kONELanguageProbe];
        size_t got = std::fread(head, 1, sizeof head, fp);
        std::fclose(fp);
        return std::string(head, got).find(kIdleOpticalNE) != std::string::npos;
    }
    return false;
}

}  // namespace NSXQ_script
