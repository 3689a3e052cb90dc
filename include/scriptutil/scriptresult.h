// Result records: what went wrong per script command, per NE configuration item and per port.
//
// TScriptResult, TScriptOperationResult and TScriptPortOperationResult are plain copyable
// records. TScriptManagementResult collects them, in append order, with one overall error code
// of the task; it has value semantics and is used by one thread at a time. XQScriptErrMgr gives
// each thread its own accumulator, so that script readers and writers can record errors
// without passing one around: Instance() and Destroy() may be called from any thread and only
// ever touch the calling thread's accumulator. An accumulator a thread never destroyed is
// deleted when that thread ends, so a later thread cannot inherit its records.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "xqplatform/export.h"
#include "xqplatform/rwcstring.h"

namespace NSXQ_script {

// One script command that failed.
struct XQ_API TScriptResult {
    RWCString fileName;     // the script file
    int32_t lineNo = 0;     // line of the command in that file
    RWCString description;  // empty when there is none
    uint32_t errorCode = 0;

    friend bool operator==(const TScriptResult& a, const TScriptResult& b) {
        return a.fileName == b.fileName && a.lineNo == b.lineNo && a.description == b.description &&
               a.errorCode == b.errorCode;
    }
};

// One failed configuration item of one NE.
struct XQ_API TScriptOperationResult {
    uint32_t neId = 0;
    uint32_t configItem = 0;
    uint32_t errorCode = 0;
};

// One failed configuration item of one port. extra1 and extra2 belong to the task that fills
// them; they are kept and copied, never written to an error list.
struct XQ_API TScriptPortOperationResult {
    uint32_t neId = 0;
    uint32_t extra1 = 0;
    uint32_t shelfSlot = 0;  // shelf in the upper 16 bits, slot in the lower 16 bits
    uint16_t extra2 = 0;
    uint32_t portId = 0;
    uint32_t configItem = 0;
    uint32_t errorCode = 0;
};

class XQ_API TScriptManagementResult {
public:
    TScriptManagementResult() = default;
    TScriptManagementResult(const TScriptManagementResult&) = default;
    TScriptManagementResult& operator=(const TScriptManagementResult&) = default;
    virtual ~TScriptManagementResult() = default;

    // Each Append adds at the end; numbers are kept as 32-bit values. On allocation failure
    // std::bad_alloc leaves the records appended before in place.
    void AppendOperationResult(unsigned long neId, unsigned long configItem, unsigned long errorCode);
    void AppendOperationResult(const std::list<TScriptOperationResult>& results);
    void AppendPortOperRslt(unsigned long neId, unsigned long extra1, unsigned int shelfSlot, uint16_t extra2,
                            unsigned long portId, unsigned long configItem, unsigned long errorCode);
    void AppendPortOperRslt(const std::list<TScriptPortOperationResult>& results);
    // Note the argument order: the error code before the description.
    void AppendScriptResult(const RWCString& fileName, int lineNo, unsigned long errorCode,
                            const RWCString& description);
    void AppendScriptResult(const std::list<TScriptResult>& results);
    void AppendScriptResult(const std::vector<TScriptResult>& results);

    // The number of NE results (port and script results not counted).
    int GetOperationResultVectorSize() const;

    std::list<TScriptOperationResult> m_operResultList;
    std::list<TScriptPortOperationResult> m_portOperResultList;
    std::list<TScriptResult> m_scriptResultList;
    int32_t m_errorCode = 0;  // overall error code of the task; 0 = none
};

struct ScriptResultMap;

// The calling thread's accumulator.
class XQ_API XQScriptErrMgr : public TScriptManagementResult {
public:
    // The calling thread's accumulator, created empty on its first call; owned by the library
    // until the thread calls Destroy (or ends). Never null.
    static XQScriptErrMgr* Instance();
    // Deletes the calling thread's accumulator, if any; other threads' are not touched.
    static void Destroy();

    XQScriptErrMgr(const XQScriptErrMgr&) = delete;
    XQScriptErrMgr& operator=(const XQScriptErrMgr&) = delete;

private:
    friend struct ScriptResultMap;
    XQScriptErrMgr() = default;
    ~XQScriptErrMgr() override = default;
};

// Records a command error with an empty description in the calling thread's accumulator.
XQ_API void AddErrorResult(const RWCString& fileName, int lineNo, unsigned long errorCode);

}  // namespace NSXQ_script
