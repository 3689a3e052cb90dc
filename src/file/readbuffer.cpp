// The reader's block reads.
#include "readbuffer.h"

#include <cerrno>

namespace NSXQ_script {

bool TReadBuffer::Fill() {
    if (!m_pFile || m_iError != 0) return false;
    m_ullBlockOffset += static_cast<uint64_t>(m_pEnd - m_pBlock.get());
    if (!m_pBlock) m_pBlock.reset(new char[kBlockSize]);
    errno = 0;
    size_t got = std::fread(m_pBlock.get(), 1, kBlockSize, m_pFile);
    // A block cut short by a failed read is not given: the reading ends before it.
    if (got < kBlockSize && std::ferror(m_pFile)) {
        m_iError = errno != 0 ? errno : EIO;
        got = 0;
    }
    m_pPos = m_pBlock.get();
    m_pEnd = m_pPos + got;
    return got > 0;
}

}  // namespace NSXQ_script
