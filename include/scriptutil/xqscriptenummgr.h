// Enumeration conversion: enumerated parameter texts of scripts to numbers and back.
//
// One process-wide table maps {command code, parameter name, extend id} to a list of
// {number, text} pairs. It is loaded from "cbb/trans/core/conf/xml/script/script_enum.xml"
// below the installation root, completed with three user configuration values of section
// "TRANS" and with the host-delivered enumerations of command code 0x10001 (scriptenumcfg.h).
//
// Threads: conversions may run on any thread at any time; they share the read side of one
// reader/writer lock. Loading and unloading take the write side. Everything the conversions
// read is class-wide, so converting through an instance pointer that a concurrent Release has
// just retired is still safe.
//
// Loading is reference-counted: every Init call is paired with exactly one Release, whatever
// Init returned; the table lives until the last Release. Init and Release are private; code
// outside the friends below loads through XQScriptEnumMgr::Loader:
//
//     NSXQ_script::XQScriptEnumMgr::Loader enums;         // Init(default file)
//     if (enums.Result() == 0) {
//         int code = 0;
//         NSXQ_script::ValueS2C(code, "active", cmdCode, "state", 0);
//     }                                                     // Release at scope end
//
// Configuration switches are entries of command code 0 (see XQEnumSwitch below).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scriptutil/xqenummap.h"
#include "xqplatform/export.h"
#include "xqplatform/rwcstring.h"

namespace NSXQ_script {

// The same conversions through XQScriptEnumMgr::Instance(); they never load the table and
// return false when it is not loaded (the RWCString ValueC2S then sets `text` empty).
XQ_API bool ValueS2C(int& code, const std::string& text, unsigned long cmdCode, const std::string& paraName,
                     int extendId);
XQ_API bool ValueS2C(int& code, const RWCString& text, unsigned long cmdCode, const RWCString& paraName, int extendId);
XQ_API bool ValueC2S(std::string& text, int code, unsigned long cmdCode, const std::string& paraName, int extendId);
XQ_API bool ValueC2S(RWCString& text, int code, unsigned long cmdCode, const RWCString& paraName, int extendId);

// What one enumerated parameter allows, for tools that show or check it: true and `pairs` a
// copy of the pairs the conversions use for {cmdCode, paraName, extendId} (its first entry, in
// table order); false with `pairs` empty when the table is not loaded or has no such key.
XQ_API bool GetEnumPairs(XQEnumPairList& pairs, unsigned long cmdCode, const std::string& paraName, int extendId);
// The names of the parameters of `cmdCode` that have an enumeration (any extend id), sorted
// byte-wise, each once; empty when the table is not loaded.
XQ_API std::vector<std::string> GetEnumParaNames(unsigned long cmdCode);

class XQScriptStaticDataMgr;

class XQ_API XQScriptEnumMgr {
public:
    // The default enumeration file, relative to the installation root.
    static const char* const kDefaultEnumFile;

    // The singleton, created on first call; null only when the process-wide static-object
    // lock cannot be taken. Belongs to the class; released by Destroy.
    static XQScriptEnumMgr* Instance();
    // Deletes the singleton and frees the table (not loaded, count 0). Meant for shutdown and
    // tests: conversions afterwards return false until the next successful Init.
    static void Destroy();

    // Script text to code for {cmdCode, paraName, extendId}. True and `code` set to the number
    // of the first pair whose text equals `text` exactly (case and blanks count); false with
    // `code` untouched when the table is not loaded or holds no such key or text.
    bool ValueS2C(int& code, const std::string& text, unsigned long cmdCode, const std::string& paraName, int extendId);
    bool ValueS2C(int& code, const RWCString& text, unsigned long cmdCode, const RWCString& paraName, int extendId);
    // Code to script text: true and the text of the first pair with number `code`; false with
    // `text` untouched. The RWCString overload sets `text` empty on failure.
    bool ValueC2S(std::string& text, int code, unsigned long cmdCode, const std::string& paraName, int extendId);
    bool ValueC2S(RWCString& text, int code, unsigned long cmdCode, const RWCString& paraName, int extendId);

