// ScriptXMLParser: reads an enumeration file (root > Cmd > Para > Value) into a table.
// One object per load, used by one thread.
#pragma once

#include <string>

#include "scriptutil/expatimpl.h"
#include "scriptutil/xqenummap.h"

namespace NSXQ_script {

class ScriptXMLParser : public NSXQ_util::CExpatImpl<ScriptXMLParser> {
public:
    // Entries go into `target` (not owned; it must outlive the parser).
    explicit ScriptXMLParser(XQEnumMap* target) : m_pTarget(target) {}

    void OnPostCreate() { EnableElementHandler(true); }
    void OnStartElement(const XML_Char* name, const XML_Char** attrs);
    void OnEndElement(const XML_Char* name);

private:
    std::string m_strCmdName;
    unsigned long m_ulCmdCode = 0;
    std::string m_strParaName;
    std::string m_strParaType;
    int m_iExtendId = 0;
    std::string m_strValue;
    int m_iValue = 0;
    XQEnumPairList m_values;
    XQEnumMap* m_pTarget;
};

}  // namespace NSXQ_script
