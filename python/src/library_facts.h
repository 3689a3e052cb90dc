// What the module reports about a file beyond its commands: the header facts, the check-code
// state and the places of refused commands. All of it comes from the library; this file is the
// one place that gathers it.
#pragma once

#include <scriptutil/scriptutil.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace xqpy {

struct HeaderFacts {
    std::string encoding;                        // the encoding the reader chose
    unsigned long version = 0;                   // the script version the reader computed
    std::optional<std::string> slotFlag;         // "1.1", "1.0"; none without the line
    std::optional<std::string> declaredVersion;  // the header's "script_version" text
    std::optional<std::string> emsVersion;       // the management-system version line's value
    std::optional<std::string> title;
    std::optional<std::string> checkCode;  // see CheckCodeState
};

// `path` opened for reading by the library's factory (which refuses what is no readable file,
// directories among them); null when it cannot be.
std::unique_ptr<NSXQ_script::TScriptFileImpl> OpenScript(const std::string& path);

// The header facts of a file just opened for reading by `file`.
HeaderFacts HeaderOf(NSXQ_script::TScriptFileImpl& file, const std::string& path);

// The check-code state of a file, the library's word of its SealState: "none" (no check-code
// line), "matches", "not covered" (content follows the code), "mismatch" or "malformed"; empty
// when the file cannot be read. `reason` (may be null) gets why the code is
// malformed, or why the file cannot be read.
std::string CheckCodeState(const std::string& path, std::string* reason = nullptr);

// A refused command: the place (line, column) of what made it fail, the line of its end as
// the reader records it, the reason and the reader's error code.
struct RefusedCommand {
    unsigned long line = 0;
    unsigned long column = 0;
    unsigned long endLine = 0;
    std::string reason;
    unsigned long errorCode = 0;
};

// Told by the reader of every command text it cuts, it notes where and why the refused ones
// failed. Called on the reading thread; touches nothing of Python.
class RefusalNotes : public NSXQ_script::TScriptReadObserver {
public:
    // Becomes the read observer of `file`, whose reasons it takes.
    void Watch(NSXQ_script::TScriptFileImpl& file) {
        m_pFile = &file;
        file.SetReadObserver(this);
    }
    void OnCommandText(const RWCString& text, const NSXQ_script::TCommandTextPlaces& places,
                       NSXQ_script::CommandTextOutcome outcome) override;
    // The refused commands: the reader's records (`results`, in file order) with the places and
    // reasons noted for them. A record without a note (a refusal the observer is not told of,
    // such as memory mode's budget) keeps the reader's line and description.
    std::vector<RefusedCommand> Refused(const std::vector<NSXQ_script::TScriptResult>& results) const;
    size_t Count() const { return m_notes.size(); }

private:
    const NSXQ_script::TScriptFileImpl* m_pFile = nullptr;
    std::vector<RefusedCommand> m_notes;
};

// The places and reasons of a reader's refused commands, from a second reading of the same
// file with an observer, made only when there are refusals to place and only as far as they
// go: an observer makes a reader keep the place of every character, which would cost every
// read a third more. Touches nothing of Python; one thread at a time.
class RefusalPlacer {
public:
    RefusalPlacer(std::string path, bool memory) : m_path(std::move(path)), m_bMemory(memory) {}
    // The refused commands of `results` (the first reading's records, in file order).
    std::vector<RefusedCommand> Refused(const std::vector<NSXQ_script::TScriptResult>& results);
    // Closes the second reading's file.
    void Close() { m_file.reset(); }

private:
    // Reads on until `count` refusals are recorded or the file ends.
    void ReadTo(size_t count);

    std::string m_path;
    bool m_bMemory;
    bool m_bStarted = false;
    RefusalNotes m_notes;
    std::unique_ptr<NSXQ_script::TScriptFileImpl> m_file;
    NSXQ_script::TScriptCmd m_cmd;  // the record read into
    std::vector<NSXQ_script::TScriptResult> m_memoryResults;
};

}  // namespace xqpy
