// File and directory access through the current host.
//
// Every path text is UTF-8; the encoding argument is kept for the callers' signatures and must
// be "UTF-8". All functions may be called from any thread.
#pragma once

#include <cstdio>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

#include "xqplatform/export.h"

namespace ORB_OS {

XQ_API FILE* fopen(const char* path, const char* mode, const char* encoding = "UTF-8");
XQ_API int mkdir(const char* path, unsigned int mode = 0755, const char* encoding = "UTF-8");
XQ_API DIR* opendir(const char* path, const char* encoding = "UTF-8");
// 0 and *result = entry for the next entry; 0 and *result = null at the end; non-zero on error.
XQ_API int readdir_r(DIR* dir, struct dirent* entry, struct dirent** result);
XQ_API int closedir(DIR* dir);
XQ_API int stat(const char* path, struct ::stat* st, const char* encoding = "UTF-8");
// 0 on success, -1 on failure. `flags` is kept for the callers' signature (they pass -1).
XQ_API int rename(const char* oldPath, const char* newPath, int flags = -1, const char* encoding = "UTF-8");
XQ_API int unlink(const char* path, const char* encoding = "UTF-8");

}  // namespace ORB_OS

namespace NSXQ_util {

// Identity of the process opening an application file: two 16-bit numbers.
struct CProcID {
    unsigned short m_usType = 0;
    unsigned short m_usIndex = 0;
    CProcID() = default;
    CProcID(unsigned short type, unsigned short index) : m_usType(type), m_usIndex(index) {}
};

// An application file: a standard I/O stream opened through the host.
// Mode codes: 1 read, 19 write (truncating; the stream can be read back), 11 write.
// GetResult() is 0 when the file is open. Close() or destruction closes it. Not copyable.
class XQ_API COrbAppFile {
public:
    enum { ModeRead = 1, ModeWrite = 11, ModeWriteWithHeader = 19 };

    COrbAppFile() = default;
    COrbAppFile(const char* path, int mode, int flags, const CProcID& proc);
    ~COrbAppFile();
    COrbAppFile(const COrbAppFile&) = delete;
    COrbAppFile& operator=(const COrbAppFile&) = delete;

    // 0 on success; on failure the object stays closed and GetResult() is non-zero.
    int Open(const char* path, int mode, int flags, const CProcID& proc);
    // 0 when the stream was flushed and closed without error.
    int Close();
    int GetResult() const { return m_iResult; }
    FILE* GetFile() const { return m_pFile; }
    const std::string& GetPath() const { return m_strPath; }

private:
    FILE* m_pFile = nullptr;
    int m_iResult = -1;
    std::string m_strPath;
};

}  // namespace NSXQ_util
