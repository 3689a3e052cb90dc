// The text of one command as the writer builds it: bytes appended in place into a string kept
// by the file object, so that its storage is reused from one command to the next and each
// append is a bounds check and a copy.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace NSXQ_script {

class CommandText {
public:
    // `storage` lends its bytes; what it held before does not count.
    explicit CommandText(std::string& storage) : m_storage(storage) {
        if (m_storage.size() < kFirstSize) m_storage.resize(kFirstSize);
        Attach();
    }
    CommandText(const CommandText&) = delete;
    CommandText& operator=(const CommandText&) = delete;

    void Append(char c) {
        if (m_nLength == m_nCapacity) Grow(1);
        m_pData[m_nLength++] = c;
    }
    void Append(const char* text, size_t length) {
        if (length > m_nCapacity - m_nLength) Grow(length);
        std::memcpy(m_pData + m_nLength, text, length);
        m_nLength += length;
    }
    void Append(const std::string& text) { Append(text.data(), text.size()); }

    const char* Data() const { return m_pData; }
    size_t Length() const { return m_nLength; }

private:
    static constexpr size_t kFirstSize = 1024;

    void Attach() {
        m_pData = &m_storage[0];
        m_nCapacity = m_storage.size();
    }
    void Grow(size_t more) {
        size_t size = m_nCapacity * 2;
        if (size < m_nLength + more) size = m_nLength + more;
        m_storage.resize(size);  // keeps the bytes so far
        Attach();
    }

    std::string& m_storage;
    char* m_pData = nullptr;
    size_t m_nLength = 0;
    size_t m_nCapacity = 0;
};

// Texts the writer reuses across the parameters of one command.
struct WriteScratch {
    std::string number;     // the text form of a value that is not a text
    std::string quoted;     // a text put in double quotes
    std::string converted;  // a text in the file's encoding
    std::string unmarked;   // a quoted text with its board-info markers broken
    std::string shielded;   // a quoted text with its quotes after backslashes escaped
};

}  // namespace NSXQ_script
