// The command name registry: command names as scripts write them to command codes and back.
//
// Process-wide. Each code has at most one name (the first registration wins); one name may be
// held under several codes, and looking it up gives the smallest. Names are kept byte for
// byte. Registration and removal happen at start-up or while handlers are (un)registered; a
// short lock keeps concurrent calls from corrupting the registry, but callers should still not
// register while other threads read scripts, since a lookup may then miss the new name.
#pragma once

#include <string>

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

}  // namespace NSXQ_script
