/*
 * Splits a byte stream into messages and writes messages back in the same framing. Next reads
 * header lines until a blank one, then the announced number of body bytes; ReadLine and ReadBytes
 * both draw on one buffer, which Fill tops up from the descriptor. m_pos marks the first unread
 * byte, so bytes of a following message that arrive early wait there. On the way out, Notify and
 * Send build the JSON and Write sends it whole under a lock.
 */
#include "lsp/framing.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace xqscript::lsp {

bool MessageReader::Fill() {
    // The buffer is emptied only once it is used up, so no unread byte is lost and m_pos stays
    // valid.
    if (m_pos > 0 && m_pos == m_buffer.size()) {
        m_buffer.clear();
        m_pos = 0;
    }
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n > 0) {
            m_buffer.append(chunk, static_cast<size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

bool MessageReader::ReadLine(std::string& line) {
    line.clear();
    for (;;) {
        const size_t nl = m_buffer.find('\n', m_pos);
        if (nl != std::string::npos) {
            line.append(m_buffer, m_pos, nl - m_pos);
            m_pos = nl + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        // A header line has no business being long: keep only its start.
        if (line.size() < 1024) line.append(m_buffer, m_pos, std::min<size_t>(m_buffer.size() - m_pos, 1024));
        // The tail counts as read even where it was not kept, so a long line cannot pile up in the
        // buffer.
        m_pos = m_buffer.size();
        if (!Fill()) return false;
    }
}

bool MessageReader::ReadBytes(size_t count, std::string* into) {
    while (count > 0) {
        if (m_pos == m_buffer.size() && !Fill()) return false;
        const size_t take = std::min(count, m_buffer.size() - m_pos);
        if (into) into->append(m_buffer, m_pos, take);
        m_pos += take;
        count -= take;
    }
    if (m_pos == m_buffer.size()) {
        m_buffer.clear();
        m_pos = 0;
    }
    return true;
}

MessageReader::Result MessageReader::Next(std::string& body) {
    body.clear();
    std::string line;
    long long length = -1;
    bool any = false;
    for (;;) {
        if (!ReadLine(line)) return kEnd;
        if (line.empty()) {
            if (!any) continue;  // blank lines between messages
            break;
        }
        any = true;
        static const char kLength[] = "content-length:";
        if (line.size() > sizeof kLength - 1) {
            std::string key = line.substr(0, sizeof kLength - 1);
            // Header names are compared without regard to case, so the key is lowered to match
            // kLength.
            for (char& c : key) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            if (key == kLength) {
                const char* digits = line.c_str() + sizeof kLength - 1;
                char* end = nullptr;
                errno = 0;
                const long long v = std::strtoll(digits, &end, 10);
                while (*end == ' ' || *end == '\t') ++end;
                // Takes a whole non-negative number with blanks around it: " 42 " gives 42, while
                // "42x", "-5" or an overflow gives -2. That and the initial -1 both end as
                // kBadHeader.
                length = (errno == 0 && end != digits && *end == '\0' && v >= 0) ? v : -2;
            }
        }
    }
    if (length < 0) return kBadHeader;
    // The oversized body is still read off, so that the next call starts at the next header.
    if (static_cast<unsigned long long>(length) > kMaxMessageBytes)
        return ReadBytes(static_cast<size_t>(length), nullptr) ? kTooLarge : kEnd;
    body.reserve(std::min<size_t>(static_cast<size_t>(length), size_t(1) << 20));  // grows as the bytes come
    if (ReadBytes(static_cast<size_t>(length), &body)) return kMessage;
    body.clear();  // a body cut short is no message
    return kEnd;
}

bool MessageWriter::Write(const std::string& body) {
    // Held for the whole frame: write may take it in pieces, and frames from two threads must not
    // mix.
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_bGone) return false;
    std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    frame += body;
    size_t done = 0;
    while (done < frame.size()) {
        const ssize_t n = ::write(m_fd, frame.data() + done, frame.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Part of the frame may already be out, so a later frame could not be told apart; the
            // flag makes later calls fail at once.
            m_bGone = true;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace xqscript::lsp

namespace xqscript::lsp {

bool MessageWriter::Send(const nlohmann::json& message) {
    return Write(message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

bool MessageWriter::Notify(const std::string& method, nlohmann::json params) {
    return Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

}  // namespace xqscript::lsp