    // One Init for the lifetime of the object, and its Release at the end. For callers that are
    // not friends (tasks, tools, tests). `path` null loads kDefaultEnumFile.
    class XQ_API Loader {
    public:
        explicit Loader(const char* path = nullptr);
        ~Loader();
        Loader(const Loader&) = delete;
        Loader& operator=(const Loader&) = delete;
        // What Init returned: 0 the table is loaded, -1 it is not readable.
        int Result() const;

    private:
        struct Impl;                    // the result, and whether a Release is owed
        std::unique_ptr<Impl> m_pImpl;  // never null
    };

    XQScriptEnumMgr(const XQScriptEnumMgr&) = delete;
    XQScriptEnumMgr& operator=(const XQScriptEnumMgr&) = delete;

private:
    friend class XQScriptStaticDataMgr;  // the support-data start-up
    // The table, its flags and the steps on them, class-wide so that conversions through a
    // retired instance pointer stay safe (not installed).
    friend struct XQEnumTable;

    XQScriptEnumMgr() = default;
    ~XQScriptEnumMgr() = default;

    // Loads `path` (relative to the root; null: kDefaultEnumFile). 0 when the table is loaded
    // and readable; -1 when the file is missing or broken (the table then is not readable,
    // also when an earlier file had been loaded, and nothing of the broken file is kept).
    // A path already loaded only counts a reference. Counts one reference in every case.
    int Init(const char* path = nullptr);
    // Gives back one reference; the last one frees the table and the singleton.
    void Release();
};

// Adds the entries of `source` (null: nothing) whose command code is `cmdFilter` (0: every
// entry) to `target`: pairs go after those of the target's first entry with the same key, or
// the entry is inserted when the key is new.
XQ_API void MergeEnumMap(const XQEnumMap* source, XQEnumMap& target, unsigned long cmdFilter);

// A configuration switch: an entry of command code 0 named `name` whose single pair has the
// text `text`; its number is the setting.
struct XQEnumSwitch {
    const char* name;
    const char* text;
};

// The switches the shipped tables and the user configuration ("TRANS") provide.
namespace XQEnumSwitches {
// 0 "GBK", 1 "UTF-8", 2 "ISO8859-1" (user configuration "encoding").
inline constexpr XQEnumSwitch kEncoding{"encoding", "curscriptencoding"};
// 0 slot numbering 1.0, other numbers 1.1 (user configuration "slotversion").
inline constexpr XQEnumSwitch kSlotVersion{"slotversion", "curslotversion"};
// Script version written into new headers, one byte per part of a.b.c.d.
inline constexpr XQEnumSwitch kScriptVersion{"scriptversion", "currentscriptversion"};
// 1: leave NE and NM names out of script file names.
inline constexpr XQEnumSwitch kForceWithoutNEName{"scriptname", "forcewithoutnename"};
// Not 0: renumber slots of commands read and written.
inline constexpr XQEnumSwitch kSlotConvert{"cvtswitch", "slotcvtswitch"};
// Not 0: log the slot conversions.
inline constexpr XQEnumSwitch kLogConvertResult{"logresult", "logconvertresult"};
// Not 0: exports are made to restore NE data (user configuration "bExportScriptToRestoreNEdata").
inline constexpr XQEnumSwitch kExportToRestoreNEData{"bExportScriptToRestoreNEdata", "curbExportScriptToRestoreNEdata"};
}  // namespace XQEnumSwitches

// Reads a switch: true and its number when the table is loaded and holds it; false with
// `value` untouched otherwise (callers keep their default in `value`).
inline bool GetEnumSwitch(const XQEnumSwitch& sw, int& value) {
    return ValueS2C(value, std::string(sw.text), 0, std::string(sw.name), 0);
}

}  // namespace NSXQ_script
