#include "scriptutil/mmlcmd.h"

namespace NSXQ_script {

bool TScriptCmdRef::operator<(const TScriptCmdRef& other) const {
    // Codes are 32-bit numbers carried in unsigned long.
    return (m_ulCmdCode & 0xFFFFFFFFul) < (other.m_ulCmdCode & 0xFFFFFFFFul);
}

int TScriptCmdRef::GetSize() const { return m_pParaList ? static_cast<int>(m_pParaList->size()) : 0; }

bool TScriptCmdRef::GetPara(unsigned int index, MMLParaStruct& out) {
    if (!m_pParaList || index >= m_pParaList->size()) return false;
    out = (*m_pParaList)[index];
    return true;
}

TScriptCmd& TScriptCmd::operator=(const TScriptCmd& other) {
    if (this == &other) return *this;
    m_paraList = other.m_paraList;
    m_ulCmdCode = other.m_ulCmdCode;
    m_ulLineNO = other.m_ulLineNO;
    m_pParaList = &m_paraList;
    return *this;
}

TScriptCmd& TScriptCmd::operator=(TScriptCmd&& other) noexcept {
    if (this == &other) return *this;
    m_paraList = std::move(other.m_paraList);
    m_ulCmdCode = other.m_ulCmdCode;
    m_ulLineNO = other.m_ulLineNO;
    m_pParaList = &m_paraList;
    return *this;
}

}  // namespace NSXQ_script
