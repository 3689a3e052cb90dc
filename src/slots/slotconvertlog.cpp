/*
 * Writes commands as readable text to the end of a log file. ConvertCmdSlot calls
 * LogSlotConvertedCmd before and after a conversion, so the two entries of a command can be
 * compared. The file is opened before FormatSlotLogCmd builds the text, and it is opened and
 * closed again for each entry. Failures are only traced and never reach the caller.
 */
#include "slotconvertlog.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "scriptutil/cmdnameconvert.h"
#include "xqplatform/hostapi.h"

namespace NSXQ_script {

const char* const kSlotConvertLogFile = "script/ConvertSlotResult.txt";

namespace {

const size_t kLogLineWidth = 80;
const char* const kContinuation = "\n  ";
// Has to match the number of blanks after the line feed in kContinuation, or the column count
// drifts.
const size_t kContinuationIndent = 2;

// The parameter's name and value texts, read by position.
void ReadPara(TScriptCmdRef& cmd, unsigned int index, RWCString& name, std::vector<RWCString>& values) {
    // A value without a text form ends the list; what was read before it is still logged.
    (void)cmd.GetPara(index, name, values, 0);
}

}  // namespace

std::string FormatSlotLogCmd(TScriptCmdRef& cmd) {
    std::string out;
    int size = cmd.GetSize();
    if (size <= 0) return out;
    unsigned int count = static_cast<unsigned int>(size);

    std::string cmdName;
    if (!CmdNameConvert::GetCorrespondCmdName(cmdName, cmd.GetCmdCode())) {
        // Without a name, only the first value of each parameter is written, one directly after
        // the other with no separator.
        for (unsigned int i = 0; i < count; ++i) {
            RWCString name;
            std::vector<RWCString> values;
            ReadPara(cmd, i, name, values);
            if (!values.empty()) out += values.front().std();
        }
        out += "\n";
        return out;
    }

    out = ":" + cmdName + ":{";
    // The three extra characters are the two colons and the brace, so the name "abc" starts at
    // column 6.
    size_t column = cmdName.size() + 3;
    bool first = true;
    for (unsigned int i = 0; i < count; ++i) {
        RWCString name;
        std::vector<RWCString> values;
        ReadPara(cmd, i, name, values);
        // Skipped before the separator is written, so a parameter without values leaves no stray
        // comma.
        if (values.empty()) {
            XQTRACE("ParaValue List is empty.\n");
            continue;
        }
        if (name.length() == 0) {
            XQTRACE("ParaName is empty when write command.\n");
            XQ_ASSERT(false);
            continue;
        }
        const char* separator = first ? "" : ", ";
        first = false;
        out += separator;
        column += std::char_traits<char>::length(separator);
        bool lastPara = i + 1 == count;
        // The width is tested between parameters, not inside them, so a line can run past 80. The
        // last parameter is not moved to a new line.
        if (column > kLogLineWidth && !lastPara) {
            out += kContinuation;
            column = kContinuationIndent;
        }
        out += name.std();
        out += "=";
        column += name.length() + 1;
        for (size_t j = 0; j < values.size(); ++j) {
            if (j) out += "&";
            column += values[j].length() + 1;
            out += values[j].std();
            // Breaks only when another value follows, so the continuation line starts with the "&"
            // that joins it.
            if (column > kLogLineWidth && j + 1 < values.size()) {
                out += kContinuation;
                column = kContinuationIndent;
            }
        }
    }
    out += "};\n\n";
    return out;
}

void LogSlotConvertedCmd(TScriptCmdRef& cmd) {
    std::string path = NSXQ_util::GetORBRootPath() + kSlotConvertLogFile;
    // Cleared so that the trace below does not show a number left by an earlier call.
    errno = 0;
    FILE* file = ORB_OS::fopen(path.c_str(), "a", "UTF-8");
    if (!file) {
        XQTRACE("Open file Log Converted Cmd Error! %d", errno);
        XQTRACE("Write cmd failed. cmdList size %d", 1);
        return;
    }
    std::string text = FormatSlotLogCmd(cmd);
    // An empty text, from a command without parameters, counts as written.
    bool written = text.empty() || std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Closing flushes the buffered text; a failure there is a write that did not complete.
    if (std::fclose(file) != 0) written = false;
    if (!written) XQTRACE("Write cmd failed. cmdList size %d", 1);
}

}  // namespace NSXQ_script
