// The library's internal view of a script file object: the private steps and state that the
// unit tests, benchmarks and fuzz targets drive directly, so that the header, the copy rules
// and the reading limits can be checked apart from the open operations. Not installed; not
// part of the interface.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "cmdstore.h"
#include "fileimpl_state.h"
#include "streamcut.h"
#include "scriptutil/tscriptfileimpl.h"
#include "xqplatform/orbos.h"

namespace NSXQ_script {

class TScriptFileImplAccess {
public:
    explicit TScriptFileImplAccess(TScriptFileImpl& file) : m_file(file), m_state(*file.m_pImpl) {}

    // Opens `path` through a host file object owned by the script file (`mode` is one of
    // COrbAppFile's mode codes) and marks the object open for writing when `forWrite`.
    bool Attach(const std::string& path, int mode, bool forWrite) {
        auto* app = new NSXQ_util::COrbAppFile(path.c_str(), mode, 0, NSXQ_util::CProcID(3022, 0));
        m_state.m_pAppFile = app;
        if (app->GetResult() != 0) return false;
        m_state.m_pFile = app->GetFile();
        m_state.m_nOpenMode = OpenMode(forWrite);
        return true;
    }
    // Hands a stream to the object, which then owns it directly.
    void AttachStream(FILE* fp, bool forWrite) {
        m_state.m_pFile = fp;
        m_state.m_nOpenMode = OpenMode(forWrite);
    }

    bool WriteString(const char* text) { return m_state.WriteString(text); }
    void SetSlotFlagsFromCfg() { m_state.SetSlotFlagsFromCfg(); }
    bool WriteMemberHeader(unsigned int type, int userId) { return m_state.WriteMemberHeader(type, userId); }
    void GetScriptPara() { m_state.GetScriptPara(m_state.m_pFile, m_state.m_bSlotFlag11, m_state.m_bHasSlotFlag); }
    void ScanScriptVersion() { m_state.ScanScriptVersion(m_state.m_pFile); }
    void PublishScriptVersion() { m_state.PublishScriptVersion(); }

    void SetEncoding(const std::string& encoding) { m_file.m_strEncoding = encoding; }
    void SetVersion(unsigned long version) { m_state.m_ulVersion = version; }
    void SetSlotFlags(bool slot11, bool hasSlot) {
        m_state.m_bSlotFlag11 = slot11;
        m_state.m_bHasSlotFlag = hasSlot;
    }
    // Lowers the longest command text the object holds (kMaxCommandTextBytes otherwise).
    void SetMaxCommandText(size_t bytes) { TScriptStreamCut::SetMaxText(m_file, bytes); }

    bool SlotFlag11() const { return m_state.m_bSlotFlag11; }
    bool HasSlotFlag() const { return m_state.m_bHasSlotFlag; }
    bool SlotConvert() const { return m_state.m_bSlotConvert; }
    bool AllInMemory() const { return m_state.m_bAllInMemory; }
    bool OpenForWriting() const { return m_state.m_nOpenMode == TScriptFileImpl::Impl::kOpenWriting; }
    const std::vector<unsigned long>& NEIdList() const { return m_state.m_neIdList; }
    bool HasAppFile() const { return m_state.m_pAppFile != nullptr; }

    // Fills memory mode's store with commands of these codes (no parameters, line 0) and makes
    // element `current` the current command (the number of codes: none).
    void SetCommands(const std::vector<unsigned long>& codes, size_t current) {
        m_state.m_pStore->Clear();
        for (unsigned long code : codes) m_state.StoreCommand(TScriptCmd(code));
        m_state.m_bHasAhead = false;
        m_state.m_nCurCmd = current < codes.size() ? current : TScriptFileImpl::Impl::kNoCmd;
    }
    // The commands held: the one read ahead and those of the store.
    size_t CommandCount() const { return m_state.m_pStore->Count() + (m_state.m_bHasAhead ? 1 : 0); }
    // A copy of the current command, or null when there is none (valid until the next call).
    const TScriptCmd* Current() {
        if (!m_state.HasCurrentCommand()) return nullptr;
        m_state.CopyCurrentCommand(m_current);
        return &m_current;
    }
    void AddAnalysisResult(const TScriptResult& result) { m_state.m_cmdAnalyzedResult.push_back(result); }

private:
    static int OpenMode(bool forWrite) {
        return forWrite ? TScriptFileImpl::Impl::kOpenWriting : TScriptFileImpl::Impl::kOpenReading;
    }

    TScriptFileImpl& m_file;
    TScriptFileImpl::Impl& m_state;
    TScriptCmd m_current;
};

}  // namespace NSXQ_script
