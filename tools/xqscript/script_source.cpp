/*
 * Reads a script through the library's reader and pairs each command with its place in the file.
 * The reader calls OnCommandText for each text it cuts, possibly several ahead of the command it
 * returns. NoteText turns refusals and doubtful bytes into findings and queues the places of built
 * texts, and Next() takes one queue entry per command. Callers open first, then alternate Next()
 * with TakeFindings(); PrintFindings sorts and writes the result.
 */
#include "script_source.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <iostream>

#include "number_check.h"
#include "tool.h"

namespace xqscript {

namespace {

// "/a.txt" gives "/" and "a.txt", "s/a.txt" gives "s" and "a.txt", and a bare "a.txt" gives an
// empty directory.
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

}  // namespace

std::string VersionText(unsigned long version) { return NSXQ_script::ScriptVersionText(version); }

bool ParseVersionText(const std::string& text, unsigned long& version) {
    return NSXQ_script::ParseScriptVersionText(text, version);
}

bool ImportReader::Open(const InputFile& input) {
    const bool opened = Open(input.Path());
    // Set after the call, because the other Open() stores the path as the name; messages should
    // show the input's own name.
    m_strName = input.Name();
    if (opened) return true;
    const int readError = m_file->GetReadError();
    Error(readError != 0 ? CannotRead(m_strName, readError) : CannotOpen(m_strName));
    return false;
}

bool ImportReader::Open(const std::string& path, bool places) {
    m_strName = path;
    std::string dir, name;
    SplitPath(path, dir, name);
    m_file = std::make_unique<NSXQ_script::TScriptFileImpl>();
    // Without the observer no text is told of, so `m_built` stays empty and Next() leaves `place`
    // untouched.
    if (places) m_file->SetReadObserver(this);
    if (!m_file->OpenForRead(8, dir.c_str(), name.c_str())) return false;
    struct stat st {};
    // The size serves progress only, so a failed stat gives 0 and does not fail the opening.
    m_lSize = ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
    return true;
}

bool ImportReader::Next(NSXQ_script::TScriptCmd& cmd, NSXQ_script::TSourcePlace& place) {
    if (!m_bStarted) {
        m_bStarted = true;
        m_file->GoToFirstCommand();
    }
    bool got = m_file->GetOneCommand(cmd);
    if (!got && ReadFailed() && !m_bReadFailureSaid) {
        m_bReadFailureSaid = true;
        Error(CannotRead(m_strName, m_file->GetReadError()));
    }
    // Built texts are queued in file order, one for each command, so the front entry belongs to
    // the command just returned even when the reader has cut further texts.
    if (got && !m_built.empty()) {
        place = m_built.front().place;
        m_start = m_built.front().start;
        m_built.pop_front();
    }
    // At the end the whole size counts as read, which completes the gauge: with 1000 bytes and 900
    // reported, the last step sends 100. After a jump back nothing is sent until the reading
    // passes the furthest point reported.
    long at = got ? Position() : m_lSize;
    if (at > m_lReported) {
        NSXQ_script::SendIncreaseGauge(static_cast<unsigned long>(at - m_lReported),
                                       m_file->GetScriptFileName().c_str());
        m_lReported = at;
    }
    return got;
}

bool ImportReader::ResumeAt(const TextStart& start) {
    // Marking the reading as started keeps Next() from going to the first command and undoing the
    // jump. The queued places belong to the old position and would be paired with the wrong
    // commands.
    m_bStarted = true;
    m_built.clear();
    m_textEnd = start;  // the reader tells of the text from there during the call
    return m_file->ResumeReadAt(start.position, start.line);
}

long ImportReader::Position() const { return m_file ? static_cast<long>(m_file->GetReadPosition()) : 0; }

std::vector<Finding> ImportReader::TakeFindings() {
    std::vector<Finding> out;
    out.swap(m_findings);
    return out;
}

void ImportReader::OnCommandText(const RWCString& text, const NSXQ_script::TCommandTextPlaces& places,
                                 NSXQ_script::CommandTextOutcome outcome) {
    NoteText(text, places, outcome);
    if (m_listener) m_listener(text, places, outcome);
}

void ImportReader::NoteText(const RWCString& text, const NSXQ_script::TCommandTextPlaces& places,
                            NSXQ_script::CommandTextOutcome outcome) {
    using NSXQ_script::CommandTextOutcome;
    // A text starts where the previous one ended, so the old end must be taken before the next
    // line overwrites it.
    const TextStart start = m_textEnd;
    m_textEnd = {m_file->GetReadPosition(), places.EndLine()};
    const size_t zero = text.std().find('\0');
    if (zero != std::string::npos && m_zeroByte.line == 0) m_zeroByte = places.Locate(text.std(), zero);
    // Tested before the outcome, so a refused or skipped text can get this finding besides its
    // own.
    if (places.InvalidBytes())
        m_findings.push_back({places.FirstInvalid(), Options().strict,
                              "bytes not valid in the declared encoding " + m_file->GetEncoding() +
                                  " (read in another encoding or as they are)"});
    switch (outcome) {
    case CommandTextOutcome::kBuilt:
        // Only built texts are queued; an entry for another outcome would shift the places of all
        // later commands.
        m_built.push_back({places.First(), start});
        NoteNarrowedNumbers(text, places);
        return;
    case CommandTextOutcome::kTooLong:
        m_findings.push_back(
            {places.First(), true,
             "command text longer than " + std::to_string(NSXQ_script::kMaxCommandTextBytes) + " bytes"});
        return;
    case CommandTextOutcome::kUnknown:
        m_findings.push_back({places.First(), false, "command without a code, skipped"});
        return;
    case CommandTextOutcome::kRefused: break;
    }
    if (places.EndedInString()) {
        const unsigned long opened = places.StringOpened().line;
        const unsigned long lines = places.EndLine() >= opened ? places.EndLine() - opened : 0;
        m_findings.push_back({places.StringOpened(), true,
                              "quoted text never closes: it runs to the end of the file, taking in " +
                                  std::to_string(lines) + " more line" + (lines == 1 ? "" : "s")});
        return;
    }
    // The reader's own reason, found under the bounds it applied.
    const NSXQ_script::MMLParseError& why = m_file->GetLastRefusal();
    // The parser's offset counts within the command text; Locate turns it into a place in the
    // file.
    m_findings.push_back({places.Locate(text.std(), why.offset), true, why.message});
}

// Only a text with a long run of digits is listed again.
void ImportReader::NoteNarrowedNumbers(const RWCString& text, const NSXQ_script::TCommandTextPlaces& places) {
    if (!MayHoldWideNumber(text.std())) return;
    NSXQ_script::MMLParseError error;
    NSXQ_script::MMLExpected next;
    NSXQ_script::ListCommandItems(text, m_items, error, next);
    CheckNumbers(text.std(), m_items, places, m_findings);
}

bool PrintFindings(std::ostream& out, const std::string& file, std::vector<Finding> findings) {
    // Findings at the same place keep the order in which they were found.
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
        return a.place.line != b.place.line ? a.place.line < b.place.line : a.place.column < b.place.column;
    });
    bool error = false;
    for (const auto& f : findings) {
        // Counted before the quiet test, which skips warnings only, so the result is the same with
        // and without --quiet.
        error = error || f.error;
        if (!f.error && Options().quiet) continue;
        out << file << ":" << f.place.line << ":" << f.place.column << ": " << (f.error ? "error" : "warning") << ": "
            << f.text << "\n";
    }
    return error;
}

}  // namespace xqscript
