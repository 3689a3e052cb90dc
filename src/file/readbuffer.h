// The script reader's own buffer over a stdio stream: blocks of 64 KiB taken with one fread
// each, shown to the command-text cutter as a window it may take runs of bytes from. The
// reader relies on no C library's FILE internals, and a rewind drops whatever was buffered.
// A read that fails ends the bytes as the end of the stream does, and Error() tells it apart.
//
// A buffer belongs to one reader object and is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace NSXQ_script {

class TReadBuffer {
public:
    static constexpr size_t kBlockSize = size_t(64) << 10;

    // Reads `fp` (may be null: no bytes) from its current position, which counts as offset
    // `offset`; bytes buffered before are dropped. The block's memory is kept for reuse.
    void Attach(FILE* fp, uint64_t offset = 0) {
        m_pFile = fp;
        m_pPos = m_pEnd = m_pBlock.get();
        m_ullBlockOffset = offset;
        m_iError = 0;
    }
    FILE* File() const { return m_pFile; }

    // The next byte; false at the end of the stream and after a failed read.
    bool Next(char& c) {
        if (m_pPos == m_pEnd && !Fill()) {
            c = 0;
            return false;
        }
        c = *m_pPos++;
        return true;
    }
    // The bytes buffered and not yet taken (a new block when none is left); 0 at the end.
    size_t Window(const char*& p) {
        if (m_pPos == m_pEnd && !Fill()) return 0;
        p = m_pPos;
        return static_cast<size_t>(m_pEnd - m_pPos);
    }
    // Takes `n` bytes of the window.
    void Consume(size_t n) { m_pPos += n; }

    // The system's error number of the read that failed (the bytes of its block are not
    // given); 0 while every read succeeded. No read is tried after it until Attach.
    int Error() const { return m_iError; }

    // The stream offset of the next byte to be taken.
    uint64_t Offset() const { return m_ullBlockOffset + static_cast<uint64_t>(m_pPos - m_pBlock.get()); }

private:
    bool Fill();

    FILE* m_pFile = nullptr;
    std::unique_ptr<char[]> m_pBlock;  // made at the first read
    const char* m_pPos = nullptr;      // both in m_pBlock (or null before the first read)
    const char* m_pEnd = nullptr;
    uint64_t m_ullBlockOffset = 0;  // stream offset of m_pBlock[0]
    int m_iError = 0;
};

}  // namespace NSXQ_script
