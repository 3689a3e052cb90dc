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
// The script type whose title the error list carries.
constexpr unsigned int kErrListScriptType = 7;

// A text as one line: line ends become blanks.
std::string OneLine(const char* text) {
    std::string line(text ? text : "");
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line;
}

int Signed(uint32_t value) { return static_cast<int32_t>(value); }
int High16(uint32_t value) { return static_cast<int>(value >> 16); }
int Low16(uint32_t value) { return static_cast<int>(value & 0xFFFF); }

// Formats are literals at each call, so that the compiler checks them against the arguments.
std::string ExportHead(size_t count) {
    std::string head;
    NSXQ_util::XQFormat(head, "ErrList for export:(Total count %d)\n", static_cast<int>(count));
    return head;
}

std::string ErrListBody(const TScriptManagementResult& result, const char* userName, unsigned long fileVersion) {
    THeaderLines lines;
    lines.management = InstallationManagementLine(false);
    lines.version = FormatScriptVersion(kErrListScriptVersion);
    lines.blankBeforeTitle = true;
    lines.titled = true;
    lines.title = ScriptTypeTitle(kErrListScriptType);
    lines.createdBy = " by ";
    lines.user = OneLine(userName);
    std::string text = HeaderText(lines).Whole();
    std::string piece;
    if (!result.m_operResultList.empty()) {
        text += ExportHead(result.m_operResultList.size());
        for (const auto& r : result.m_operResultList) {
            NSXQ_util::XQFormat(piece, "ErrorCode:%d(0x%X), NEId:%d-%d, ConfigItem(%d)\n", Signed(r.errorCode),
                                r.errorCode, High16(r.neId), Low16(r.neId), Signed(r.configItem));
            text += piece;
        }
    }
    if (!result.m_portOperResultList.empty()) {
        text += ExportHead(result.m_portOperResultList.size());
        for (const auto& r : result.m_portOperResultList) {
            NSXQ_util::XQFormat(piece,
                                "ErrorCode:%d(0x%X), NEId:%d-%d, ShelfID: %d, SlotID:%d, PortID:%d, ConfigItem(%d)\n",
                                Signed(r.errorCode), r.errorCode, High16(r.neId), Low16(r.neId), High16(r.shelfSlot),
                                Low16(r.shelfSlot), Signed(r.portId), Signed(r.configItem));
            text += piece;
        }
    }
    if (!result.m_scriptResultList.empty()) {
        NSXQ_util::XQFormat(piece, "// Imported file version:0x%x\n\nErrList for import:(Total count %d)\n",
                            static_cast<uint32_t>(fileVersion), static_cast<int>(result.m_scriptResultList.size()));
        text += piece;
        for (const auto& r : result.m_scriptResultList) {
            std::string fileName = OneLine(r.fileName.data());
            if (r.description.length() == 0)
                NSXQ_util::XQFormat(piece, "ErrorCode:%d(%x), Filename:%s, Line(%d)\n", Signed(r.errorCode),
                                    r.errorCode, fileName.c_str(), r.lineNo);
            else
                NSXQ_util::XQFormat(piece, "ErrorCode:%d(%x), Filename:%s, Line(%d), %s\n", Signed(r.errorCode),
                                    r.errorCode, fileName.c_str(), r.lineNo, OneLine(r.description.data()).c_str());
            text += piece;
        }
    }
    text += "\n//End\n";
    return text;
}

}  // namespace

bool WriteErrInfo(const char* cpErrFileName, TScriptManagementResult& result, char* userName,
                  unsigned long importedFileVersion) {
    if (!(cpErrFileName && userName)) {
        XQ_ASSERT(cpErrFileName && userName);
        return false;
    }
    if (result.m_operResultList.empty() && result.m_portOperResultList.empty() && result.m_scriptResultList.empty())
        return true;
    NSXQ_util::COrbAppFile file(cpErrFileName, NSXQ_util::COrbAppFile::ModeWrite, 0, kErrListProc);
    if (file.GetResult() != 0) {
        XQTRACE("open ErrFile:%s fail!errCode:%d!", cpErrFileName, file.GetResult());
        return false;
    }
    FILE* fp = file.GetFile();
    std::string body = ErrListBody(result, userName, importedFileVersion);
    bool written =
        std::fwrite(body.data(), 1, body.size(), fp) == body.size() && std::fflush(fp) == 0 && std::ferror(fp) == 0;
    if (file.Close() != 0) written = false;
    if (!written) XQTRACE("write ErrFile:%s fail!lasterr:%d!", cpErrFileName, ScriptLastError());
    return written;
}

}  // namespace NSXQ_script
