// The exported factories of script file objects.
#include <exception>

#include "fileimpl_header.h"
#include "fileimpl_path.h"
#include "scriptutil/scriptfile.h"
#include "scriptutil/tscriptfileimpl.h"
#include "xqplatform/hostapi.h"

namespace NSXQ_script {

namespace {

constexpr unsigned int kGeneralScriptType = 8;
constexpr unsigned int kRegularFileBit = 0x8000;

// False, with a trace, for a path that exists but is no regular file (a directory opens as a
// stream on some systems and reads as nothing).
bool NotARegularFile(const char* dir, const char* fileName) {
    std::string path;
    struct stat st {};
    if (!BuildScriptPath(dir, fileName, path) || ORB_OS::stat(path.c_str(), &st, "UTF-8") != 0) return false;
    if (st.st_mode & kRegularFileBit) return false;
    XQTRACE("Open Script File for read error, not a file!filename:%s\n", path.c_str());
    return true;
}

void TraceException(const char* where, const char* fileName, const char* what) {
    XQTRACE("%s caught an exception, no script file!filename:%s, %s\n", where, fileName, what);
}

}  // namespace

ScriptFile* OpenFileForRead(const char* dir, const char* fileName, int) {
    if (!fileName) return nullptr;
    TScriptFileImpl* file = nullptr;
    try {
        if (NotARegularFile(dir, fileName)) return nullptr;
        file = new TScriptFileImpl(kGeneralScriptType, nullptr);
        if (file->OpenForRead(kGeneralScriptType, dir, fileName)) return file;
    } catch (const std::exception& e) { TraceException("OpenFileForRead", fileName, e.what()); } catch (...) {
        TraceException("OpenFileForRead", fileName, "unknown");
    }
    delete file;
    return nullptr;
}

ScriptFile* OpenFileForWrite(const char* dir, const char* fileName, const char* title, int userId, int) {
    if (!fileName) return nullptr;
    TScriptFileImpl* file = nullptr;
    try {
        file = new TScriptFileImpl(kGeneralScriptType, nullptr);
        if (file->OpenForWriteNoHead(dir, fileName)) {
            FILE* fp = file->GetFileHandle();
            std::string encoding = file->GetEncoding();
            ScriptHeadWriter header(fp, userId, title, encoding.c_str());
            // A file whose header was lost would be read with the wrong encoding and versions.
            if (header.Write() && std::fflush(fp) == 0) return file;
            XQTRACE("Script header write failed!filename:%s, lasterr:%d\n", fileName, ScriptLastError());
        }
    } catch (const std::exception& e) { TraceException("OpenFileForWrite", fileName, e.what()); } catch (...) {
        TraceException("OpenFileForWrite", fileName, "unknown");
    }
    delete file;
    return nullptr;
}

}  // namespace NSXQ_script
