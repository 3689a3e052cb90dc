#include "scriptxmlparser.h"

#include <cstring>

#include "xmlattrs.h"

namespace NSXQ_script {

void ScriptXMLParser::OnStartElement(const XML_Char* name, const XML_Char** attrs) {
    if (const char* big = OversizedXmlAttr(attrs)) {
        Abort(OversizedXmlAttrMessage(name, big));
        return;
    }
    if (std::strcmp(name, "Cmd") == 0) {
        m_strCmdName = XmlAttrText(attrs, "name");
        m_ulCmdCode = ReadCmdCode(NSXQ_util::xmlGetAttrValueStr(attrs, "cmdid"));
    } else if (std::strcmp(name, "Para") == 0) {
        m_strParaType = XmlAttrText(attrs, "type");
        m_strParaName = XmlAttrText(attrs, "name");
        m_iExtendId = XmlAttrInt(attrs, "extendid");
    } else if (std::strcmp(name, "Value") == 0) {
        m_iValue = XmlAttrInt(attrs, "num");
        m_strValue = XmlAttrText(attrs, "str");
    }
}

void ScriptXMLParser::OnEndElement(const XML_Char* name) {
    if (std::strcmp(name, "Value") == 0) {
        m_values.emplace_back(m_iValue, m_strValue);
        m_iValue = 0;
        m_strValue.clear();
    } else if (std::strcmp(name, "Para") == 0) {
        if (m_strParaType == "enum" && m_pTarget)
            m_pTarget->emplace(XQEnumMapKey(m_ulCmdCode, m_strParaName, m_iExtendId), m_values);
        m_strParaName.clear();
        m_strParaType.clear();
        m_iExtendId = 0;
        m_values.clear();
    } else if (std::strcmp(name, "Cmd") == 0) {
        m_strCmdName.clear();
        m_ulCmdCode = 0;
    }
}

}  // namespace NSXQ_script
