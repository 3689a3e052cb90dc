#include "temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "standard_output.h"

namespace xqscript {

TempFile::~TempFile() {
    if (m_dir.empty()) return;
    m_removed.Disarm();
    ::unlink(m_path.c_str());
    ::rmdir(m_dir.c_str());
}

void TempFile::Stored() { m_removed.Quiet(); }

bool TempFile::Create(const std::string& base, const std::string& what, std::string& error) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/xqscript-XXXXXX";
    std::vector<char> dir(pattern.begin(), pattern.end());
    dir.push_back('\0');
    if (!::mkdtemp(dir.data())) {
        error = "no temporary directory: " + SystemReason(errno);
        return false;
    }
    m_dir = dir.data();
    m_path = m_dir + "/" + base;
    m_removed.Arm(m_path, m_dir, "xqscript: the file size limit was reached storing " + what + "\n");
    int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::close(fd) != 0) {
        error = "cannot create " + m_path + ": " + SystemReason(errno);
        return false;
    }
    return true;
}

}  // namespace xqscript
