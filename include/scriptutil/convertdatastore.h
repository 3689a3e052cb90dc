// The conversion data store: everything the slot renumbering of script commands needs.
//
// One process-wide object holds the configured command descriptions (where NE IDs and slot
// numbers stand in which parameters), the NEs that take part (with their device types), the NE
// types that support the conversion, the conversion type of the script file opened last, the
// operation type of the process and whether optical NEs speak English.
//
// Threads: Init may run on several threads at once; the file is loaded once, under the store's
// lock. The other operations take no lock: the store is filled by start-up code, and file
// opening sets the conversion type; readers that walk the descriptions take a copy first
// (GetSlotCmdInfo).
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <ace/Refcounted_Auto_Ptr.h>
#include <ace/Thread_Mutex.h>

#include "xqplatform/export.h"

namespace NSXQ_script {

struct SeparatorSignDesc;

// One piece of a cut value that matters. `sub` (may be null) cuts the piece further; copies of
// a description share it, since the tree does not change once loaded.
struct XQ_API SeparatorPosDesc {
    int pos = 0;  // 1-based piece number; 0: every piece (honoured only as the single entry)
    ACE_Refcounted_Auto_Ptr<SeparatorSignDesc, ACE_Thread_Mutex> sub;
};

// How a parameter value is cut into pieces and which pieces matter.
struct XQ_API SeparatorSignDesc {
    std::string sign;                       // empty: the value is one piece
    std::list<SeparatorPosDesc> positions;  // empty: every piece
};

// Where one number stands: the parameter and the pieces of its value.
struct XQ_API ParaDesc {
    std::string name;  // may be empty
    SeparatorSignDesc separator;
};

struct XQ_API NeidSlotidDesc {
    ParaDesc neidDesc;
    ParaDesc slotidDesc;
};

// One configured command and its NE/slot parameter pairs in file order.
struct XQ_API XQScriptCfgCmdInfo {
    std::string cfgCmdName;
    std::list<NeidSlotidDesc> neSlotDescs;
};

class XQ_API XQConvertDataStorage {
public:
    // The store, created on first call; null only when the static-object lock cannot be taken.
    // Owned by the library until Destroy.
    static XQConvertDataStorage* Instance();
    // Deletes the store; not while another thread uses it.
    static void Destroy();

    XQConvertDataStorage(const XQConvertDataStorage&) = delete;
    XQConvertDataStorage& operator=(const XQConvertDataStorage&) = delete;

    // Once per store: registers the interpreter of
    // "cbb/trans/core/conf/xml/script/xml_script/slotcovert_cmd_cfg.xml" below the installation
    // root with the host and has the host load the file, which appends the descriptions. A
    // missing or malformed file leaves no descriptions. Later calls do nothing.
    void Init();
    // Empties the command descriptions; nothing else changes.
    void Release();

    // Sets the conversion type from the slot flags of the file being opened and the operation
    // type: no slot-flag line 0; slot numbering 1.1: 3 (operation type 0 or 1); slot numbering
    // 1.0: 1 (operation type 0) or 2 (operation type 1); any other operation type 0.
    void PrepareScriptOper(bool bSlotFlag11, bool bHasSlotFlag);
    // The conversion type is one process-wide setting: every file opened sets it, and threads
    // reading scripts at the same time see the last one set (atomic, never torn).
    int GetCvtType() const;
    void SetOperType(int operType);
    void SetScriptONELanEn(bool bEnglish);
    bool ScriptONELanIsEn() const;

    // NE IDs and device types are 32-bit values; higher bits are ignored.
    bool IsNEINDEVMap(unsigned long neId) const;
    void SetDevMap(std::map<unsigned long, unsigned long>& devMap);
    void GetDevMap(std::map<unsigned long, unsigned long>& devMap) const;
    void SetSupportNEType(std::vector<unsigned long>& neTypes);
    void GetSupportNEType(std::vector<unsigned long>& neTypes) const;

    // Appends a copy (called by the interpreter while Init loads the file).
    void AddSlotCmdInfo(XQScriptCfgCmdInfo& info);
    // `infos` becomes a copy of the descriptions (nothing happens when it is the store's own list).
    void GetSlotCmdInfo(std::list<XQScriptCfgCmdInfo>& infos) const;

    // Set to false when a store is built or deleted; kept for callers that read it.
    static bool m_bLoaded;

private:
    struct Impl;  // the descriptions, the NEs and NE types, the settings (convertdatastore.cpp)

    XQConvertDataStorage();
    ~XQConvertDataStorage();

    std::unique_ptr<Impl> m_pImpl;  // never null
};

}  // namespace NSXQ_script
