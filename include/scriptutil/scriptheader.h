// The facts a script file's header gives its reader, as one result.
//
// Opening a file for reading (TScriptFileImpl::OpenForRead) probes the first 512 bytes of the
// file for these lines and decides from them how the file is read: the encoding its texts are
// converted from, the slot numbering version, the script version that selects the escaping
// scheme. Callers that show or keep a header (a rewrite keeps the title and version lines) take
// them from here and never probe the header again.
#pragma once

#include <string>

#include "xqplatform/export.h"

namespace NSXQ_script {

struct XQ_API TScriptHeaderFacts {
    std::string encoding;            // the encoding the reader converts from ("UTF-8", "GBK", "ISO8859-1")
    bool encodingDeclared = false;   // an "// encoding=..." line named it (else the configured default)
    bool hasSlotFlag = false;        // an "// SlotFlagVer=" line is there
    bool slotFlag11 = false;         // ... and it names version 1.1
    unsigned long version = 0;       // the script version the reader computed (selects the escaping)
    std::string declaredVersion;     // the text of "//{{script_version=TEXT}}"; empty without one
    std::string managementLine;      // the management-system version line ("// EMS version = ..."
                                     // or "// LUMEN NM version = ...") without its line end; empty
                                     // without one
    std::string managementVersion;   // that line's text after its marker ("V200R001C01B010")
    std::string title;               // the title line's text after "// "; empty without one
    bool closedByCheckCode = false;  // a check-code line ends the file (scriptcheckcode.h)
};

// "a.b.c.d" of a 32-bit script version, most significant byte first (as the header writes it).
XQ_API std::string ScriptVersionText(unsigned long version);
// The version of an "a.b.c.d" text, each part a decimal number 0..255 of at most three digits;
// false (version unchanged) for any other text.
XQ_API bool ParseScriptVersionText(const std::string& text, unsigned long& version);

}  // namespace NSXQ_script
