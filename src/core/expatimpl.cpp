/*
 * Wraps one expat parser handle and feeds it either the caller's text or a file. CreateHandle must
 * succeed first; until then the parse calls fail and the query methods return neutral values.
 * ParseFile reads the file straight into expat's own buffer, chunk by chunk. When Abort stops the
 * parser, its message replaces expat's error text in the report that ParseFile prints.
 */
#include "scriptutil/expatimpl.h"

#include <cstdio>
#include <cstring>

#include "xqplatform/orbos.h"
#include "xqplatform/xqtrace.h"

namespace NSXQ_util {

namespace {
const int kChunkSize = 256;
}  // namespace

struct __attribute__((visibility("hidden"))) CExpatCore::Impl {
    std::string m_strAbort;  // set by Abort, cleared by each ParseFile
};

CExpatCore::CExpatCore() = default;

CExpatCore::~CExpatCore() { Destroy(); }

bool CExpatCore::CreateHandle(const XML_Char* encoding, const XML_Char* nsSeparator) {
    // Frees an earlier parser first, so a repeated call does not leak it. Anything set on the old
    // handle is lost with it.
    Destroy();
    if (encoding && encoding[0] == 0) encoding = nullptr;
    // For expat a non-null separator switches namespace processing on, so an empty one has to
    // become null to leave it off.
    if (nsSeparator && nsSeparator[0] == 0) nsSeparator = nullptr;
    m_pParser = XML_ParserCreate_MM(encoding, nullptr, nsSeparator);
    return m_pParser != nullptr;
}

void CExpatCore::Destroy() {
    if (m_pParser) XML_ParserFree(m_pParser);
    m_pParser = nullptr;
}

bool CExpatCore::Parse(const char* text, int length, bool isFinal) {
    if (!m_pParser) return false;
    // A negative length means zero-terminated text, measured here; a null text then counts as 0
    // bytes.
    if (length < 0) length = text ? static_cast<int>(std::strlen(text)) : 0;
    return XML_Parse(m_pParser, text, length, isFinal) == XML_STATUS_OK;
}

bool CExpatCore::ParseBuffer(int length, bool isFinal) {
    if (!m_pParser) return false;
    return XML_ParseBuffer(m_pParser, length, isFinal) == XML_STATUS_OK;
}

void* CExpatCore::GetBuffer(int length) { return m_pParser ? XML_GetBuffer(m_pParser, length) : nullptr; }

bool CExpatCore::ParseFile(const char* path) {
    if (!m_pParser || !path) return false;
    FILE* file = ORB_OS::fopen(path, "r", "UTF-8");
    if (!file) return false;
    // Only the pointer is kept, for error reports made while the file is being parsed.
    m_pszFileName = path;
    if (m_pImpl) m_pImpl->m_strAbort.clear();
    bool ok = true;
    for (;;) {
        void* buffer = GetBuffer(kChunkSize);
        if (!buffer) {
            ok = false;
            break;
        }
        // A file of 600 bytes arrives as 256, 256 and 88, the last being final. One of 512 bytes
        // needs a third read of 0 bytes to end the document.
        size_t got = std::fread(buffer, 1, kChunkSize, file);
        // A failed read also comes back short; without this test it would pass for the end of the
        // input.
        if (got < static_cast<size_t>(kChunkSize) && std::ferror(file)) {
            PrintParseError("read error");
            ok = false;
            break;
        }
        // A short read is the end of the input: saying so lets expat report a document
        // that stops inside an element.
        bool isFinal = got < static_cast<size_t>(kChunkSize);
        if (!ParseBuffer(static_cast<int>(got), isFinal)) {
            const bool aborted = m_pImpl && !m_pImpl->m_strAbort.empty();
            PrintParseError(aborted ? m_pImpl->m_strAbort.c_str() : GetErrorString());
            ok = false;
            break;
        }
        if (isFinal) break;
    }
    std::fclose(file);
    // The caller's path may not outlive this call, so later reports must not use it.
    m_pszFileName = nullptr;
    return ok;
}

void CExpatCore::PrintParseError(const char* message) const {
    // GetErrorString gives null when expat has no error, and a null must not reach the %s below.
    if (!message) message = "";
    if (m_pszFileName)
        XQMessage("Parse error in file %s, at line %d:\n%s\n", m_pszFileName, static_cast<int>(GetCurrentLineNumber()),
                  message);
    else XQMessage("Parse error:\n%s\n", message);
}

void CExpatCore::Abort(const std::string& message) {
    if (!m_pParser) return;
    if (!m_pImpl) m_pImpl.reset(new Impl);
    // Stored before the stop, because ParseFile reads it once the parse call has failed. An empty
    // message makes ParseFile fall back to expat's own error text.
    m_pImpl->m_strAbort = message;
    // XML_FALSE makes the stop final: the running parse call returns an error and cannot be
    // resumed.
    XML_StopParser(m_pParser, XML_FALSE);
}

enum XML_Error CExpatCore::GetErrorCode() const { return m_pParser ? XML_GetErrorCode(m_pParser) : XML_ERROR_NONE; }
long CExpatCore::GetCurrentByteIndex() const {
    return m_pParser ? static_cast<long>(XML_GetCurrentByteIndex(m_pParser)) : -1;
}
unsigned long CExpatCore::GetCurrentLineNumber() const {
    return m_pParser ? static_cast<unsigned long>(XML_GetCurrentLineNumber(m_pParser)) : 0;
}
unsigned long CExpatCore::GetCurrentColumnNumber() const {
    return m_pParser ? static_cast<unsigned long>(XML_GetCurrentColumnNumber(m_pParser)) : 0;
}
int CExpatCore::GetCurrentByteCount() const { return m_pParser ? XML_GetCurrentByteCount(m_pParser) : 0; }
const char* CExpatCore::GetInputContext(int* offset, int* size) const {
    return m_pParser ? XML_GetInputContext(m_pParser, offset, size) : nullptr;
}
const XML_LChar* CExpatCore::GetErrorString() const { return XML_ErrorString(GetErrorCode()); }

const XML_LChar* CExpatCore::GetExpatVersion() { return XML_ExpatVersion(); }
void CExpatCore::GetExpatVersion(int* major, int* minor, int* micro) {
    XML_Expat_Version v = XML_ExpatVersionInfo();
    if (major) *major = v.major;
    if (minor) *minor = v.minor;
    if (micro) *micro = v.micro;
}
const XML_LChar* CExpatCore::GetErrorString(enum XML_Error code) { return XML_ErrorString(code); }

}  // namespace NSXQ_util
