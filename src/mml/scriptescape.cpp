#include "scriptutil/scriptescape.h"

#include <cstdint>
#include <cstring>

#include "textescape.h"
#include "writtenform.h"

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
        const char* special = NextEscapable(text, end);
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

// Both schemes restore a text byte by byte, front to back, into the bytes they have read: a
// restore never makes a text longer. So `out` takes a copy of `in` first (when it is not `in`
// itself), and the restore runs in place over it. Both keep every byte before the first
// backslash as it stands, so the restore starts there (most texts hold none).
template <class Restore>
void RestoreInPlace(std::string& out, const std::string& in, Restore restore) {
    if (&out != &in) out.assign(in);
    const void* backslash = std::memchr(out.data(), '\\', out.size());
    if (!backslash) return;
    const size_t from = static_cast<size_t>(static_cast<const char*>(backslash) - out.data());
    out.resize(from + restore(&out[from], out.size() - from));
}

// The current scheme: a backslash takes the character after it, whatever it is; a backslash at
// the end goes.
size_t RestoreCurrent(char* p, size_t n) {
    size_t w = 0;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != '\\') p[w++] = p[i];
        else if (++i < n) p[w++] = p[i];
    }
    return w;
}

// The old scheme: a backslash before a double or single quote goes; a run of backslashes of
// even length (two or more) before another character, or at the end of the text, loses half
// its backslashes; other backslashes stay. `run` counts the backslashes just before the
// current character.
size_t RestoreOld(char* p, size_t n) {
    size_t w = 0;
    size_t run = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '\\') {
            p[w++] = c;
            ++run;
            if (i + 1 == n && run % 2 == 0) w -= run / 2;
            continue;
        }
        if (run != 0) {
            if (c == '"' || c == '\'') {
                --w;  // the quote's escape
                --run;
            }
            if (run >= 2 && run % 2 == 0) w -= run / 2;
            run = 0;
        }
        p[w++] = c;
    }
    return w;
}

}  // namespace

void UnConvertSpecialCharInStrForCurrent(std::string& out, const std::string& in) {
    RestoreInPlace(out, in, RestoreCurrent);
}

void UnConvertSpecialCharInStrForOld(std::string& out, const std::string& in) { RestoreInPlace(out, in, RestoreOld); }

bool ReescapesToItself(const std::string& stored, unsigned long scriptVersion) {
    // By the run of backslashes before each other character (or the end): escaping gives
    // back an even run before anything but a double quote, and an odd one before that. Both
    // schemes restore such runs to what gives them back, and so does the old scheme a run of
    // two before a single quote, whose escape it takes away first; any other run changes.
    const bool current = UsesCurrentEscapeScheme(scriptVersion);
    size_t run = 0;
    for (const char c : stored) {
        if (c == '\\') {
            ++run;
            continue;
        }
        const bool kept = c == '"' ? run % 2 == 1 : !current && c == '\'' ? run == 0 || run == 2 : run % 2 == 0;
        if (!kept) return false;
        run = 0;
    }
    return run % 2 == 0;
}

// The written forms (writtenform.h).
ScriptTextForm ClassifyScriptText(const std::string& text, bool name) {
    return ClassifyPlainPiece(text.data(), text.size(), name);
}

bool IsBareScriptText(const std::string& text, bool valueList) { return IsPlainScriptText(text, valueList); }

}  // namespace NSXQ_script
