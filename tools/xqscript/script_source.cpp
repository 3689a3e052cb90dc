#include "script_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <iostream>

#include "tool.h"

namespace xqscript {

namespace {

void SplitPath(const std::string& path, std::string& dir, std::string& name) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        dir.clear();
        name = path;
    } else {
        dir = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

// The parser prints a line on standard output for every refused command, where the tool's own
// output goes: while the library reads, standard output goes to standard error with --trace
// and nowhere otherwise.
class ParserLinesAside {
public:
    ParserLinesAside() {
        std::cout.flush();
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        int to = Options().trace ? ::dup(STDERR_FILENO) : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_saved >= 0 && to >= 0) ::dup2(to, STDOUT_FILENO);
        if (to >= 0) ::close(to);
    }
    ~ParserLinesAside() {
        std::fflush(stdout);
        if (m_saved >= 0) {
            ::dup2(m_saved, STDOUT_FILENO);
            ::close(m_saved);
        }
    }
    ParserLinesAside(const ParserLinesAside&) = delete;
    ParserLinesAside& operator=(const ParserLinesAside&) = delete;

private:
    int m_saved;
};

}  // namespace

std::string VersionText(unsigned long version) {
    version &= 0xFFFFFFFFul;
    return std::to_string((version >> 24) & 0xFF) + "." + std::to_string((version >> 16) & 0xFF) + "." +
           std::to_string((version >> 8) & 0xFF) + "." + std::to_string(version & 0xFF);
}

bool ParseVersionText(const std::string& text, unsigned long& version) {
    unsigned long v = 0;
    size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.') return false;
            ++pos;
        }
        size_t start = pos;
        unsigned long n = 0;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) && pos - start < 3)
            n = n * 10 + static_cast<unsigned long>(text[pos++] - '0');
        if (pos == start || n > 255) return false;
        v = (v << 8) | n;
    }
    if (pos != text.size()) return false;
    version = v;
    return true;
}

bool ImportReader::Open(const std::string& path) {
    std::string dir, name;
    SplitPath(path, dir, name);
    m_file = std::make_unique<NSXQ_script::TScriptFileImpl>();
    if (!m_file->OpenForRead(8, dir.c_str(), name.c_str())) return false;
    struct stat st {};
    m_lSize = ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
    return true;
}

bool ImportReader::Next(NSXQ_script::TScriptCmd& cmd) {
    ParserLinesAside aside;
    if (!m_bStarted) {
        m_bStarted = true;
        m_file->GoToFirstCommand();
    }
    bool got = m_file->GetOneCommand(cmd);
    long at = got ? Position() : m_lSize;
    if (at > m_lReported) {
        NSXQ_script::SendIncreaseGauge(static_cast<unsigned long>(at - m_lReported),
                                       m_file->GetScriptFileName().c_str());
        m_lReported = at;
    }
    return got;
}

long ImportReader::Position() const {
    return m_file ? static_cast<long>(m_file->GetReadPosition()) : 0;
}

CommandTextCursor::CommandTextCursor(FILE* fp, const std::string& encoding) : m_pFile(fp) {
    m_strEncoding = encoding;
}

unsigned long CommandTextCursor::Next(RWCString& text) {
    m_raw.clear();
    m_nRawBytes = 0;
    m_ulRawLine = m_ulLine;
    m_ulRawColumn = m_ulColumn;
    return GetNextCommandText(text);
}

bool CommandTextCursor::GetNextChar(char& c) {
    int ch = std::fgetc(m_pFile);
    if (ch == EOF) return false;
    c = static_cast<char>(ch);
    if (m_nRawBytes++ <= NSXQ_script::kMaxCommandTextBytes) m_raw.push_back(c);
    if (c == '\n') {
        ++m_ulLine;
        m_ulColumn = 1;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 || m_strEncoding != NSXQ_script::kScriptEncodingUTF8) {
        ++m_ulColumn;  // continuation bytes of UTF-8 share their character's column
    }
    return true;
}

// The text was cut from the raw bytes by dropping comments (each left as one blank), carriage
// returns and nothing else; line feeds became blanks and letters outside strings small ones.
// So the text is a subsequence of the raw form under that mapping, and walking both side by
// side finds where each character of the text came from.
void CommandTextCursor::Locate(const std::string& text, size_t offset, unsigned long& line,
                               unsigned long& column) const {
    std::string raw;
    if (m_strEncoding == NSXQ_script::kScriptEncodingUTF8 ||
        OrbGlobalUtils::OrbCodeSetConvert(m_strEncoding.c_str(), "UTF-8", m_raw, raw) != 0)
        raw = m_raw;
    line = m_ulRawLine;
    column = m_ulRawColumn;
    unsigned long lastLine = line, lastColumn = column;
    size_t j = 0;
    auto advance = [&](char c) {
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++column;
        }
    };
    for (size_t i = 0; i < text.size() && i <= offset; ++i) {
        const char want = text[i];
        while (j < raw.size()) {
            const char have = raw[j];
            bool same = have == want ||
                        (want == ' ' && have == '\n') ||
                        (std::isupper(static_cast<unsigned char>(have)) &&
                         std::tolower(static_cast<unsigned char>(have)) == want);
            if (same) break;
            advance(have);
            ++j;
        }
        if (j >= raw.size()) break;
        if (i == offset) return;  // the place of the character at `offset`
        lastLine = line;
        lastColumn = column;
        advance(raw[j]);
        ++j;
    }
    if (offset >= text.size()) return;  // just after the last character matched
    line = lastLine;
    column = lastColumn;
}

}  // namespace xqscript
