// The file check code: the SHA-256 digest of a written NE configuration data script, appended
// as its last comment line.
#include <cstdio>
#include <memory>
#include <vector>

#include <openssl/evp.h>

#include "fileimpl_path.h"
#include "scriptutil/tscriptfileimpl.h"
#include "xqplatform/hostapi.h"

namespace NSXQ_script {

namespace {

constexpr unsigned int kSealedScriptType = 1;
constexpr size_t kDigestBlock = 65536;
const char kCheckCodeMarker[] = "\n// FileCheckCode = ";

struct DigestContextFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

}  // namespace

bool TScriptFileImpl::DigestFile(std::string& hex) {
    // A stream that failed before holds a file that is not as written: it is not sealed.
    if (std::ferror(m_pFile) || std::fflush(m_pFile) != 0 || std::fseek(m_pFile, 0, SEEK_SET) != 0) return false;
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return false;
    // Large blocks: the digest runs at the speed of the hash, not of the stdio calls.
    std::vector<unsigned char> block(kDigestBlock);
    for (;;) {
        size_t got = std::fread(block.data(), 1, block.size(), m_pFile);
        if (got > 0 && EVP_DigestUpdate(ctx.get(), block.data(), got) != 1) return false;
        if (got < block.size()) break;
    }
    if (std::ferror(m_pFile)) {
        // The flag comes from reading (a stream that cannot be read back); writing may go on.
        std::clearerr(m_pFile);
        return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) return false;
    static const char kHex[] = "0123456789abcdef";
    hex.clear();
    for (unsigned int i = 0; i < size; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0F];
    }
    return true;
}

bool TScriptFileImpl::AddSHA256CheckCode() {
    if (!m_pFile || m_nOpenMode != kOpenWriting || m_uiScriptType != kSealedScriptType) return false;
    std::string hex;
    if (!DigestFile(hex)) {
        std::fseek(m_pFile, 0, SEEK_END);  // later writes go on at the end
        XQTRACE("Script file not sealed, it cannot be read back!filename:%s, lasterr:%d\n", m_strFileName.c_str(),
                ScriptLastError());
        return false;
    }
    std::string line = kCheckCodeMarker + hex;
    if (std::fseek(m_pFile, 0, SEEK_END) == 0 && WriteString(line.c_str()) && std::fflush(m_pFile) == 0)
        return true;
    XQTRACE("Script check code write failed!filename:%s, lasterr:%d\n", m_strFileName.c_str(), ScriptLastError());
    XQScriptErrMgr::Instance()->m_errorCode = static_cast<int32_t>(kScriptWriteErrorCode);
    return false;
}

}  // namespace NSXQ_script
