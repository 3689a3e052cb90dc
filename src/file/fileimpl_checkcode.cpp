// Sealing a written NE configuration data script with its check code (scriptcheckcode.h).
#include <cstdio>

#include "fileimpl_path.h"
#include "fileimpl_state.h"
#include "scriptutil/scriptcheckcode.h"
#include "scriptutil/tscriptfileimpl.h"
#include "xqplatform/hostapi.h"

namespace NSXQ_script {

namespace {

constexpr unsigned int kSealedScriptType = 1;

}  // namespace

bool TScriptFileImpl::Impl::DigestFile(std::string& hex) {
    // A stream that failed before holds a file that is not as written: it is not sealed.
    if (std::ferror(m_pFile) || std::fflush(m_pFile) != 0 || std::fseek(m_pFile, 0, SEEK_SET) != 0) return false;
    if (DigestStreamHex(m_pFile, hex)) return true;
    // The flag comes from reading (a stream that cannot be read back); writing may go on.
    std::clearerr(m_pFile);
    return false;
}

bool TScriptFileImpl::Impl::AddSHA256CheckCode() {
    if (!m_pFile || m_nOpenMode != kOpenWriting || m_uiScriptType != kSealedScriptType) return false;
    std::string hex;
    if (!DigestFile(hex)) {
        std::fseek(m_pFile, 0, SEEK_END);  // later writes go on at the end
        XQTRACE("Script file not sealed, it cannot be read back!filename:%s, lasterr:%d\n", m_strFileName.c_str(),
                ScriptLastError());
        return false;
    }
    std::string line = CheckCodeLine(hex);
    if (std::fseek(m_pFile, 0, SEEK_END) == 0 && WriteString(line.c_str()) && std::fflush(m_pFile) == 0) return true;
    XQTRACE("Script check code write failed!filename:%s, lasterr:%d\n", m_strFileName.c_str(), ScriptLastError());
    XQScriptErrMgr::Instance()->m_errorCode = static_cast<int32_t>(kScriptWriteErrorCode);
    return false;
}

}  // namespace NSXQ_script
