// The protocol's base layer: messages framed by a "Content-Length" header, read from one file
// descriptor and written to another.
#pragma once

#include <cstddef>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace xqscript::lsp {

// Bodies beyond this are read past and dropped, so that no client makes the server hold more.
constexpr size_t kMaxMessageBytes = size_t(256) << 20;

class MessageReader {
public:
    explicit MessageReader(int fd) : m_fd(fd) {}
    enum Result { kMessage, kBadHeader, kTooLarge, kEnd };
    // The next body into `body`. kBadHeader: a header without a valid length (the reader has
    // moved past it); kTooLarge: a body over kMaxMessageBytes (skipped); kEnd: the input ended.
    Result Next(std::string& body);

private:
    bool Fill();
    bool ReadLine(std::string& line);  // false at the end of the input
    bool ReadBytes(size_t count, std::string* into);

    int m_fd;
    std::string m_buffer;
    size_t m_pos = 0;
};

class MessageWriter {
public:
    explicit MessageWriter(int fd) : m_fd(fd) {}
    // Writes one framed message whole; false once the client has gone. Any thread.
    bool Write(const std::string& body);
    // Writes `message` as JSON; a text that is not UTF-8 (a refused token's raw bytes, say) has
    // its bad bytes replaced by U+FFFD rather than failing the message.
    bool Send(const nlohmann::json& message);
    // A notification of `method` with `params`.
    bool Notify(const std::string& method, nlohmann::json params);

private:
    int m_fd;
    std::mutex m_lock;
    bool m_bGone = false;
};

}  // namespace xqscript::lsp
