// Script support data: the facts about the network that the slot renumbering needs beyond its
// XML description, read from two small script files and from the scripts of a directory.
//
//   "ConvertNEType.txt" (in a directory the caller names): the NEs that take part and their
//       device types, one ":cfg-nepara:{neid=<NE ID>,device=<device type>};" per NE.
//   "slotconvert_cmd_desc.txt" (in "cbb/trans/core/conf/xml/script/xml_script" below the
//       installation root): the NE types that support the renumbering, one
//       ":cfg-convertnetype:{supportne=<type>&<type>...};".
//
// Both are ordinary script files. Opening one has the effects of opening any script for
// reading: it sets the conversion type of the conversion data store from the file's slot flags
// and the calling task's "Script_Version" flag. Read them at start-up, not while a task reads
// its scripts.
//
// Threads: the operations run on the caller's thread and take no lock of their own. Reading
// registers "cfg-nepara" (0x10001) and "cfg-convertnetype" (0x1000b) with the command name
// registry for the whole process. The start-up (XQScriptStaticDataMgr) writes the conversion
// data store without a lock: run it once, before script files are opened.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "xqplatform/export.h"

namespace NSXQ_script {

// Command codes of the support files.
constexpr unsigned long kCmdCodeNEPara = 0x10001UL;         // "cfg-nepara"
constexpr unsigned long kCmdCodeConvertNEType = 0x1000bUL;  // "cfg-convertnetype"

class XQ_API ScriptDataMgr {
public:
    // Keeps `dir`, the directory of "ConvertNEType.txt" (made absolute on first use).
    explicit ScriptDataMgr(std::string dir);
    // Copies keep their own directory; a moved-from object has none (the empty text).
    ScriptDataMgr(const ScriptDataMgr& other);
    ScriptDataMgr(ScriptDataMgr&& other);
    ScriptDataMgr& operator=(const ScriptDataMgr& other);
    ScriptDataMgr& operator=(ScriptDataMgr&& other);
    ~ScriptDataMgr();

    // Empties `devMap`, then fills it from "ConvertNEType.txt": NE ID to device type, a later
    // line for the same NE replacing an earlier one. A command without "neid" or "device", or
    // whose NE ID the host does not accept (or is 0), adds nothing; unreadable command texts
    // are skipped, and the number skipped is traced. The enumerations are loaded meanwhile.
    // True when the file could be opened; false (traced) with `devMap` empty otherwise.
    bool GetScriptSupportDevMapFromFiles(std::map<unsigned long, unsigned long>& devMap);

    // Empties `types`, then fills it with the numbers of "supportne" of the first recognised
    // command of "slotconvert_cmd_desc.txt" when that is a "cfg-convertnetype"; values that are
    // no numbers are left out (traced). Any other first command, or one without "supportne",
    // leaves `types` empty (traced). The directory is not used. True when the file could be opened; false with
    // `types` empty, a failed-check report "false" and a trace when it could not.
    bool GetSupportNEType(std::vector<unsigned long>& types);

private:
    struct Impl;                    // the directory (scriptsupportdata.cpp)
    std::unique_ptr<Impl> m_pImpl;  // never null
};

// The start-up of the conversion data: constructing one does all the work.
//   1. XQConvertDataStorage::Instance()->Init() (the XML description, loaded once);
//   2. the store's operation type := `operType`;
//   3. the store's supported NE types := GetSupportNEType (empty when the file is missing or
//      broken);
//   4. with `operType` 0, the store's ONE language := IsIdleONEEn(path), traced as
//      "The Language of ONE has been changed to <0|1>"; other types leave it as it was.
// The enumerations are loaded for the time of the start-up. The device map is not read here:
// read it with ScriptDataMgr::GetScriptSupportDevMapFromFiles and store it with
// XQConvertDataStorage::SetDevMap. Each construction repeats steps 2 to 4.
class XQ_API XQScriptStaticDataMgr {
public:
    XQScriptStaticDataMgr(std::string path, int operType);
    ~XQScriptStaticDataMgr() = default;
};

// Whether optical NEs use English texts, judged from the network configuration scripts (script
// type 3) of `dir`, in the order the directory lists them: true as soon as one's name holds
// "_(ISO8859-1)"; otherwise the first one that opens decides by whether its first 1024 bytes
// hold "Idle Optical NE". False for a null directory, one that cannot be listed, or one
// without an openable network configuration script.
XQ_API bool IsIdleONEEn(const char* dir);

}  // namespace NSXQ_script
