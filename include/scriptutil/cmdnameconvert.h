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
