#include "pending_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace xqscript {

namespace {

size_t LastSlash(const std::string& path) { return path.rfind('/'); }

}  // namespace

PendingFile::PendingFile(const std::string& target) : m_target(target) {
    std::string pattern = target + ".xqtmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd >= 0) {
        ::close(fd);
        m_path = name.data();
    }
}

PendingFile::~PendingFile() {
    if (!m_path.empty()) ::unlink(m_path.c_str());
}

std::string PendingFile::Dir() const {
    size_t slash = LastSlash(m_path);
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : m_path.substr(0, slash);
}

std::string PendingFile::Name() const {
    size_t slash = LastSlash(m_path);
    return slash == std::string::npos ? m_path : m_path.substr(slash + 1);
}

bool PendingFile::Commit() {
    struct stat st {};
    if (::stat(m_target.c_str(), &st) == 0) {
        ::chmod(m_path.c_str(), st.st_mode & 07777);
    } else {
        mode_t mask = ::umask(0);  // a new file gets what the umask allows, as with fopen
        ::umask(mask);
        ::chmod(m_path.c_str(), 0666 & ~mask);
    }
    if (::rename(m_path.c_str(), m_target.c_str()) != 0) return false;
    m_path.clear();
    return true;
}

}  // namespace xqscript
