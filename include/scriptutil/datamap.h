// The board data map: per command name and device type number, the pairs of board names
// that "cbb/trans/core/conf/xml/script/datamap.xml" (below the installation root) lists.
//
// File shape: root > Cmd ("name") > Devicetype ("num", "type") > Board ("v1name", "v2name").
// Other elements are passed over while their children are still read.
//
// Threads: DataMapXMLInit and a DataMapXMLParser object work on the caller's map only; the
// caller keeps one thread on one map at a time.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scriptutil/expatimpl.h"
#include "xqplatform/export.h"

namespace NSXQ_script {

// Order: name byte-wise, then num as signed numbers.
struct XQ_API XQDataMapKey {
    std::string name;  // command name
    int num = 0;       // device type number

    bool operator<(const XQDataMapKey& other) const {
        int c = name.compare(other.name);
        return c != 0 ? c < 0 : num < other.num;
    }
};

// The two names of one board as the file pairs them.
struct XQ_API XQBDNAME {
    std::string v1name;
    std::string v2name;
};

// Repeated keys are allowed; a new entry goes after the entries with its key.
using XQDataMap = std::multimap<XQDataMapKey, std::vector<XQBDNAME>>;

class XQ_API DataMapXMLParser : public NSXQ_util::CExpatImpl<DataMapXMLParser> {
public:
    DataMapXMLParser();
    ~DataMapXMLParser() override;
    // The adapter owns its handle: neither copied nor moved.
    DataMapXMLParser(const DataMapXMLParser&) = delete;
    DataMapXMLParser& operator=(const DataMapXMLParser&) = delete;

    // Entries go into `map` (not owned; it must outlive the parse).
    void Connect(XQDataMap* map);

    void OnPostCreate();
    void OnStartElement(const XML_Char* name, const XML_Char** attrs);
    void OnEndElement(const XML_Char* name);
    void OnXmlDecl(const XML_Char*, const XML_Char*, bool) {}

private:
    struct Impl;                    // the element being read and the target map (datamap.cpp)
    std::unique_ptr<Impl> m_pImpl;  // never null
};

// Reads the data map file into `map`, adding to what it holds (calling twice adds every entry
// twice). True when the file was read, also when it is missing (nothing added) or broken
// (entries completed before the error stay; the error line goes to standard output). False
// when no parser could be made or memory ran out.
XQ_API bool DataMapXMLInit(XQDataMap* map);

}  // namespace NSXQ_script
