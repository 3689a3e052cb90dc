// Script file objects: construction, copying, destruction and the small accessors.
#include "scriptutil/tscriptfileimpl.h"

#include <iterator>

#include "cfgswitch.h"
#include "fileimpl_path.h"
#include "cmdstore.h"
#include "placerecorder.h"
#include "readbuffer.h"
#include "readscratch.h"

#include "scriptutil/scriptescape.h"
#include "scriptutil/sendgauge.h"
#include "xqplatform/hostapi.h"

namespace NSXQ_script {

ScriptFile::~ScriptFile() = default;

TScriptStream::~TScriptStream() = default;

TScriptFileImpl::TScriptFileImpl(unsigned int scriptType, const std::vector<unsigned long>* neIds)
    : m_uiScriptType(scriptType), m_pStore(new TCmdStore), m_ulVersion(kDefaultScriptVersion) {
    if (neIds) m_neIdList = *neIds;
    m_strEncoding = ConfiguredScriptEncoding();
}

TScriptFileImpl::TScriptFileImpl(const TScriptFileImpl& other)
    : ScriptFile(other),
      TScriptStream(other),
      m_uiScriptType(other.m_uiScriptType),
      m_pStore(new TCmdStore),
      m_ulVersion(other.m_ulVersion) {
    CopyFrom(other);
}

TScriptFileImpl& TScriptFileImpl::operator=(const TScriptFileImpl& other) {
    if (this == &other) return *this;
    CloseFile();
    ScriptFile::operator=(other);
    TScriptStream::operator=(other);
    CopyFrom(other);
    return *this;
}

TScriptFileImpl::~TScriptFileImpl() { CloseFile(); }

void TScriptFileImpl::CopyFrom(const TScriptFileImpl& other) {
    m_uiScriptType = other.m_uiScriptType;
    // The same position, in this object's own commands.
    *m_pStore = *other.m_pStore;
    m_nCurCmd = other.m_nCurCmd;
    m_aheadCmd = other.m_aheadCmd;
    m_bHasAhead = other.m_bHasAhead;
    // The file stays with the original alone: two owners would close it twice.
    m_pFile = nullptr;
    m_pAppFile = nullptr;
    ResetReadBuffer(0);
    m_strFileName = other.m_strFileName;
    m_strDir = other.m_strDir;
    m_nOpenMode = other.m_nOpenMode;
    m_ulVersion = other.m_ulVersion;
    m_idCurNE = other.m_idCurNE;
    m_bPreConfig = other.m_bPreConfig;
    m_ulCurLineNO = other.m_ulCurLineNO;
    m_bSlotFlag11 = other.m_bSlotFlag11;
    m_bHasSlotFlag = other.m_bHasSlotFlag;
    m_bSlotConvert = other.m_bSlotConvert;
    m_bCurCmdChecked = other.m_bCurCmdChecked;
    m_bVersionChosen = other.m_bVersionChosen;
    m_neIdList = other.m_neIdList;
    m_bAllInMemory = other.m_bAllInMemory;
    m_cmdAnalyzedResult = other.m_cmdAnalyzedResult;
    m_limits = other.m_limits;
    m_ulMemoryBudget = other.m_ulMemoryBudget;
    m_ulMemoryHeld = other.m_ulMemoryHeld;
    m_headerFacts = other.m_headerFacts;
    // Observers are never copied: a copy (or an object assigned to) tells nobody.
    m_pObserver = nullptr;
    m_pPlaceRecorder.reset();
}

bool TScriptFileImpl::CloseFile() {
    // A stream that failed at any time lost bytes, even when its closing then succeeds.
    bool failed = m_pFile && m_nOpenMode == kOpenWriting && std::ferror(m_pFile);
    if (m_pAppFile) {
        failed = m_pAppFile->Close() != 0 || failed;
        delete m_pAppFile;
        m_pAppFile = nullptr;
        m_pFile = nullptr;
    }
    if (m_pFile) {
        failed = std::fclose(m_pFile) != 0 || failed;
        m_pFile = nullptr;
    }
    ResetReadBuffer(0);
    // The last buffered bytes of a written file only reach it here.
    if (failed && m_nOpenMode == kOpenWriting) {
        XQTRACE("Close Script File fails!filename:%s, lasterr:%d\n", m_strFileName.c_str(), ScriptLastError());
        XQScriptErrMgr::Instance()->m_errorCode = static_cast<int32_t>(kScriptWriteErrorCode);
    }
    return !failed;
}

bool TScriptFileImpl::SetCurrNEID(unsigned long neId) {
    if (m_uiScriptType != 6 && m_uiScriptType != 8) return false;
    m_idCurNE = neId & 0xFFFFFFFFul;
    return true;
}

unsigned long TScriptFileImpl::GetCurrNEID() {
    XQ_ASSERT(0 != m_idCurNE);
    return m_idCurNE;
}

bool TScriptFileImpl::SetPreConfitState(bool state) {
    bool previous = m_bPreConfig;
    m_bPreConfig = state;
    return previous;
}

void TScriptFileImpl::SendDescription(const char* text) { SendDetail(text ? text : ""); }

}  // namespace NSXQ_script
