// The system calls of file replacement (scriptreplace.h) that can fail once the new content is
// written, behind one table, so that tests can make the k-th of them fail and check that no
// failure is taken for success. The library's calls go through ReplaceSystem(); the default
// entries are the system's.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace NSXQ_script {

struct TReplaceSystem {
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*renameat)(int fromDir, const char* from, int toDir, const char* to);
    ssize_t (*read)(int fd, void* buffer, size_t size);
    ssize_t (*write)(int fd, const void* buffer, size_t size);
    int (*fallocate)(int fd, off_t offset, off_t length);  // an error number, 0 on success
    int (*ftruncate)(int fd, off_t length);
    int (*fchown)(int fd, uid_t owner, gid_t group);
};

// The table the replacement calls through; tests replace entries and restore them.
TReplaceSystem& ReplaceSystem();
// The system's own entries.
const TReplaceSystem& DefaultReplaceSystem();

}  // namespace NSXQ_script
