// Script type file names: the name of a script file built from its script type and its NE or
// management-system name, and a given file name taken apart into those parts again.
//
// Script types and their names (style 2 / style 1 where they differ):
//    1  NE configuration data     NEData_<NE ID>_<NE name>.txt   (NE ID decimal / 0x hexadecimal)
//    2  NE port names             NEPort_<NE ID>_<NE name>.txt
//    3  network configuration     NWCfg_<NM name>.txt / NetCfg_<NM name>.txt
//    4  NE list                   NWNeList_<NM name>.txt / NeList_<NM name>.txt
//    5  local NM information      NMInfo_<NM name>.txt
//    6  transmit service data     NWSvcData_<NM name>.txt
//    7  error list                Err_<NE ID>.txt
//    8  general script            no fixed name; every name nothing else matches
//   10  MDS configuration         NWMDCfg.txt
//   15  template                  NWTemplate_<NM name>.txt
//   40  user configuration        analysed only (UserCfgParam_...)
//
// Threads: a TFileName object is a value used by one thread at a time. Concurrent first calls
// of Instance() are safe. The file-name style is one process-wide setting that every analysis
// changes and every build reads; threads that build and analyse names at the same time may see
// each other's style. The export-file-name registry of the shared instance is filled at
// start-up, before other threads read it.
#pragma once

#include <memory>
#include <string>

#include "xqplatform/export.h"

// 2: NE IDs in the host's NE ID text form, prefixes "NWCfg" and "NWNeList".
// 1: NE IDs as "0x" and upper-case hexadecimal, prefixes "NetCfg" and "NeList".
// The enumeration's name keeps the spelling its callers use.
enum ScriptFileNameSytle { SCRIPT_FILENAME_STYLE_OLD = 1, SCRIPT_FILENAME_STYLE_CURRENT = 2 };

class XQ_API TFileName {
public:
    // Produces the name of an export file of a script type.
    using GetExportFileNameFunc = std::string (*)(unsigned int scriptType);

    TFileName();
    // Copies every part and the export-file-name registry. There is no move: a moved object
    // is copied, and the source keeps its parts.
    TFileName(const TFileName& other);
    TFileName& operator=(const TFileName& other);
    ~TFileName();

    // The shared instance, created on first use; null only when the creation lock could not
    // be taken or memory ran out. It belongs to the library until destroy().
    static TFileName* Instance();
    // Deletes the shared instance; the next Instance() builds a new one. Not to be called
    // while another thread uses the instance.
    static void destroy();
    static void Destroy() { destroy(); }

    // The file-name style: 2 at start and after ResetScriptFileNameStyle(); each analysed name
    // sets it to the style of that name.
    static void ResetScriptFileNameStyle();
    static ScriptFileNameSytle GetScriptFileNameStyle();

    // The printf-style name pattern of the type in the current style; the empty text (and an
    // assertion report) for a type without one (40 and numbers not in the table).
    static std::string GetTypeName(unsigned int type);

    // Builds an NE-specific name (types 1 and 2; other types are reported and built as their
    // pattern allows). A null name counts as empty. True when a name was built; false, file
    // name unchanged, for types without a name (8, 40, unknown numbers).
    bool SetFileName(unsigned int type, unsigned long neId, const char* neName);
    // Builds a network-wide name from a management-system name; results as above.
    bool SetFileName(unsigned int type, const char* nmName);
    // Takes a file name (no directory) apart: script type, NE ID and NE name or NM name, and
    // the process-wide style. True when analysed. A null name, or one that holds "/", "\",
    // "..", or is longer than 255 bytes, is refused: false, type 8, NE ID 0, empty file name,
    // style unchanged. Parts a name does not carry keep their previous values.
    bool SetFileName(const char* fileName);

    std::string GetFileName() const;
    std::string GetNEName() const;
    std::string GetNMName() const;
    unsigned long GetNEId() const;
    unsigned int GetScriptType() const;

    // Stores the function under the type, replacing an earlier one; a null function is traced
    // and changes nothing.
    void registerGetExportFileNameFunc(unsigned int type, GetExportFileNameFunc func);
    // The function stored under the type, or null (traced) when there is none.
    GetExportFileNameFunc getGetExportFileNameFunc(unsigned int type) const;

private:
    struct Impl;                    // the parts and the registry, and the steps (tfilename.cpp)
    std::unique_ptr<Impl> m_pImpl;  // never null
};

namespace NSXQ_script {

using ::TFileName;

// Script type numbers.
enum : unsigned int {
    SCRIPT_TYPE_NE_DATA = 1,
    SCRIPT_TYPE_NE_PORT = 2,
    SCRIPT_TYPE_NETWORK_CFG = 3,
    SCRIPT_TYPE_NE_LIST = 4,
    SCRIPT_TYPE_NM_INFO = 5,
    SCRIPT_TYPE_SERVICE_DATA = 6,
    SCRIPT_TYPE_ERROR_LIST = 7,
    SCRIPT_TYPE_GENERAL = 8,
    SCRIPT_TYPE_MDS_CFG = 10,
    SCRIPT_TYPE_TEMPLATE = 15,
    SCRIPT_TYPE_USER_CFG_PARAM = 40,
};

// What a script type is, as the title line of its headers says ("NE Configuration Data
// Script" for 1). Null for a type without a title (8 and numbers not in the table above), whose
// header TScriptFileImpl::OpenForWrite writes without title, creator and encoding lines. The
// text belongs to the library. Any thread.
XQ_API const char* ScriptTypeTitle(unsigned int scriptType);

}  // namespace NSXQ_script
