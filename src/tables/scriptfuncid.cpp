#include "scriptutil/scriptfuncid.h"

#include <cstring>
#include <string>

#include "scriptutil/expatimpl.h"
#include "xmlattrs.h"
#include "xqplatform/hostapi.h"

namespace NSXQ_script {

namespace {

const char* const kFuncIdFile = "cbb/trans/core/conf/xml/script/script_funcid.xml";
// A function ID list may name many functions; still bounded.
const size_t kMaxFuncIdListLen = 65536;

// Which element serves which operation codes.
struct FuncIdElement {
    const char* element;
    unsigned long operations[2];
};
const FuncIdElement kFuncIdElements[] = {
    {"ScriptOperation", {0x203147, 0x20314B}},
    {"UpgradeOperation", {0x20314D, 0x20314D}},
};

class ScriptItemXMLParser : public NSXQ_util::CExpatImpl<ScriptItemXMLParser> {
public:
    ScriptItemXMLParser(std::vector<unsigned long>* target, unsigned long operation)
        : m_pTarget(target), m_ulOperation(operation) {}

    void OnPostCreate() { EnableStartElementHandler(true); }

    void OnStartElement(const XML_Char* name, const XML_Char** attrs) {
        if (!Serves(name)) return;
        if (const char* big = OversizedXmlAttr(attrs, kMaxFuncIdListLen)) {
            m_bSuccess = false;
            Abort(OversizedXmlAttrMessage(name, big, kMaxFuncIdListLen));
            return;
        }
        std::vector<int> ids;
        m_bSuccess = NSXQ_util::StrToNumList(RWCString(XmlAttrText(attrs, "funcid")), ids);
        for (int id : ids) m_pTarget->push_back(static_cast<unsigned long>(static_cast<unsigned int>(id)));
    }

    bool Success() const { return m_bSuccess; }

private:
    bool Serves(const char* name) const {
        for (const FuncIdElement& e : kFuncIdElements)
            if (std::strcmp(name, e.element) == 0)
                return m_ulOperation == e.operations[0] || m_ulOperation == e.operations[1];
        return false;
    }

    std::vector<unsigned long>* m_pTarget;
    unsigned long m_ulOperation;
    bool m_bSuccess = true;
};

}  // namespace

bool GetAllSupportFuncID(std::vector<unsigned long>& funcIds, unsigned long operation) {
    std::string path = NSXQ_util::GetORBRootPath() + kFuncIdFile;
    ScriptItemXMLParser parser(&funcIds, operation);
    if (!parser.Create(nullptr, nullptr)) {
        XQTRACE("GetAllSupportFuncID: no XML parser for %s", path.c_str());
        return false;
    }
    // A missing or broken file leaves what was read; the adapter has printed the error.
    parser.ParseFile(path.c_str());
    parser.Destroy();
    if (!parser.Success()) XQTRACE("parser file script_funcid.xml err!");
    return parser.Success();
}

}  // namespace NSXQ_script
