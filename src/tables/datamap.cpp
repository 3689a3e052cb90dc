#include "scriptutil/datamap.h"

#include <cstring>
#include <exception>

#include "xmlattrs.h"
#include "xqplatform/hostapi.h"

namespace NSXQ_script {

namespace {
const char* const kDataMapFile = "cbb/trans/core/conf/xml/script/datamap.xml";
}  // namespace

DataMapXMLParser::~DataMapXMLParser() {
    m_pMap = nullptr;
    Destroy();
}

void DataMapXMLParser::OnPostCreate() {
    EnableStartElementHandler(true);
    EnableEndElementHandler(true);
    EnableXmlDeclHandler(true);
}

void DataMapXMLParser::OnStartElement(const XML_Char* name, const XML_Char** attrs) {
    if (const char* big = OversizedXmlAttr(attrs)) {
        Abort(OversizedXmlAttrMessage(name, big));
        return;
    }
    if (std::strcmp(name, "Cmd") == 0) {
        m_strCmdName = XmlAttrText(attrs, "name");
    } else if (std::strcmp(name, "Devicetype") == 0) {
        m_iDevType = XmlAttrInt(attrs, "num");
        m_strDevType = XmlAttrText(attrs, "type");
    } else if (std::strcmp(name, "Board") == 0) {
        m_board.v1name = XmlAttrText(attrs, "v1name");
        m_board.v2name = XmlAttrText(attrs, "v2name");
    }
}

void DataMapXMLParser::OnEndElement(const XML_Char* name) {
    if (std::strcmp(name, "Board") == 0) {
        m_boards.push_back(m_board);
        m_board = XQBDNAME();
    } else if (std::strcmp(name, "Devicetype") == 0) {
        m_key.name = m_strCmdName;
        m_key.num = m_iDevType;
        if (m_pMap) m_pMap->emplace(m_key, m_boards);
        m_iDevType = 0;
        m_strDevType.clear();
        m_boards.clear();
    } else if (std::strcmp(name, "Cmd") == 0) {
        m_strCmdName.clear();
    }
}

bool DataMapXMLInit(XQDataMap* map) {
    if (!map) return false;
    try {
        std::string path = NSXQ_util::GetORBRootPath() + kDataMapFile;
        DataMapXMLParser parser;
        if (!parser.Create(nullptr, nullptr)) {
            XQTRACE("DataMapXMLInit: no XML parser for %s", path.c_str());
            return false;
        }
        parser.Connect(map);
        // A missing or broken file leaves what was read; the adapter has printed the error.
        parser.ParseFile(path.c_str());
        return true;
    } catch (const std::exception& e) {
        XQTRACE("DataMapXMLInit failed: %s", e.what());
        return false;
    } catch (...) {
        XQTRACE("DataMapXMLInit failed");
        return false;
    }
}

}  // namespace NSXQ_script
