// Reading a script file for the tool: the commands as an import task gets them, and the
// command texts with their place in the file for pointing at errors.
#pragma once

#include <scriptutil/scriptutil.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace xqscript {

std::string VersionText(unsigned long version);
// Parses "a.b.c.d" (each 0..255); false for anything else.
bool ParseVersionText(const std::string& text, unsigned long& version);

// A script opened as an import opens it (stream mode of the library's reader).
class ImportReader {
public:
    // False when the file cannot be opened.
    bool Open(const std::string& path);
    // The next command the import would get; false at the end. Reports progress by bytes read.
    bool Next(NSXQ_script::TScriptCmd& cmd);
    // Commands the reader refused so far (their lines are those of the ";").
    std::vector<NSXQ_script::TScriptResult> Refused() const { return m_file->GetCmdAnalyzedResult(); }
    // What the reader took from the header.
    const NSXQ_script::TScriptHeaderFacts& Header() const { return m_file->GetHeaderFacts(); }
    // Bytes read so far and in all.
    long Position() const;
    long Size() const { return m_lSize; }

private:
    std::unique_ptr<NSXQ_script::TScriptFileImpl> m_file;
    long m_lSize = 0;
    long m_lReported = 0;  // bytes reported to the gauge
    bool m_bStarted = false;
};

// The command texts of a file, each with the raw bytes it was cut from, so that a place in a
// text can be traced back to a line and column of the file.
class CommandTextCursor : public NSXQ_script::TScriptStream {
public:
    CommandTextCursor(FILE* fp, const std::string& encoding);
    // The next command text and the line of its end; 0 at the end of the input.
    unsigned long Next(RWCString& text);
    // The 1-based line and column (in characters) of the file where byte `offset` of the last
    // text stands (offset = text size: just after its last character).
    void Locate(const std::string& text, size_t offset, unsigned long& line, unsigned long& column) const;
    // True when the last text was given empty because its raw form was too long.
    bool LastWasTooLong() const { return m_nRawBytes > NSXQ_script::kMaxCommandTextBytes; }

private:
    bool GetNextChar(char& c) override;

    FILE* m_pFile;
    std::string m_raw;           // raw bytes of the current text, up to a bound
    size_t m_nRawBytes = 0;      // all raw bytes of the current text
    unsigned long m_ulLine = 1, m_ulColumn = 1;          // place of the next byte
    unsigned long m_ulRawLine = 1, m_ulRawColumn = 1;    // place of m_raw's first byte
};

}  // namespace xqscript
