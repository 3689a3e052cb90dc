// build's input as a stream: JSON Lines of commands, or one document {"commands": [...]}, as
// dump prints them, parsed by nlohmann's SAX parser so that one command is held at a time
// whatever the input's size. A line of JSON Lines goes first through simdjson (json_line.h),
// which takes the common command and leaves every other line to the SAX parser.
//
// Everything is checked as it is read, and refused before more is built of it: malformed JSON
// (with its line and column), a member of the wrong kind, a duplicate key, a number a script
// cannot hold (a whole number beyond 32 bits, one too large for a double), nesting deeper than
// the parser's bound (kMaxNestingDepth object groups), more names and values in one command
// than the readers' bound (ScriptMaxCommandValues), and a command of more than
// kMaxCommandTextBytes of JSON. Each refusal is an InputFault with the line, and the JSON
// pointer of the element ("/parameters/0/values/1" in JSON Lines, "/commands/3/..." in a
// document).
#pragma once

#include <scriptutil/scriptutil.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "input_fault.h"

namespace xqscript {

// The deepest JSON a command of the deepest nesting takes: per object group a "groups" array,
// the group's array and its parameter objects, and the document's own levels.
inline constexpr size_t kMaxJsonDepth = 3 * NSXQ_script::kMaxNestingDepth + 8;

// One command of the input.
struct JsonCommand {
    std::string name;
    NSXQ_script::MMLParaList parameters;  // names and texts as given (not escaped), numbers as numbers
    Place place;                          // the line its object opens on; "/commands/N" in a document
    uint64_t offset = 0;                  // of its "{" in the input
    bool fromFailedSeal = false;          // "check_code_failed": true, here or on the document
};

class JsonCommands {
public:
    // Reads `file` (borrowed) from its start. With `encodingGiven` a document's "encoding" may
    // stand after its commands (else that is refused: the header is written before them).
    // Without `lineParser` every line goes to the SAX parser (the two must agree).
    JsonCommands(FILE* file, bool encodingGiven, bool lineParser = true);
    ~JsonCommands();
    JsonCommands(const JsonCommands&) = delete;
    JsonCommands& operator=(const JsonCommands&) = delete;

    // Reads the input to its end, giving each command to `each` as soon as its object closes.
    // Throws InputFault.
    void ReadAll(const std::function<void(JsonCommand&)>& each);
    // The command `seen` (read before), read again from its offset. Throws InputFault.
    JsonCommand ReadAgain(const JsonCommand& seen);

    // The encoding the document names ("" for JSON Lines, or a document without one).
    const std::string& DocumentEncoding() const;
    // True when the document says its script's check code failed.
    bool DocumentFromFailedSeal() const;
    // True once the input showed itself a document (not JSON Lines).
    bool InDocument() const;
    // Bytes of the input read so far.
    uint64_t BytesRead() const;

private:
    class Sax;
    std::unique_ptr<Sax> m_sax;
};

}  // namespace xqscript
