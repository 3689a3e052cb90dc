// The pieces of the script file header: titles, version texts, the 512-byte probe and the
// factory's header writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "scriptutil/scriptheader.h"
#include "scriptutil/tfilename.h"  // ScriptTypeTitle

namespace NSXQ_script {

// Bytes of a file's start searched for header markers.
constexpr size_t kHeadProbeSize = 512;

// "a.b.c.d" of a 32-bit version, most significant byte first.
std::string FormatScriptVersion(unsigned long version);

// The current local time as "%Y-%m-%d %H:%M:%S".
std::string LocalTimeText();

// The first kHeadProbeSize bytes of `fp` up to the first zero byte (read from its start).
// With `readError`, a failed read sets it to the system's error number unless it holds one.
std::string ReadHeadProbe(FILE* fp, int* readError = nullptr);

// "V" hex, 2 characters, "R" 3 hex, "C" 2 hex, "B" 3 hex (exactly 15 characters): true and the
// version. False for any other text; `version` may then hold a partial value.
bool ParseFullVersionText(const std::string& text, unsigned long& version);
// "V" hex, 2 characters, "R" 3 hex, "C" 2 hex and one more character (exactly 12): true and
// the version with the first part raised by 2 and a last part of 0.
bool ParseShortVersionText(const std::string& text, unsigned long& version);

// The version a probe's EMS version marker names; `version` is left unchanged without one.
void ScanVersionInProbe(const std::string& probe, unsigned long& version);

// The facts of a probe's lines: whether an encoding line is there, the declared script
// version, the management-system version line and the title. The other members of `facts`
// are left as they are.
void ReadHeaderLines(const std::string& probe, TScriptHeaderFacts& facts);

// A header's lines as data. Every header writer (the member header, the factory's, the error
// list's, TScriptFileImpl::WriteHeader from a read header's facts) fills one and lays it out
// with HeaderText, so that the lines are typed out in one place.
struct THeaderLines {
    const char* slotFlag = nullptr;          // "1.1" or "1.0"; null: no slot-flag line
    std::string management;                  // the management-system line without its line end; empty: none
    std::string version;                     // "a.b.c.d" of the script version line; empty: none
    bool blankBeforeTitle = false;           // an empty line before the title (the error list's)
    bool titled = false;                     // the title and creation lines
    std::string title;                       // after "// "
    const char* createdBy = " Created by ";  // " by " in the error list
    std::string user;
    std::string encoding;  // the encoding line's name; empty: no encoding line
    int emptyLinesAfter = 0;
};

// A header in the pieces its writers write differently: the management-system line goes
// straight to the file, the others through the member writer's encoding conversion.
struct THeaderText {
    std::string slotLine, managementLine, rest;
    std::string Whole() const { return slotLine + managementLine + rest; }
};
THeaderText HeaderText(const THeaderLines& lines);

// This installation's management-system line, "// EMS version = " and the main configuration's
// "VER" ("unknown" when it has none); empty when the main configuration cannot be named, unless
// `unknownWithoutFile` asks for the "unknown" line then too.
std::string InstallationManagementLine(bool unknownWithoutFile);

// The host's name of user `userId` as one header line (cut at a line end and before the
// board-info marker).
std::string HeaderUserName(int userId);

// The header that the write factory puts in front of a new file, built whole and written with
// one fwrite, without encoding conversion.
class ScriptHeadWriter {
public:
    // `title` and `encoding` may be null (no title; "UTF-8").
    ScriptHeadWriter(FILE* fp, int userId, const char* title, const char* encoding)
        : m_pFile(fp), m_iUserId(userId), m_pTitle(title), m_pEncoding(encoding) {}
    ScriptHeadWriter(const ScriptHeadWriter&) = delete;
    ScriptHeadWriter& operator=(const ScriptHeadWriter&) = delete;

    // True when every byte of the header was written; false for a null stream.
    bool Write();
    // The text Write writes.
    const std::string& Text() const { return m_strText; }

private:
    void Build();

    FILE* m_pFile;
    int m_iUserId;
    const char* m_pTitle;
    const char* m_pEncoding;
    std::string m_strText;
};

}  // namespace NSXQ_script
