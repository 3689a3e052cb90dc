// The reader's block reads.
#include "readbuffer.h"

namespace NSXQ_script {

bool TReadBuffer::Fill() {
    if (!m_pFile) return false;
    m_ullBlockOffset += static_cast<uint64_t>(m_pEnd - m_pBlock.get());
    if (!m_pBlock) m_pBlock.reset(new char[kBlockSize]);
    const size_t got = std::fread(m_pBlock.get(), 1, kBlockSize, m_pFile);
    m_pPos = m_pBlock.get();
    m_pEnd = m_pPos + got;
    return got > 0;
}

}  // namespace NSXQ_script
