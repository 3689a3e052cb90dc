// Writing into script files: the open operations, the command and comment writers and the
// string writer every written text passes.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "commandtext.h"
#include "fileimpl_encoding.h"
#include "fileimpl_path.h"
#include "fileimpl_state.h"
#include "scriptcutter.h"
#include "scriptutil/cmdnameconvert.h"
#include "scriptutil/scriptescape.h"
#include "scriptutil/convertdatastore.h"
#include "scriptutil/slotconvert.h"
#include "scriptutil/tscriptfileimpl.h"
#include "xqplatform/hostapi.h"
#include "textescape.h"
#include "utf8check.h"
#include "writtenform.h"

namespace NSXQ_script {

namespace {

// The last part of a target's path and what comes before it.
void SplitTargetName(const std::string& path, std::string& dir, std::string& name) {
    const size_t slash = path.rfind('/');
    dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// A line longer than this is broken before the next parameter or value.
constexpr unsigned long kWrapColumn = 80;
const char kLineBreak[] = "\n  ";
constexpr size_t kAppendBlock = 254;
constexpr size_t kWriteBufferBytes = 64 * 1024;

const NSXQ_util::CProcID kWriterProc(3022, 0);
const NSXQ_util::CProcID kPlainWriterProc(178, 0);

// The text form of a value; a stored text is used in place.
const std::string& ValueText(const XQValue& value, std::string& scratch) {
    if (value.type() == RWDBValue::String) return value.text();
    scratch = value.asString().std();
    return scratch;
}

// Appends a name or value that is written as it stands: a 32-bit whole number (its decimal
// text is plain), or a text its maker marked plain. False, nothing appended, for any other.
[[gnu::always_inline]] inline bool AppendPlainValue(CommandText& out, const XQValue& value, size_t& written) {
    if (value.type() == RWDBValue::Int) {
        const long number = value.wholeNumber();
        if (number < INT32_MIN || number > INT32_MAX) return false;  // written quoted
        char digits[16];
        const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, number);
        written = static_cast<size_t>(end.ptr - digits);
        out.Append(digits, written);
        return true;
    }
    if (!value.markedPlain()) return false;
    out.Append(value.text());
    written = value.text().size();
    return true;
}

// How many of the values, from the first, have a text form.
size_t TextValueCount(const std::vector<XQValue>& values) {
    size_t count = 0;
    while (count < values.size() && values[count].canConvert(RWDBValue::String)) ++count;
    return count;
}

// One whole quoted string: it opens with a double quote and its first double quote not taken
// by a backslash is its last character.
bool IsOneQuotedString(const std::string& t) {
    if (t.size() < 2 || t[0] != '"') return false;
    for (size_t i = 1; i < t.size(); ++i) {
        if (t[i] == '\\') {
            ++i;
            continue;
        }
        if (t[i] == '"') return i == t.size() - 1;
    }
    return false;
}

// Any other text in double quotes, with its untaken double quotes (and a last lone backslash)
// escaped, so that it stays one value and cannot end its command.
const std::string& QuotedText(const std::string& text, std::string& quoted) {
    quoted.reserve(text.size() + 2);
    quoted.assign(1, '"');
    const char* const end = text.data() + text.size();
    for (const char* at = text.data(); at < end; ++at) {
        const char* special = NextEscapable(at, end);
        quoted.append(at, static_cast<size_t>(special - at));
        if (special == end) break;
        // A backslash keeps what it takes; a double quote gets one.
        at = special;
        quoted += '\\';
        if (*at == '"') quoted += '"';
        else quoted += at + 1 < end ? *++at : '\\';
    }
    quoted += '"';
    return quoted;
}

}  // namespace

namespace {

// The writer's texts of one command, kept by the thread from one command to the next so that
// each command does not allocate them again; a text grown past the cap by one huge command is
// let go.
struct TWriteTexts {
    std::string name;
    WriteScratch scratch;
};
thread_local TWriteTexts t_writeTexts;

constexpr size_t kMaxKeptText = 64 * 1024;

void LetGoOfHuge(std::string& text) {
    if (text.capacity() > kMaxKeptText) std::string().swap(text);
}

void LetGoOfHuge(TWriteTexts& texts) {
    for (std::string* text : {&texts.name, &texts.scratch.number, &texts.scratch.quoted, &texts.scratch.converted,
                              &texts.scratch.unmarked, &texts.scratch.shielded})
        LetGoOfHuge(*text);
}

void RecordWriteError() { XQScriptErrMgr::Instance()->m_errorCode = static_cast<int32_t>(kScriptWriteErrorCode); }

// The old escaping scheme takes a backslash before a single quote for an escape, and then
// leaves an odd run of backslashes before the quote whole: a text of two backslashes and a
// quote, stored as four backslashes and the quote, would read back with three. One more
// backslash before a quote that follows an escaped backslash reads back right under both
// schemes.
const std::string& ShieldQuotesAfterBackslashes(const std::string& quoted, std::string& out) {
    if (quoted.find("\\'") == std::string::npos) return quoted;
    out.clear();
    bool afterEscape = false;  // the last character was one a backslash took
    for (size_t i = 0; i < quoted.size(); ++i) {
        const char c = quoted[i];
        if (c == '\\' && i + 1 < quoted.size()) {
            out += c;
            out += quoted[++i];
            afterEscape = quoted[i] == '\\';
            continue;
        }
        if (c == '\'' && afterEscape) out += '\\';
        out += c;
        afterEscape = false;
    }
    return out;
}

bool HoldsBoardInfoMarker(const char* text, size_t length) {
    return std::string_view(text, length).find(kBoardInfoMarker) != std::string_view::npos;
}

// A quoted text with a backslash between "/" and "*" of every board-info marker, which the
// current escaping scheme takes away again on reading ("\*" is "*"). The "*" of a marker is
// never taken by a backslash before it (the "/" stands there), so the text stays one string.
const std::string& BreakBoardInfoMarkers(const std::string& quoted, std::string& out) {
    out.clear();
    size_t from = 0;
    for (size_t at = quoted.find(kBoardInfoMarker); at != std::string::npos; at = quoted.find(kBoardInfoMarker, from)) {
        out.append(quoted, from, at + 1 - from);
        out += '\\';
        from = at + 1;
    }
    out.append(quoted, from, std::string::npos);
    return out;
}

}  // namespace

size_t TScriptFileImpl::Impl::AppendWritable(CommandText& out, const std::string& text, bool lists,
                                             WriteScratch& scratch) {
    // A plain text is ASCII without NUL: the same bytes in every encoding.
    if (IsPlainScriptText(text, lists)) {
        out.Append(text);
        return text.size();
    }
    const std::string* writable = IsOneQuotedString(text) ? &text : &QuotedText(text, scratch.quoted);
    writable = &ShieldQuotesAfterBackslashes(*writable, scratch.shielded);
    if (HoldsBoardInfoMarker(writable->data(), writable->size())) {
        if (VersionAsRead() >= kCurrentEscapeVersion) {
            writable = &BreakBoardInfoMarkers(*writable, scratch.unmarked);
        } else {
            m_bMarkerRefused = true;  // the old scheme keeps any backslash before "*"
        }
    }
    const size_t length = ::strnlen(writable->data(), writable->size());
    if (SameInUtf8(writable->data(), length, m_self.m_strEncoding)) {
        out.Append(writable->data(), length);  // no conversion: straight into the command
    } else {
        scratch.converted.clear();
        AppendForFile(scratch.converted, writable->data(), length);
        out.Append(scratch.converted);
    }
    return writable->size();
}

void TScriptFileImpl::Impl::AppendForFile(std::string& out, const char* text, size_t length) {
    length = ::strnlen(text, length);
    if (SameInUtf8(text, length, m_self.m_strEncoding)) {
        out.append(text, length);
        return;
    }
    std::string in(text, length);
    std::string converted;
    if (OrbGlobalUtils::OrbCodeSetConvert(kScriptEncodingUTF8, m_self.m_strEncoding.c_str(), in, converted) == 0) {
        out.append(converted.data(), ::strnlen(converted.data(), converted.size()));
        return;
    }
    // Stored files rely on the fallback; the caller learns of it (GetEncodingFallback).
    if (!m_bEncodingFellBack) {
        m_bEncodingFellBack = true;
        m_strFallbackText = in;
    }
    if (OrbGlobalUtils::OrbCodeSetConvert(kScriptEncodingUTF8, OtherEncoding(m_self.m_strEncoding), in, converted) !=
        0) {
        XQTRACE("Script export write string failed! It will write originally str. %s to %s", in.c_str(),
                m_self.m_strEncoding.c_str());
        out += in;
        return;
    }
    XQTRACE("Script export string not in %s, written in %s: %s", m_self.m_strEncoding.c_str(),
            OtherEncoding(m_self.m_strEncoding), in.c_str());
    out.append(converted.data(), ::strnlen(converted.data(), converted.size()));
}

bool TScriptFileImpl::Impl::WriteBytes(const char* bytes, size_t length) {
    if (std::fwrite(bytes, 1, length, m_pFile) != length) return false;
    return std::ferror(m_pFile) == 0;
}

bool TScriptFileImpl::Impl::WriteString(const char* text) {
    if (!m_pFile || m_nOpenMode != kOpenWriting) return false;
    if (!text || !*text) return true;
    std::string out;
    AppendForFile(out, text, std::strlen(text));
    return WriteBytes(out.data(), out.size());
}

void TScriptFileImpl::Impl::TakeWriteNEID(const char* neName) {
    m_idCurNE = GetNEIDFromFileName(neName) & 0xFFFFFFFFul;
    XQConvertDataStorage* store = XQConvertDataStorage::Instance();
    m_bSlotConvert = m_idCurNE == 0 || (store && store->IsNEINDEVMap(m_idCurNE));
}

bool TScriptFileImpl::Impl::OpenForWrite(unsigned int scriptType, const TFileReplacement& replacement, int userId,
                                         bool writeHeader) {
    if (!replacement.Ok()) return false;
    std::string dir, name;
    SplitTargetName(replacement.Target(), dir, name);
    const bool opened =
        OpenForWrite(scriptType, replacement.Dir().c_str(), replacement.Name().c_str(), userId, writeHeader);
    TakeWriteNEID(name.c_str());
    m_strFileName = name;
    return opened;
}

bool TScriptFileImpl::Impl::OpenForWriteNoHead(const TFileReplacement& replacement) {
    if (!replacement.Ok()) return false;
    std::string dir, name;
    SplitTargetName(replacement.Target(), dir, name);
    const bool opened = OpenForWriteNoHead(replacement.Dir().c_str(), replacement.Name().c_str(), true);
    m_strFileName = name;
    return opened;
}

bool TScriptFileImpl::Impl::FinishWrite() {
    if (!m_pFile || m_nOpenMode != kOpenWriting) return false;
    const bool flushed = std::fflush(m_pFile) == 0;
    return CloseFile() && flushed;
}

bool TScriptFileImpl::Impl::OpenForWrite(unsigned int scriptType, const char* dir, const char* fileName, int userId,
                                         bool writeHeader) {
    if (!fileName) return false;
    TakeWriteNEID(fileName);
    XQConvertDataStorage* store = XQConvertDataStorage::Instance();
    std::string path;
    int mode = writeHeader ? NSXQ_util::COrbAppFile::ModeWriteWithHeader : NSXQ_util::COrbAppFile::ModeWrite;
    if (!OpenWriteFile(dir, fileName, mode, kWriterProc, path)) return false;
    bool headerOk = true;
    if (!m_pFile) {
        XQTRACE("Open Script File for write error!filename:%s, lasterr:%d\n", path.c_str(), ScriptLastError());
    } else {
        SetSlotFlagsFromCfg();
        if (writeHeader) {
            // A type without a title gives a shorter header; only bytes the file did not take fail the open.
            WriteMemberHeader(scriptType, userId);
            headerOk = std::fflush(m_pFile) == 0 && std::ferror(m_pFile) == 0;
            if (!headerOk)
                XQTRACE("Script header write failed!filename:%s, lasterr:%d\n", path.c_str(), ScriptLastError());
        }
    }
    if (store) store->PrepareScriptOper(m_bSlotFlag11, m_bHasSlotFlag);
    return m_pFile != nullptr && headerOk;
}

bool TScriptFileImpl::Impl::OpenForWriteNoHead(const char* dir, const char* fileName, bool withHeaderMode) {
    if (!fileName) return false;
    std::string path;
    int mode = withHeaderMode ? NSXQ_util::COrbAppFile::ModeWriteWithHeader : NSXQ_util::COrbAppFile::ModeWrite;
    return OpenWriteFile(dir, fileName, mode, kPlainWriterProc, path) && m_pFile != nullptr;
}

bool TScriptFileImpl::Impl::OpenWriteFile(const char* dir, const char* fileName, int mode,
                                          const NSXQ_util::CProcID& proc, std::string& path) {
    if (!BuildScriptPath(dir, fileName, path)) return false;
    if (dir && *dir) m_strDir = dir;
    m_strFileName = fileName;

    CloseFile();
    m_pAppFile = new NSXQ_util::COrbAppFile();
    m_nOpenMode = kOpenWriting;
    if (m_pAppFile->Open(path.c_str(), mode, 0, proc) != 0) return false;
    m_pFile = m_pAppFile->GetFile();
    // Set before the first write: a file of many short lines goes out in fewer, larger writes.
    // The buffer outlives the stream: the file is closed before it or the object goes.
    if (m_pFile) {
        if (!m_pWriteBuffer) m_pWriteBuffer.reset(new char[kWriteBufferBytes]);
        std::setvbuf(m_pFile, m_pWriteBuffer.get(), _IOFBF, kWriteBufferBytes);
    }
    return true;
}

bool TScriptFileImpl::Impl::OpenForWriteNoHead(const char* dir, const char* fileName) {
    return OpenForWriteNoHead(dir, fileName, true);
}

bool TScriptFileImpl::Impl::OpenForAppend(const char* dir, const char* srcName, const char* dstName) {
    std::string srcPath, dstPath;
    if (!srcName || !dstName || !BuildScriptPath(dir, dstName, dstPath) || !BuildScriptPath(dir, srcName, srcPath))
        return false;
    CloseFile();
    m_strFileName = dstName;
    m_strDir = dir ? dir : "";
    m_nOpenMode = kOpenWriting;

    // Appending a file to itself would read what it has just written, without end.
    struct stat srcStat {
    }, dstStat{};
    if (srcPath == dstPath ||
        (ORB_OS::stat(srcPath.c_str(), &srcStat) == 0 && ORB_OS::stat(dstPath.c_str(), &dstStat) == 0 &&
         srcStat.st_dev == dstStat.st_dev && srcStat.st_ino == dstStat.st_ino)) {
        XQTRACE("Append Script File to itself refused!filename:%s\n", srcPath.c_str());
        return false;
    }

    m_pFile = ORB_OS::fopen(dstPath.c_str(), "a", "UTF-8");
    if (!m_pFile) {
        XQTRACE("Open Script File for write error!filename:%s, lasterr:%d\n", dstPath.c_str(), ScriptLastError());
        return false;
    }
    FILE* src = ORB_OS::fopen(srcPath.c_str(), "r", "UTF-8");
    if (!src) {
        XQTRACE("Open Script File for read error!filename:%s, lasterr:%d\n", srcPath.c_str(), ScriptLastError());
        return false;
    }
    char block[kAppendBlock];
    bool copied = true;
    for (;;) {
        size_t got = std::fread(block, 1, sizeof block, src);
        if (got > 0 && std::fwrite(block, 1, got, m_pFile) != got) {
            copied = false;
            break;
        }
        if (got < sizeof block) break;
    }
    copied = copied && std::ferror(src) == 0 && std::fflush(m_pFile) == 0 && std::ferror(m_pFile) == 0;
    if (!copied) XQTRACE("Append Script File fails!filename:%s, lasterr:%d\n", dstPath.c_str(), ScriptLastError());

    if (std::fclose(src) != 0) {
        XQTRACE("Close Script File fails!filename:%s, lasterr:%d\n", srcPath.c_str(), ScriptLastError());
        return false;
    }
    int closed = std::fclose(m_pFile);
    m_pFile = nullptr;
    if (closed != 0) {
        XQTRACE("Close Script File fails!filename:%s, lasterr:%d\n", dstPath.c_str(), ScriptLastError());
        return false;
    }
    // The source goes only when all of its bytes are in the destination.
    if (!copied) return false;
    if (ORB_OS::unlink(srcPath.c_str(), "UTF-8") != 0) {
        XQTRACE("Delete Script File fails!filename:%s, lasterr:%d\n", srcPath.c_str(), ScriptLastError());
        return false;
    }
    if (ORB_OS::rename(dstPath.c_str(), srcPath.c_str(), -1, "UTF-8") == -1) {
        XQTRACE("rename Script File fails!filename:%s, lasterr:%d\n", dstPath.c_str(), ScriptLastError());
        return false;
    }
    return true;
}

void TScriptFileImpl::Impl::ConvertMMLParaStruct(const MMLParaStruct& para, RWCString& name,
                                                 std::vector<RWCString>& values) {
    values.clear();
    name = para.paraName.asString();
    size_t count = TextValueCount(para.paraValues);
    values.reserve(count);
    for (size_t i = 0; i < count; ++i) values.push_back(para.paraValues[i].asString());
}

void TScriptFileImpl::Impl::WriteParaList(const std::vector<MMLParaStruct>& paraList, unsigned long& column,
                                          CommandText& out, WriteScratch& scratch) {
    // A name (lists false) or a value into `out`; the bytes it took.
    auto appendValue = [&](const XQValue& value, bool lists) {
        size_t written = 0;
        if (AppendPlainValue(out, value, written)) return written;
        return AppendWritable(out, ValueText(value, scratch.number), lists, scratch);
    };
    bool first = true;
    for (const MMLParaStruct& para : paraList) {
        const std::string& stored = ValueText(para.paraName, scratch.number);
        if (stored.empty()) {
            XQTRACE("TScriptFileImpl::WriteParaList, ParaName is empty.\n");
            continue;
        }
        if (!first) out.Append(", ", 2);
        first = false;
        column += 2;
        if (column > kWrapColumn) {
            out.Append(kLineBreak, sizeof kLineBreak - 1);
            column = 2;
        }
        column += appendValue(para.paraName, false) + 1;
        out.Append('=');

        size_t count = TextValueCount(para.paraValues);
        for (size_t i = 0; i < count; ++i) {
            if (i > 0) out.Append('&');
            column += appendValue(para.paraValues[i], true) + 1;
            if (column > kWrapColumn && i + 1 < count) {
                out.Append(kLineBreak, sizeof kLineBreak - 1);
                column = 2;
            }
        }
        for (size_t g = 0; g < para.objectGroups.size(); ++g) {
            if (g > 0) out.Append('&');
            out.Append('{');
            WriteParaList(para.objectGroups[g], column, out, scratch);
            out.Append('}');
        }
    }
}

bool TScriptFileImpl::Impl::GetEncodingFallback(std::string& text) const {
    if (m_bEncodingFellBack) text = m_strFallbackText;
    return m_bEncodingFellBack;
}

bool TScriptFileImpl::Impl::RefuseBoardInfoMarker(const std::string& name) {
    const unsigned long version = VersionAsRead();
    m_strWriteFailure = std::string("a text holds the board-info marker \"") + kBoardInfoMarker +
                        "\", which this file's escaping (script version " + ScriptVersionText(version) +
                        ") cannot write so that it reads back";
    XQTRACE("Script export write command refused!filename:%s, cmd:%s: %s.", m_strFileName.c_str(), name.c_str(),
            m_strWriteFailure.c_str());
    RecordWriteError();
    return false;
}

void TScriptFileImpl::Impl::NoteWriteFailure(const char* what, const std::string& name) {
    const int error = ScriptLastError();
    m_strWriteFailure = std::string("the file did not take the ") + what + ": " + std::strerror(error);
    XQTRACE("Script export write %s failed!filename:%s, cmd:%s, lasterr:%d\n", what, m_strFileName.c_str(),
            name.c_str(), error);
    RecordWriteError();
}

bool TScriptFileImpl::Impl::WriteCommand(TScriptCmd& cmd) {
    m_bEncodingFellBack = false;
    m_strFallbackText.clear();
    m_strWriteFailure.clear();
    m_bMarkerRefused = false;
    if (!m_pFile || m_nOpenMode != kOpenWriting) {
        m_strWriteFailure = "the file is not open for writing";
        return false;
    }
    if (m_bSlotConvert) ConvertCmdSlot(cmd);
    if (cmd.GetSize() == 0) return true;

    TWriteTexts& kept = t_writeTexts;
    LetGoOfHuge(kept);
    std::string& name = kept.name;
    if (!CmdNameConvert::GetCorrespondCmdName(name, cmd.GetCmdCode())) name.clear();
    bool written;
    if (name.empty()) {
        // A comment: the first text of each parameter, escapes restored.
        std::string out;
        for (int i = 0; i < cmd.GetSize(); ++i) {
            RWCString paraName;
            std::vector<RWCString> texts;
            cmd.GetPara(static_cast<unsigned int>(i), paraName, texts, 0);
            if (!texts.empty()) AppendForFile(out, texts.front().data(), texts.front().length());
        }
        // A comment has no escapes: nothing can stand between "/" and "*".
        if (HoldsBoardInfoMarker(out.data(), out.size())) return RefuseBoardInfoMarker("(comment)");
        out += '\n';
        written = WriteBytes(out.data(), out.size());
    } else {
        CommandText out(m_strWriteBuf);
        WriteScratch& scratch = kept.scratch;
        scratch.converted.clear();
        out.Append(':');
        AppendForFile(scratch.converted, name.data(), name.size());
        out.Append(scratch.converted);
        out.Append(":{", 2);
        unsigned long column = name.size() + 3;
        WriteParaList(cmd.GetParaList(), column, out, scratch);
        if (m_bMarkerRefused || HoldsBoardInfoMarker(name.data(), name.size())) return RefuseBoardInfoMarker(name);
        out.Append("};\n\n", 4);
        written = WriteBytes(out.Data(), out.Length());
    }
    if (written) return true;
    NoteWriteFailure(name.empty() ? "comment" : "command", name);
    return false;
}

void TScriptFileImpl::Impl::WriteAnnotationCommand(const char* text) {
    m_bEncodingFellBack = false;
    m_strFallbackText.clear();
    m_strWriteFailure.clear();
    if (!text) return;
    if (!m_pFile || m_nOpenMode != kOpenWriting) {
        m_strWriteFailure = "the file is not open for writing";
        return;
    }
    if (std::strstr(text, kBoardInfoMarker)) {
        RefuseBoardInfoMarker("(annotation)");
        return;
    }
    if (WriteString(text)) return;
    NoteWriteFailure("annotation", "(annotation)");
}

}  // namespace NSXQ_script
