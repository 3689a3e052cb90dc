// Reading a script file for the tool: the commands as an import task gets them, each with its
// place in the file, and what the reader refused or had to guess, with the place and reason.
#pragma once

#include <scriptutil/scriptutil.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "input_file.h"

namespace xqscript {

std::string VersionText(unsigned long version);
// Parses "a.b.c.d" (each 0..255); false for anything else.
bool ParseVersionText(const std::string& text, unsigned long& version);

// The text of a finding that one other text may mend, when the finding has such a fix: an
// enumerated text the table lacks, or a command name the catalogue lacks.
struct FindingFix {
    enum class Kind { kNone, kEnumText, kCommandName };
    Kind kind = Kind::kNone;
    NSXQ_script::TSourcePlace first;  // the text's first character
    NSXQ_script::TSourcePlace end;    // just after its last
    std::string word;                 // the text as read (a string without its quotes)
    bool quoted = false;              // written as a string
    unsigned long command = 0;        // kEnumText: the command's code
    std::string para;                 // kEnumText: the parameter
};

// A finding about the input at a place of the file.
struct Finding {
    NSXQ_script::TSourcePlace place;
    bool error;
    std::string text;
    FindingFix fix = {};
};

// Prints "FILE:LINE:COL: error|warning: TEXT" for each finding, in the order of their places
// (warnings only without --quiet); true when one of them is an error.
bool PrintFindings(std::ostream& out, const std::string& file, std::vector<Finding> findings);

// Where a command's text starts in its file: the reader can go on from there again.
struct TextStart {
    uint64_t position = 0;  // of the byte after the text before it
    unsigned long line = 1;
};

// A script opened as an import opens it (stream mode of the library's reader), with the
// reader's source places: one reading pass gives the commands and every finding.
class ImportReader : private NSXQ_script::TScriptReadObserver {
public:
    // False when the file cannot be opened. Without `places` the reader keeps no source places
    // (it reads faster): Next() gives no place, TakeFindings() nothing, and RefusedAny() tells
    // whether the reader refused a command text.
    bool Open(const std::string& path, bool places = true);
    // Opens what `input` made readable; false, with "cannot open NAME: reason" said, when the
    // reader cannot open it.
    bool Open(const InputFile& input);
    // The next command the import would get and the place of its first character; false at
    // the end, and at a read of the file that failed (said once: "cannot read NAME: reason";
    // ReadFailed() then tells). Reports progress by bytes read.
    bool Next(NSXQ_script::TScriptCmd& cmd, NSXQ_script::TSourcePlace& place);
    // Where the text of the command Next() last gave starts.
    const TextStart& Start() const { return m_start; }
    // Goes on reading at `start` (a Start() of a reading of the same file): the next Next()
    // gives the command that starts there. What the reader finds meanwhile is found again (a
    // caller that said it before drops TakeFindings()). False when the reader cannot go there.
    bool ResumeAt(const TextStart& start);
    // What the reader refused so far (with the parser's reason), strings that never closed and
    // bytes not valid in the declared encoding (errors with --strict); emptied by the call.
    std::vector<Finding> TakeFindings();
    // The place of the first zero byte in a command text read so far; false when none.
    bool FirstZeroByte(NSXQ_script::TSourcePlace& place) const {
        place = m_zeroByte;
        return m_zeroByte.line != 0;
    }
    // Also told of every command text the reader cuts, after the reader's own findings on it.
    using TextListener = std::function<void(const RWCString& text, const NSXQ_script::TCommandTextPlaces& places,
                                            NSXQ_script::CommandTextOutcome outcome)>;
    void SetTextListener(TextListener listener) { m_listener = std::move(listener); }
    // During the listener's call: the command name the reader's parser read from the text.
    const RWCString& CommandName() const { return m_file->GetLastCommandName(); }
    // True when the reader refused a command text so far (refusals, too long texts; not
    // commands of unknown name).
    bool RefusedAny() const { return m_file && !m_file->GetCmdAnalyzedResult().empty(); }
    // A read of the file failed: the reading ended before its end.
    bool ReadFailed() const { return m_file && m_file->GetReadError() != 0; }
    // What the reader took from the header.
    const NSXQ_script::TScriptHeaderFacts& Header() const { return m_file->GetHeaderFacts(); }
    // Bytes read so far and in all.
    long Position() const;
    long Size() const { return m_lSize; }

private:
    void OnCommandText(const RWCString& text, const NSXQ_script::TCommandTextPlaces& places,
                       NSXQ_script::CommandTextOutcome outcome) override;
    void NoteText(const RWCString& text, const NSXQ_script::TCommandTextPlaces& places,
                  NSXQ_script::CommandTextOutcome outcome);
    // Whole numbers of a built text that the reader narrowed to another number.
    void NoteNarrowedNumbers(const RWCString& text, const NSXQ_script::TCommandTextPlaces& places);

    std::unique_ptr<NSXQ_script::TScriptFileImpl> m_file;
    struct Built {
        NSXQ_script::TSourcePlace place;
        TextStart start;
    };
    std::deque<Built> m_built;  // commands read ahead
    TextStart m_textEnd;        // where the last text told of ended
    TextStart m_start;          // of the command Next() last gave
    std::vector<Finding> m_findings;
    std::vector<NSXQ_script::MMLTextItem> m_items;  // of the last text listed again
    TextListener m_listener;
    NSXQ_script::TSourcePlace m_zeroByte;
    long m_lSize = 0;
    std::string m_strName;  // the file as messages name it
    long m_lReported = 0;   // bytes reported to the gauge
    bool m_bStarted = false;
    bool m_bReadFailureSaid = false;
};

}  // namespace xqscript
