// The error list file of an import or export task.
#include <cstdint>
#include <string>

#include "fileimpl_header.h"
#include "fileimpl_path.h"
#include "scriptutil/scripterrlist.h"
#include "scriptutil/tscriptfileimpl.h"
#include "xqplatform/hostapi.h"

namespace NSXQ_script {

namespace {

const NSXQ_util::CProcID kErrListProc(178, 0);
// Error lists always name this script version.
constexpr unsigned long kErrListScriptVersion = 0x02010302;
const char kExportHead[] = "ErrList for export:(Total count %d)\n";

// A text as one line: line ends become blanks.
std::string OneLine(const char* text) {
    // A null text gives an empty line.
    std::string line(text ? text : "");
    // Characters are replaced one for one, so the length stays the same and a CR LF pair becomes
    // two blanks.
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line;
}

// Codes from 0x80000000 up print as negative numbers: 0xFFFFFFFF shows as -1, which is why the
// formats below give the hexadecimal form as well.
int Signed(uint32_t value) { return static_cast<int32_t>(value); }
// Two 16-bit numbers share one 32-bit value: 0x00030005 splits into 3 here and 5 in Low16, so as
// an NE id it prints as 3-5.
int High16(uint32_t value) { return static_cast<int>(value >> 16); }
int Low16(uint32_t value) { return static_cast<int>(value & 0xFFFF); }

// Appends one formatted piece.
template <typename... Args>
void Append(std::string& text, const char* format, Args... args) {
    std::string piece;
    NSXQ_util::XQFormat(piece, format, args...);
    text += piece;
}

// Builds the whole text in memory. Head and end mark are always there, while each of the three
// sections appears only when its list has entries. The user name passes through OneLine, as a line
// break in it would end the comment line early.
std::string ErrListBody(const TScriptManagementResult& result, const char* userName, unsigned long fileVersion) {
    std::string text = "//{{script_version=" + FormatScriptVersion(kErrListScriptVersion) + "}}\n";
    text += "\n// Error List file\n// " + LocalTimeText() + " by " + OneLine(userName) + "\n";
    if (!result.m_operResultList.empty()) {
        Append(text, kExportHead, static_cast<int>(result.m_operResultList.size()));
        for (const auto& r : result.m_operResultList)
            Append(text, "ErrorCode:%d(0x%X), NEId:%d-%d, ConfigItem(%d)\n", Signed(r.errorCode), r.errorCode,
                   High16(r.neId), Low16(r.neId), Signed(r.configItem));
    }
    if (!result.m_portOperResultList.empty()) {
        Append(text, kExportHead, static_cast<int>(result.m_portOperResultList.size()));
        for (const auto& r : result.m_portOperResultList)
            Append(text, "ErrorCode:%d(0x%X), NEId:%d-%d, ShelfID: %d, SlotID:%d, PortID:%d, ConfigItem(%d)\n",
                   Signed(r.errorCode), r.errorCode, High16(r.neId), Low16(r.neId), High16(r.shelfSlot),
                   Low16(r.shelfSlot), Signed(r.portId), Signed(r.configItem));
    }
    if (!result.m_scriptResultList.empty()) {
        // The cast makes the argument fit %x where unsigned long has 64 bits.
        Append(text, "// Imported file version:0x%x\n\n", static_cast<uint32_t>(fileVersion));
        Append(text, "ErrList for import:(Total count %d)\n", static_cast<int>(result.m_scriptResultList.size()));
        for (const auto& r : result.m_scriptResultList) {
            std::string fileName = OneLine(r.fileName.data());
            // Without a description the line ends after the line number, so no dangling comma is
            // left.
            if (r.description.length() == 0)
                Append(text, "ErrorCode:%d(%x), Filename:%s, Line(%d)\n", Signed(r.errorCode), r.errorCode,
                       fileName.c_str(), r.lineNo);
            else
                Append(text, "ErrorCode:%d(%x), Filename:%s, Line(%d), %s\n", Signed(r.errorCode), r.errorCode,
                       fileName.c_str(), r.lineNo, OneLine(r.description.data()).c_str());
        }
    }
    text += "\n//End\n";
    return text;
}

}  // namespace

void WriteErrInfo(const char* cpErrFileName, TScriptManagementResult& result, char* userName,
                  unsigned long importedFileVersion) {
    if (!(cpErrFileName && userName)) {
        XQ_ASSERT(cpErrFileName && userName);
        return;
    }
    // Leaves before the file is opened for writing, so a result without entries creates no file
    // here.
    if (result.m_operResultList.empty() && result.m_portOperResultList.empty() && result.m_scriptResultList.empty())
        return;
    NSXQ_util::COrbAppFile file(cpErrFileName, NSXQ_util::COrbAppFile::ModeWrite, 0, kErrListProc);
    if (file.GetResult() != 0) {
        XQTRACE("open ErrFile:%s fail!errCode:%d!", cpErrFileName, file.GetResult());
        return;
    }
    FILE* fp = file.GetFile();
    WriteNMVersion(fp);
    std::string body = ErrListBody(result, userName, importedFileVersion);
    // fwrite may only fill the stream's buffer; the flush brings out errors such as a full disk.
    // ferror also catches an error that WriteNMVersion left on the stream, since the flag stays
    // set.
    bool written = std::fwrite(body.data(), 1, body.size(), fp) == body.size() && std::fflush(fp) == 0 &&
                   std::ferror(fp) == 0;
    // Closing happens whether or not the write succeeded, and a failure here counts as a failed
    // write too. The caller gets no result, so the trace is the only sign.
    if (file.Close() != 0) written = false;
    if (!written) XQTRACE("write ErrFile:%s fail!lasterr:%d!", cpErrFileName, ScriptLastError());
}

}  // namespace NSXQ_script
