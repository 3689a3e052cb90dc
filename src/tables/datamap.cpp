/*
 * Fills a caller's map from the data map XML while the parser runs, with no document tree in
 * between. The start handler stores attributes in Impl, and the end handler turns them into
 * results: a closed Board joins the pending list, and a closed Devicetype moves that list into the
 * map under command name and device number. DataMapXMLInit drives this in a fixed order: Create,
 * then Connect, then ParseFile. The map stays the caller's, and without a connected one the parsed
 * entries are dropped.
 */
#include "scriptutil/datamap.h"

#include <cstring>
#include <exception>

#include "xmlattrs.h"
#include "xqplatform/hostapi.h"

namespace NSXQ_script {

namespace {
const char* const kDataMapFile = "cbb/trans/core/conf/xml/script/datamap.xml";
}  // namespace

struct __attribute__((visibility("hidden"))) DataMapXMLParser::Impl {
    std::string m_strCmdName;
    std::string m_strDevType;
    int m_iDevType = 0;
    XQBDNAME m_board;
    std::vector<XQBDNAME> m_boards;
    XQDataMapKey m_key;
    // Not owned; null until Connect is called.
    XQDataMap* m_pMap = nullptr;
};

DataMapXMLParser::DataMapXMLParser() : m_pImpl(new Impl) {}

DataMapXMLParser::~DataMapXMLParser() {
    // The map belongs to the caller, so the pointer is let go, not deleted, before the parser is
    // torn down.
    m_pImpl->m_pMap = nullptr;
    Destroy();
}

void DataMapXMLParser::Connect(XQDataMap* map) { m_pImpl->m_pMap = map; }

void DataMapXMLParser::OnPostCreate() {
    EnableStartElementHandler(true);
    EnableEndElementHandler(true);
    EnableXmlDeclHandler(true);
}

void DataMapXMLParser::OnStartElement(const XML_Char* name, const XML_Char** attrs) {
    Impl& d = *m_pImpl;
    // Tested before any field is touched, so an element with an oversized attribute leaves no
    // half-read state behind.
    if (const char* big = OversizedXmlAttr(attrs)) {
        Abort(OversizedXmlAttrMessage(name, big));
        return;
    }
    if (std::strcmp(name, "Cmd") == 0) {
        d.m_strCmdName = XmlAttrText(attrs, "name");
    } else if (std::strcmp(name, "Devicetype") == 0) {
        d.m_iDevType = XmlAttrInt(attrs, "num");
        d.m_strDevType = XmlAttrText(attrs, "type");
    } else if (std::strcmp(name, "Board") == 0) {
        d.m_board.v1name = XmlAttrText(attrs, "v1name");
        d.m_board.v2name = XmlAttrText(attrs, "v2name");
    }
}

void DataMapXMLParser::OnEndElement(const XML_Char* name) {
    Impl& d = *m_pImpl;
    if (std::strcmp(name, "Board") == 0) {
        d.m_boards.push_back(d.m_board);
        // Starts the next Board from empty names instead of the ones just stored.
        d.m_board = XQBDNAME();
    } else if (std::strcmp(name, "Devicetype") == 0) {
        // The key can only be completed here, after the nested Boards are in. The command name
        // stays set until its Cmd closes, so several Devicetype elements share it: Cmd "A" with
        // num 3 and two Boards yields the key {"A", 3} with a list of two.
        d.m_key.name = d.m_strCmdName;
        d.m_key.num = d.m_iDevType;
        if (d.m_pMap) d.m_pMap->emplace(d.m_key, d.m_boards);
        d.m_iDevType = 0;
        d.m_strDevType.clear();
        // Without this the next Devicetype would inherit these boards.
        d.m_boards.clear();
    } else if (std::strcmp(name, "Cmd") == 0) {
        d.m_strCmdName.clear();
    }
}

// False stands for a null map, a parser that could not be created, or an exception. Entries go
// straight into the caller's map, so those added before an exception remain there.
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
