// XML documents, document interpreters and static-data managers.
//
// The host keeps named interpreters and named static-data managers. A load parses each XML
// file with expat into an XMLNode tree, hands the tree to the interpreter registered for it
// (on the calling thread, marked as the data-loading thread) and then asks every registered
// manager to swap the new data in. Registration happens at library load or start-up; loads
// run on one thread at a time.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "xqplatform/export.h"

namespace NSXQ_util {

// One element of a parsed document: its name, its attributes in document order, its text and
// its child elements in document order.
struct XQ_API XMLNode {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;
    std::vector<std::unique_ptr<XMLNode>> children;

    // The attribute's value, or null when it is absent.
    const std::string* Attribute(const std::string& attrName) const;
};

// Parses a file into a tree. 0 on success; -1 when the file cannot be read, is not
// well-formed XML (also when it ends inside an element) or nests deeper than `maxDepth`.
// On failure a trace names the file, the line, the column and expat's message.
XQ_API int ParseXMLDocument(const std::string& path, XMLNode& root, unsigned maxDepth = 256);

}  // namespace NSXQ_util

class XQ_API XMLInterpreter {
public:
    virtual int Interpret(const NSXQ_util::XMLNode& root) = 0;
    virtual ~XMLInterpreter() = default;
    virtual bool IsSupportReload() { return false; }
};

class XQ_API SDXMLInterpreter : public XMLInterpreter {};

class XQ_API SDMgrImpl {
public:
    virtual ~SDMgrImpl() = default;
};

class XQ_API SDMgr {
public:
    virtual ~SDMgr() = default;
    virtual int SwapInst() = 0;
};

class XQ_API SDXMLInterpreterMgr {
public:
    // The process-wide manager; belongs to the library and is never deleted.
    static SDXMLInterpreterMgr* Instance();

    // Takes ownership of `interpreter`; a second registration under a name replaces the first.
    void RegisterInterpreter(const std::string& name, XMLInterpreter* interpreter);
    XMLInterpreter* GetInterpreter(const std::string& name);

    // Parses the file and runs every registered interpreter over it (or only the one named).
    // 0 when the file parsed and every interpreter returned 0; -1 otherwise.
    int ParseXMLFile(const std::string& path);
    int ParseXMLFile(const std::string& path, const std::string& interpreterName);

private:
    SDXMLInterpreterMgr() = default;
    std::vector<std::pair<std::string, std::unique_ptr<XMLInterpreter>>> m_interpreters;
};

namespace NSXQ_util {

// Registers a static-data manager under a module name (not owned).
XQ_API void InsertSDMgr(const std::string& name, SDMgr* mgr);
XQ_API SDMgr* GetSDMgr(const std::string& name);

// One load as the host's loader runs it: on the calling thread, marked as the data-loading
// thread, each (interpreter name, file) pair is parsed and interpreted, then every registered
// manager's SwapInst runs. 0 when every file loaded; -1 when any failed (the swaps still run).
XQ_API int LoadStaticData(const std::vector<std::pair<std::string, std::string>>& files);

// Attribute lookup on an expat attribute array (name, value, name, value, ..., null):
// the value text, or null when absent / its decimal value as atoi reads it (leading blanks
// and a sign, digits up to the first other character), 0 when absent, no number or beyond int.
XQ_API const char* xmlGetAttrValueStr(const char** attrs, const char* name);
XQ_API int xmlGetAttrValueInt(const char** attrs, const char* name);

}  // namespace NSXQ_util
