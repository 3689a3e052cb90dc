/*
 * Reads an XML file into a tree of XMLNode through expat callbacks and gives the tree to
 * interpreters registered by name. LoadStaticData parses each listed file with its named
 * interpreter and then calls SwapInst on the registered managers. One mutex guards both the
 * manager list and the interpreter list; it is released before Interpret or SwapInst runs, so
 * these may use the registries themselves.
 */
#include "xqplatform/xqxml.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <expat.h>
#include <memory>
#include <mutex>

#include "xqplatform/orbos.h"
#include "xqplatform/xqhost.h"
#include "xqplatform/xqtask.h"
#include "xqplatform/xqtrace.h"

namespace NSXQ_util {

const std::string* XMLNode::Attribute(const std::string& attrName) const {
    for (const auto& attr : attributes)
        if (attr.first == attrName) return &attr.second;
    return nullptr;
}

namespace {

// Shared state of the expat callbacks. open is the path from the root to the element being read;
// its raw pointers stay valid while siblings are added because children are held by unique_ptr, so
// a growing vector moves the pointers and not the nodes.
struct TreeBuilder {
    XMLNode* root = nullptr;
    std::vector<XMLNode*> open;
    unsigned maxDepth = 256;
    bool tooDeep = false;
    XML_Parser parser = nullptr;
};

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attrs) {
    auto* b = static_cast<TreeBuilder*>(data);
    // open.size() is the number of enclosing elements, so with maxDepth 2 a root and its child are
    // accepted and a grandchild stops the parse. XML_FALSE makes the stop final: XML_Parse reports
    // an error, and tooDeep tells this case from malformed XML.
    if (b->open.size() >= b->maxDepth) {
        b->tooDeep = true;
        XML_StopParser(b->parser, XML_FALSE);
        return;
    }
    XMLNode* node;
    if (b->open.empty()) {
        node = b->root;
    } else {
        b->open.back()->children.push_back(std::make_unique<XMLNode>());
        node = b->open.back()->children.back().get();
    }
    node->name = name;
    for (const XML_Char** a = attrs; a && a[0]; a += 2) node->attributes.emplace_back(a[0], a[1] ? a[1] : "");
    b->open.push_back(node);
}

void XMLCALL OnEnd(void* data, const XML_Char*) {
    auto* b = static_cast<TreeBuilder*>(data);
    if (!b->open.empty()) b->open.pop_back();
}

void XMLCALL OnText(void* data, const XML_Char* text, int len) {
    auto* b = static_cast<TreeBuilder*>(data);
    // expat may deliver one run of text in several calls, so it is appended. Text before and after
    // a child element is joined in the parent.
    if (!b->open.empty() && len > 0) b->open.back()->text.append(text, static_cast<size_t>(len));
}

struct ParserFree {
    void operator()(XML_Parser p) const { XML_ParserFree(p); }
};
struct FileClose {
    void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

int ParseXMLDocument(const std::string& path, XMLNode& root, unsigned maxDepth) {
    std::unique_ptr<FILE, FileClose> file(ORB_OS::fopen(path.c_str(), "rb"));
    if (!file) {
        XQTRACE("cannot open XML file %s", path.c_str());
        return -1;
    }
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
    if (!parser) return -1;
    // Parsed into a local tree so that root stays unchanged unless the whole document succeeds.
    XMLNode fresh;
    TreeBuilder builder;
    builder.root = &fresh;
    builder.maxDepth = maxDepth;
    builder.parser = parser.get();
    XML_SetUserData(parser.get(), &builder);
    XML_SetElementHandler(parser.get(), OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser.get(), OnText);

    char buf[16384];
    bool ok = true;
    for (;;) {
        size_t n = std::fread(buf, 1, sizeof buf, file.get());
        // fread returns a short count at the end or on an error, hence the ferror check. A file of
        // exactly 16384 bytes needs a second pass, which ends the parse with n = 0.
        bool last = n < sizeof buf;
        if (last && std::ferror(file.get())) {
            XQTRACE("cannot read XML file %s", path.c_str());
            return -1;
        }
        // The final call tells expat the input has ended, so a document cut off inside an
        // element is an error rather than silently incomplete.
        if (XML_Parse(parser.get(), buf, static_cast<int>(n), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
            ok = false;
            break;
        }
        if (last) break;
    }
    if (!ok) {
        // expat counts columns from 0, so 1 is added for the message.
        if (builder.tooDeep)
            XQTRACE("XML file %s:%lu:%lu: elements nest deeper than %u", path.c_str(),
                    static_cast<unsigned long>(XML_GetCurrentLineNumber(parser.get())),
                    static_cast<unsigned long>(XML_GetCurrentColumnNumber(parser.get()) + 1), maxDepth);
        else
            XQTRACE("XML file %s:%lu:%lu: %s", path.c_str(),
                    static_cast<unsigned long>(XML_GetCurrentLineNumber(parser.get())),
                    static_cast<unsigned long>(XML_GetCurrentColumnNumber(parser.get()) + 1),
                    XML_ErrorString(XML_GetErrorCode(parser.get())));
        return -1;
    }
    root = std::move(fresh);
    return 0;
}

namespace {
// Allocated and never freed, so the registries can still be used while static objects are being
// destroyed.
std::mutex& RegistryLock() {
    static std::mutex* s_pLock = new std::mutex;
    return *s_pLock;
}
std::vector<std::pair<std::string, SDMgr*>>& SDMgrs() {
    static auto* s_pMgrs = new std::vector<std::pair<std::string, SDMgr*>>;
    return *s_pMgrs;
}
}  // namespace

// Registering a name again replaces its manager in place, so the order in which SwapInst is called
// does not change. The list does not own the managers.
void InsertSDMgr(const std::string& name, SDMgr* mgr) {
    std::lock_guard<std::mutex> guard(RegistryLock());
    for (auto& entry : SDMgrs())
        if (entry.first == name) {
            entry.second = mgr;
            return;
        }
    SDMgrs().emplace_back(name, mgr);
}

SDMgr* GetSDMgr(const std::string& name) {
    std::lock_guard<std::mutex> guard(RegistryLock());
    for (auto& entry : SDMgrs())
        if (entry.first == name) return entry.second;
    return nullptr;
}

int LoadStaticData(const std::vector<std::pair<std::string, std::string>>& files) {
    XQLoadDataScope loading;
    int rc = 0;
    // Each pair holds the interpreter name first and the path second. A failing file makes the
    // result -1 but does not stop the others or the swap.
    for (const auto& file : files)
        if (SDXMLInterpreterMgr::Instance()->ParseXMLFile(file.second, file.first) != 0) rc = -1;
    std::vector<std::pair<std::string, SDMgr*>> mgrs;
    {
        std::lock_guard<std::mutex> guard(RegistryLock());
        mgrs = SDMgrs();
    }
    for (auto& entry : mgrs)
        if (entry.second) entry.second->SwapInst();
    return rc;
}

const char* xmlGetAttrValueStr(const char** attrs, const char* name) {
    if (!attrs || !name) return nullptr;
    for (const char** a = attrs; a[0]; a += 2)
        if (std::strcmp(a[0], name) == 0) return a[1];
    return nullptr;
}

int xmlGetAttrValueInt(const char** attrs, const char* name) {
    const char* text = xmlGetAttrValueStr(attrs, name);
    if (!text) return 0;
    // strtol rather than atoi: a number beyond int from a hostile file reads as 0 instead of
    // being undefined.
    errno = 0;
    // Leading digits are enough: "12px" reads as 12. Text without a number gives 0, the same as a
    // missing attribute.
    long value = std::strtol(text, nullptr, 10);
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return 0;
    return static_cast<int>(value);
}

}  // namespace NSXQ_util

SDXMLInterpreterMgr* SDXMLInterpreterMgr::Instance() {
    static SDXMLInterpreterMgr* s_pMgr = new SDXMLInterpreterMgr;  // lives for the process
    return s_pMgr;
}

void SDXMLInterpreterMgr::RegisterInterpreter(const std::string& name, XMLInterpreter* interpreter) {
    // Ownership is taken before locking, so the interpreter is freed if a later step throws.
    // Replacing a name deletes the former interpreter, which ends the life of pointers
    // GetInterpreter returned for it.
    std::unique_ptr<XMLInterpreter> owned(interpreter);
    std::lock_guard<std::mutex> guard(NSXQ_util::RegistryLock());
    for (auto& entry : m_interpreters)
        if (entry.first == name) {
            entry.second = std::move(owned);
            return;
        }
    m_interpreters.emplace_back(name, std::move(owned));
}

XMLInterpreter* SDXMLInterpreterMgr::GetInterpreter(const std::string& name) {
    std::lock_guard<std::mutex> guard(NSXQ_util::RegistryLock());
    for (auto& entry : m_interpreters)
        if (entry.first == name) return entry.second.get();
    return nullptr;
}

int SDXMLInterpreterMgr::ParseXMLFile(const std::string& path) {
    NSXQ_util::XMLNode root;
    if (NSXQ_util::ParseXMLDocument(path, root) != 0) return -1;
    std::vector<XMLInterpreter*> all;
    {
        std::lock_guard<std::mutex> guard(NSXQ_util::RegistryLock());
        for (auto& entry : m_interpreters) all.push_back(entry.second.get());
    }
    int rc = 0;
    for (XMLInterpreter* interpreter : all)
        if (interpreter && interpreter->Interpret(root) != 0) rc = -1;
    return rc;
}

int SDXMLInterpreterMgr::ParseXMLFile(const std::string& path, const std::string& interpreterName) {
    XMLInterpreter* interpreter = GetInterpreter(interpreterName);
    if (!interpreter) {
        XQTRACE("no XML interpreter registered under %s", interpreterName.c_str());
        return -1;
    }
    NSXQ_util::XMLNode root;
    if (NSXQ_util::ParseXMLDocument(path, root) != 0) return -1;
    return interpreter->Interpret(root) == 0 ? 0 : -1;
}
