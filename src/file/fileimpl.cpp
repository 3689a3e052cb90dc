// Script file objects: construction, copying, destruction, and each operation handed to the
// object's state (fileimpl_state.h).
#include "scriptutil/tscriptfileimpl.h"

#include <iterator>
#include <utility>

#include "cfgswitch.h"
#include "fileimpl_path.h"
#include "fileimpl_state.h"
#include "readscratch.h"

#include "scriptutil/scriptescape.h"
#include "scriptutil/sendgauge.h"
#include "xqplatform/hostapi.h"

namespace NSXQ_script {

ScriptFile::~ScriptFile() = default;

TScriptFileImpl::Impl::Impl(TScriptFileImpl& self, unsigned int scriptType)
    : m_uiScriptType(scriptType), m_pStore(new TCmdStore), m_ulVersion(kDefaultScriptVersion), m_self(self) {}

TScriptFileImpl::TScriptFileImpl(unsigned int scriptType, const std::vector<unsigned long>* neIds)
    : m_pImpl(new Impl(*this, scriptType)) {
    if (neIds) m_pImpl->m_neIdList = *neIds;
    m_strEncoding = ConfiguredScriptEncoding();
}

TScriptFileImpl::TScriptFileImpl(const TScriptFileImpl& other)
    : ScriptFile(other), TScriptStream(other), m_pImpl(new Impl(*this, other.m_pImpl->m_uiScriptType)) {
    m_pImpl->CopyFrom(*other.m_pImpl);
}

TScriptFileImpl& TScriptFileImpl::operator=(const TScriptFileImpl& other) {
    if (this == &other) return *this;
    m_pImpl->CloseFile();
    ScriptFile::operator=(other);
    TScriptStream::operator=(other);
    m_pImpl->CopyFrom(*other.m_pImpl);
    return *this;
}

TScriptFileImpl::~TScriptFileImpl() { m_pImpl->CloseFile(); }

void TScriptFileImpl::Impl::CopyFrom(const Impl& other) {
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

bool TScriptFileImpl::Impl::CloseFile() {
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

bool TScriptFileImpl::Impl::SetCurrNEID(unsigned long neId) {
    if (m_uiScriptType != 6 && m_uiScriptType != 8) return false;
    m_idCurNE = neId & 0xFFFFFFFFul;
    return true;
}

unsigned long TScriptFileImpl::Impl::GetCurrNEID() {
    XQ_ASSERT(0 != m_idCurNE);
    return m_idCurNE;
}

bool TScriptFileImpl::Impl::SetPreConfitState(bool state) {
    bool previous = m_bPreConfig;
    m_bPreConfig = state;
    return previous;
}

void TScriptFileImpl::Impl::SendDescription(const char* text) { SendDetail(text ? text : ""); }

// The object's operations, each the state's.
bool TScriptFileImpl::GetNextChar(char& c) { return m_pImpl->GetNextChar(c); }
std::string TScriptFileImpl::TracedSourceName() const { return m_pImpl->m_strFileName; }
bool TScriptFileImpl::ReadFailed() { return m_pImpl->ReadFailed(); }
bool TScriptFileImpl::GoToFirstCommand() { return m_pImpl->GoToFirstCommand(); }
bool TScriptFileImpl::GetOneCommand(TScriptCmd& cmd) { return m_pImpl->GetOneCommand(cmd); }
bool TScriptFileImpl::WriteCommand(TScriptCmd& cmd) { return m_pImpl->WriteCommand(cmd); }
void TScriptFileImpl::WriteAnnotationCommand(const char* text) { m_pImpl->WriteAnnotationCommand(text); }
bool TScriptFileImpl::SetCurrNEID(unsigned long neId) { return m_pImpl->SetCurrNEID(neId); }
unsigned int TScriptFileImpl::GetScriptType() const { return m_pImpl->m_uiScriptType; }
bool TScriptFileImpl::SetPreConfitState(bool state) { return m_pImpl->SetPreConfitState(state); }
unsigned long TScriptFileImpl::GetVersion() { return m_pImpl->m_ulVersion; }
bool TScriptFileImpl::GetCmdCodeOfCurrCmdAndCheck(unsigned long& cmdCode) {
    return m_pImpl->GetCmdCodeOfCurrCmdAndCheck(cmdCode);
}
bool TScriptFileImpl::GetCmdCodeOfCurrCmd(unsigned long& cmdCode) { return m_pImpl->GetCmdCodeOfCurrCmd(cmdCode); }
void TScriptFileImpl::SendDescription(const char* text) { m_pImpl->SendDescription(text); }
std::string TScriptFileImpl::GetScriptFileName() { return m_pImpl->m_strFileName; }
unsigned long TScriptFileImpl::GetCurrentLineNO() { return m_pImpl->m_ulCurLineNO; }
FILE* TScriptFileImpl::GetFileHandle() const { return m_pImpl->m_pFile; }
uint64_t TScriptFileImpl::GetReadPosition() const { return m_pImpl->GetReadPosition(); }
bool TScriptFileImpl::ResumeReadAt(uint64_t position, unsigned long line) {
    return m_pImpl->ResumeReadAt(position, line);
}
unsigned long TScriptFileImpl::GetCurrNEID() { return m_pImpl->GetCurrNEID(); }
bool TScriptFileImpl::GetPerConfigState() const { return m_pImpl->m_bPreConfig; }
std::vector<TScriptResult> TScriptFileImpl::GetCmdAnalyzedResult() const { return m_pImpl->m_cmdAnalyzedResult; }
void TScriptFileImpl::SetReadObserver(TScriptReadObserver* observer) { m_pImpl->SetReadObserver(observer); }
int TScriptFileImpl::GetReadError() const { return m_pImpl->m_iReadError; }
const MMLParseError& TScriptFileImpl::GetLastRefusal() const { return m_pImpl->m_lastRefusal; }
const RWCString& TScriptFileImpl::GetLastCommandName() const {
    static const RWCString kNone;
    return m_pImpl->m_pScratch ? m_pImpl->m_pScratch->parsed.cmdName : kNone;
}
const TScriptHeaderFacts& TScriptFileImpl::GetHeaderFacts() const { return m_pImpl->m_headerFacts; }
bool TScriptFileImpl::OpenForRead(unsigned int scriptType, const char* dir, const char* fileName) {
    return m_pImpl->OpenForRead(scriptType, dir, fileName);
}
unsigned long TScriptFileImpl::GetNEIDFromFileName(const char* fileName) {
    return m_pImpl->GetNEIDFromFileName(fileName);
}
bool TScriptFileImpl::RepeatGetOneCommand(TScriptCmd& cmd) { return m_pImpl->RepeatGetOneCommand(cmd); }
unsigned long TScriptFileImpl::GetCmdCount() { return m_pImpl->GetCmdCount(); }
unsigned int TScriptFileImpl::GetAllCommands(std::vector<TScriptResult>& results) {
    return m_pImpl->GetAllCommands(results);
}
unsigned int TScriptFileImpl::GetMatchCommands(const std::list<RWCString>& keys, std::vector<TScriptResult>& results) {
    return m_pImpl->GetMatchCommands(keys, results);
}
bool TScriptFileImpl::PushOneCommand(TScriptCmd cmd) { return m_pImpl->PushOneCommand(std::move(cmd)); }
bool TScriptFileImpl::OpenForWrite(unsigned int scriptType, const char* dir, const char* fileName, int userId,
                                   bool writeHeader) {
    return m_pImpl->OpenForWrite(scriptType, dir, fileName, userId, writeHeader);
}
bool TScriptFileImpl::SetWriteEncoding(const std::string& encoding) { return m_pImpl->SetWriteEncoding(encoding); }
void TScriptFileImpl::SetWriteVersion(unsigned long version) { m_pImpl->SetWriteVersion(version); }
bool TScriptFileImpl::OpenForWriteNoHead(const char* dir, const char* fileName, bool withHeaderMode) {
    return m_pImpl->OpenForWriteNoHead(dir, fileName, withHeaderMode);
}
bool TScriptFileImpl::OpenForWriteNoHead(const char* dir, const char* fileName) {
    return m_pImpl->OpenForWriteNoHead(dir, fileName);
}
bool TScriptFileImpl::OpenForWrite(unsigned int scriptType, const TFileReplacement& replacement, int userId,
                                   bool writeHeader) {
    return m_pImpl->OpenForWrite(scriptType, replacement, userId, writeHeader);
}
bool TScriptFileImpl::OpenForWriteNoHead(const TFileReplacement& replacement) {
    return m_pImpl->OpenForWriteNoHead(replacement);
}
bool TScriptFileImpl::FinishWrite() { return m_pImpl->FinishWrite(); }
bool TScriptFileImpl::OpenForAppend(const char* dir, const char* srcName, const char* dstName) {
    return m_pImpl->OpenForAppend(dir, srcName, dstName);
}
void TScriptFileImpl::ConvertMMLParaStruct(const MMLParaStruct& para, RWCString& name, std::vector<RWCString>& values) {
    m_pImpl->ConvertMMLParaStruct(para, name, values);
}
bool TScriptFileImpl::WriteScriptExporterInfo(unsigned int scriptType, const char* user) {
    return m_pImpl->WriteScriptExporterInfo(scriptType, user);
}
bool TScriptFileImpl::WriteHeader(const TScriptHeaderFacts& facts, int userId) {
    return m_pImpl->WriteHeader(facts, userId);
}
bool TScriptFileImpl::GetEncodingFallback(std::string& text) const { return m_pImpl->GetEncodingFallback(text); }
const std::string& TScriptFileImpl::GetWriteFailure() const { return m_pImpl->m_strWriteFailure; }
bool TScriptFileImpl::AddSHA256CheckCode() { return m_pImpl->AddSHA256CheckCode(); }

}  // namespace NSXQ_script
