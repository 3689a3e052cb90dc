#include "scriptutil/scriptescape.h"

#include <cstdint>
#include <cstring>

#include "textescape.h"

#include "xqplatform/hostapi.h"

namespace NSXQ_script {
namespace {

// The script version the calling task is reading, or the default when it names none.
long TaskScriptVersion() {
    NSXQ_util::XQTaskContext* context = NSXQ_util::GetTaskContext();
    if (!context) return static_cast<long>(kDefaultScriptVersion);
    std::string flag;
    if (!context->GetTaskFlag("Script_Version", flag)) return static_cast<long>(kDefaultScriptVersion);
    int version = 0;
    // The flag holds the unsigned version as decimal text; larger than int it reads as no number.
    if (!NSXQ_util::StrToInt(RWCString(flag), version, 10)) {
        long long wide = 0;
        bool digits = !flag.empty();
        for (char c : flag) {
            if (c < '0' || c > '9' || wide > 0xFFFFFFFFll) {
                digits = false;
                break;
            }
            wide = wide * 10 + (c - '0');
        }
        if (!digits || wide > 0xFFFFFFFFll) return static_cast<long>(kDefaultScriptVersion);
        version = static_cast<int>(static_cast<unsigned int>(wide));  // compared as signed 32-bit
    }
    return version;
}

}  // namespace

void AppendEscapedText(std::string& out, const char* text, size_t length) {
    out.reserve(out.size() + length + 8);
    // Runs without a special character go in whole.
    const char* end = text + length;
    while (text < end) {
        const char* special = text;
        while (special < end && *special != '\\' && *special != '"') ++special;
        out.append(text, static_cast<size_t>(special - text));
        if (special == end) break;
        out += '\\';
        out += *special;
        text = special + 1;
    }
}

void ConvertSpecialCharInStr(std::string& out, const std::string& in) { AppendEscapedText(out, in.data(), in.size()); }

bool UsesCurrentEscapeScheme(unsigned long scriptVersion) {
    return static_cast<int32_t>(static_cast<uint32_t>(scriptVersion & 0xFFFFFFFFul)) >=
           static_cast<int32_t>(kCurrentEscapeVersion);
}

void UnConvertSpecialCharInStrForVersion(std::string& out, const std::string& in, unsigned long scriptVersion) {
    if (UsesCurrentEscapeScheme(scriptVersion)) UnConvertSpecialCharInStrForCurrent(out, in);
    else UnConvertSpecialCharInStrForOld(out, in);
}

void UnConvertSpecialCharInStr(std::string& out, const std::string& in) {
    // Both schemes give back a text without backslashes unchanged: no version to look up.
    if (!std::memchr(in.data(), '\\', in.size())) {
        if (&out != &in) out.assign(in);
        return;
    }
    // The task's version is a signed 32-bit number kept in a long.
    UnConvertSpecialCharInStrForVersion(out, in, static_cast<unsigned long>(TaskScriptVersion()));
}

namespace {

// Where the next backslash from `from` stands, or the end.
size_t NextBackslash(const std::string& in, size_t from) {
    const void* found = std::memchr(in.data() + from, '\\', in.size() - from);
    return found ? static_cast<size_t>(static_cast<const char*>(found) - in.data()) : in.size();
}

// A restore never makes a text longer: the result is written through a pointer into `out`
// sized to the input (or into a string apart when `out` is the input too) and cut to its
// length at the end.
class TRestored {
public:
    TRestored(std::string& out, const std::string& in) : m_out(out), m_result(&out == &in ? m_apart : out) {
        m_result.resize(in.size());
        m_p = &m_result[0];
    }
    TRestored(const TRestored&) = delete;
    TRestored& operator=(const TRestored&) = delete;
    ~TRestored() {
        m_result.resize(m_written);
        if (&m_result == &m_apart) m_out.swap(m_apart);
    }

    void Put(char c) { m_p[m_written++] = c; }
    void Put(const char* p, size_t n) {
        std::memcpy(m_p + m_written, p, n);
        m_written += n;
    }
    // Takes back the last `n` bytes put.
    void Drop(size_t n) { m_written -= n; }

private:
    std::string& m_out;
    std::string m_apart;
    std::string& m_result;
    char* m_p = nullptr;
    size_t m_written = 0;
};

}  // namespace

void UnConvertSpecialCharInStrForCurrent(std::string& out, const std::string& in) {
    TRestored result(out, in);
    for (size_t i = 0; i < in.size();) {
        const size_t slash = NextBackslash(in, i);
        result.Put(in.data() + i, slash - i);                  // the bytes up to it, at once
        if (slash + 1 < in.size()) result.Put(in[slash + 1]);  // the escaped character stays, whatever it is
        i = slash + 2;
    }
}

void UnConvertSpecialCharInStrForOld(std::string& out, const std::string& in) {
    // Built forwards: `run` counts the backslashes at the end of the result that belong to the
    // run just before the current character.
    TRestored result(out, in);
    size_t run = 0;
    for (size_t i = 0; i < in.size();) {
        char c = in[i];
        if (c == '\\') {
            result.Put(c);
            ++run;
            if (i + 1 == in.size() && run % 2 == 0) result.Drop(run / 2);
            ++i;
            continue;
        }
        if ((c == '"' || c == '\'') && i > 0 && in[i - 1] == '\\') {
            result.Drop(1);  // the quote's escape
            --run;
        }
        if (run >= 2 && run % 2 == 0) result.Drop(run / 2);
        run = 0;
        // This character and the ones up to the next backslash follow no backslash: as they are.
        const size_t slash = NextBackslash(in, i + 1);
        result.Put(in.data() + i, slash - i);
        i = slash;
    }
}

}  // namespace NSXQ_script
