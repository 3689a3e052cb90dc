// The command name registry: command names as scripts write them to command codes and back.
//
// Process-wide. Each code has at most one name (the first registration wins); one name may be
// held under several codes, and looking it up gives the smallest. Names are kept byte for
// byte. Registration and removal happen at start-up or while handlers are (un)registered; a
// short lock keeps concurrent calls from corrupting the registry, but callers should still not
// register while other threads read scripts, since a lookup may then miss the new name.
#pragma once

#include <string>
#include <vector>

#include "xqplatform/export.h"

namespace NSXQ_script {

class XQ_API CmdNameConvert {
public:
    CmdNameConvert() = delete;

    // Null name: nothing. A code already present keeps its name.
    static void AddCmdNameIDMap(const char* name, unsigned long cmdCode);
    // True and the smallest code registered under exactly this name; false (code unchanged)
    // otherwise, also for a null name.
    static bool GetCorrespondCmdID(const char* name, unsigned long& cmdCode);
    // True and the name of the code; false (name unchanged) when the code is absent.
    static bool GetCorrespondCmdName(std::string& name, unsigned long cmdCode);
    // Removes the code's entry, if any.
    static void RemoveCmdNameIDMap(unsigned long cmdCode);
};

// A command code as catalogues and callers write it: decimal or "0x" hexadecimal digits, at
// most 32 bits, nothing before or after them (no sign, no blank). False (code unchanged) for
// any other text.
XQ_API bool ParseCommandCode(const std::string& text, unsigned long& code);

// The first code of the range that names without a code of their own are registered under:
// codes from here up are the library's, never a handler's.
inline constexpr unsigned long kUnseenNameCodeBase = 0xFFF00000ul;
// The code of `name`; a name without one is first registered under the next code of that range
// (one counter for the process, safe from any thread). For callers without handlers that must
// read or write every command the parser accepts (tools, scripting).
XQ_API unsigned long CodeOfCommandName(const std::string& name);

// The command catalogue of an installation, relative to its root: the names and codes of the
// commands its scripts may hold, for callers without handlers of their own (tools, scripting).
extern XQ_API const char* const kCommandCatalogueFile;

// Registers every "name = code" line of the catalogue file `path` (code decimal or 0x
// hexadecimal, at most 32 bits; blanks around both; blank lines and lines starting with "#"
// are skipped) through AddCmdNameIDMap. A line of any other form is left out and its 1-based
// number appended to `badLines` (may be null); the names registered are appended to `names`
// (may be null) in file order. False, nothing registered, when the file cannot be read.
// Registers at start-up like AddCmdNameIDMap.
XQ_API bool RegisterCommandCatalogue(const std::string& path, std::vector<std::string>* names,
                                     std::vector<unsigned long>* badLines);

}  // namespace NSXQ_script
