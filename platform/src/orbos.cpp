/*
 * Puts C-style file calls in front of the current host and builds COrbAppFile on top of them. Each
 * wrapper turns a null argument into its failure value, then asks CurrentHost() anew, so a
 * replaced host serves the next call. The unnamed parameters have no effect.
 */
#include "xqplatform/orbos.h"

#include <cstring>

#include "xqplatform/xqhost.h"

namespace ORB_OS {
using NSXQ_util::CurrentHost;

FILE* fopen(const char* path, const char* mode, const char*) {
    if (!path || !mode) return nullptr;
    return CurrentHost()->OpenFile(path, mode);
}

int mkdir(const char* path, unsigned int mode, const char*) { return path ? CurrentHost()->MakeDir(path, mode) : -1; }

DIR* opendir(const char* path, const char*) { return path ? CurrentHost()->OpenDir(path) : nullptr; }

// Returns 0 both for an entry and at the end, where `*result` is null; -1 stands for a null
// argument only.
int readdir_r(DIR* dir, struct dirent* entry, struct dirent** result) {
    if (!dir || !entry || !result) return -1;
    struct dirent* next = CurrentHost()->ReadDir(dir);
    if (!next) {
        *result = nullptr;
        return 0;
    }
    // Copied because the host's entry may be overwritten by the next read from the same directory.
    std::memcpy(entry, next, sizeof *entry);
    entry->d_name[sizeof entry->d_name - 1] = '\0';
    *result = entry;
    return 0;
}

int closedir(DIR* dir) { return dir ? CurrentHost()->CloseDir(dir) : -1; }

int stat(const char* path, struct ::stat* st, const char*) { return (path && st) ? CurrentHost()->Stat(path, st) : -1; }

int rename(const char* oldPath, const char* newPath, int, const char*) {
    if (!oldPath || !newPath) return -1;
    // Any failure code of the host becomes -1.
    return CurrentHost()->Rename(oldPath, newPath) == 0 ? 0 : -1;
}

int unlink(const char* path, const char*) { return path ? CurrentHost()->Unlink(path) : -1; }

}  // namespace ORB_OS

namespace NSXQ_util {

COrbAppFile::COrbAppFile(const char* path, int mode, int flags, const CProcID& proc) { Open(path, mode, flags, proc); }

// The result of this close is lost; a writer that must know whether its data went out calls
// Close() itself.
COrbAppFile::~COrbAppFile() { Close(); }

int COrbAppFile::Open(const char* path, int mode, int, const CProcID&) {
    // An open file is closed first, even if the new open then fails.
    Close();
    m_iResult = -1;
    if (!path) return m_iResult;
    const char* fmode = nullptr;
    switch (mode) {
    case ModeRead: fmode = "rb"; break;
    // Both write modes empty an existing file; this one also allows reading back.
    case ModeWriteWithHeader: fmode = "w+b"; break;
    case ModeWrite: fmode = "wb"; break;
    default: return m_iResult;
    }
    m_pFile = ORB_OS::fopen(path, fmode);
    if (!m_pFile) return m_iResult;
    m_strPath = path;
    m_iResult = 0;
    return m_iResult;
}

int COrbAppFile::Close() {
    if (!m_pFile) return 0;
    int rc = std::fclose(m_pFile);
    // Cleared even when fclose() fails, because the stream is gone either way. A second Close()
    // then returns 0.
    m_pFile = nullptr;
    m_iResult = -1;
    return rc == 0 ? 0 : -1;
}

}  // namespace NSXQ_util
