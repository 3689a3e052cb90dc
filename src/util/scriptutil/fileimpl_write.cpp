// Writing into script files: the string writer every written text passes. The command
// writers come in their own change; until they are there they write nothing and report false.
#include <cstring>

#include "scriptutil/tscriptfileimpl.h"
#include "xqplatform/hostapi.h"

namespace NSXQ_script {

namespace {

// The encoding tried when a text cannot be put into the file's own one.
const char* OtherEncoding(const std::string& encoding) {
    if (encoding == kScriptEncodingGBK) return kScriptEncodingISO88591;
    if (encoding == kScriptEncodingISO88591) return kScriptEncodingGBK;
    return "";
}

}  // namespace

bool TScriptFileImpl::WriteString(const char* text) {
    if (!m_pFile || m_nOpenMode != 1) return false;
    if (!text || !*text) return true;
    std::string in(text);
    std::string out;
    if (OrbGlobalUtils::OrbCodeSetConvert(kScriptEncodingUTF8, m_strEncoding.c_str(), in, out) != 0 &&
        OrbGlobalUtils::OrbCodeSetConvert(kScriptEncodingUTF8, OtherEncoding(m_strEncoding), in, out) != 0) {
        XQTRACE("Script export write string failed! It will write originally str. %s to %s", text,
                m_strEncoding.c_str());
        out = in;
    }
    size_t length = ::strnlen(out.data(), out.size());
    return std::fwrite(out.data(), 1, length, m_pFile) == length;
}

bool TScriptFileImpl::OpenForWrite(unsigned int, const char*, const char*, int, bool) { return false; }
bool TScriptFileImpl::OpenForWriteNoHead(const char*, const char*, bool) { return false; }
bool TScriptFileImpl::OpenForWriteNoHead(const char* dir, const char* fileName) {
    return OpenForWriteNoHead(dir, fileName, true);
}
bool TScriptFileImpl::OpenForAppend(const char*, const char*, const char*) { return false; }
bool TScriptFileImpl::WriteCommand(TScriptCmd&) { return false; }
void TScriptFileImpl::WriteAnnotationCommand(const char*) {}
void TScriptFileImpl::ConvertMMLParaStruct(const MMLParaStruct&, RWCString& name, std::vector<RWCString>& values) {
    name = RWCString();
    values.clear();
}
bool TScriptFileImpl::WriteParaList(const std::vector<MMLParaStruct>&, unsigned long&) { return false; }
bool TScriptFileImpl::AddSHA256CheckCode() { return false; }

}  // namespace NSXQ_script
