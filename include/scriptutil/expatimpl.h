// CExpatImpl: a thin event-parser base over expat for the library's own XML tables.
//
// A parser class derives from CExpatImpl<itself> and declares the handler hooks it needs
// (OnStartElement, OnEndElement, ...) with the signatures below; the adapter calls them
// directly, without virtual dispatch. OnPostCreate runs right after Create made the handle and
// is the place to enable handlers. ParseFile reads a whole file in 256-byte chunks and tells
// expat where the input ends, so a document cut off inside an element is a parse error.
//
// Errors are reported by a false result and one message to the host's message sink (standard
// output with the default host, xqplatform/xqhost.h):
//   "Parse error in file <path>, at line <n>:\n<message>\n"   (while ParseFile runs)
//   "Parse error:\n<message>\n"                                  (otherwise)
// A handler that meets data it refuses (an oversized attribute, ...) calls Abort(message):
// the parse stops and the message is printed in place of expat's text.
//
// Threads: one adapter object is used by one thread at a time; different objects are
// independent. The adapter owns its expat handle; copying is not allowed. It throws nothing
// itself; exceptions of the derived class's handlers pass through to the caller of ParseFile.
//
// What does not depend on the parser class (the handle's life, the parses, the queries, the
// error line) is CExpatCore, in the library; CExpatImpl<T> adds Create and the handler
// switches, which need T's hooks.
#pragma once

#include <expat.h>
#include <memory>
#include <string>

#include "xqplatform/export.h"

namespace NSXQ_util {

class XQ_API CExpatCore {
public:
    CExpatCore(const CExpatCore&) = delete;
    CExpatCore& operator=(const CExpatCore&) = delete;

    // Frees the handle, if any.
    void Destroy();

    // Passes one piece of text to expat (length < 0: up to the terminating zero). True when
    // expat accepted it; false on a parse error or without a handle.
    bool Parse(const char* text, int length = -1, bool isFinal = true);
    // Parses `length` bytes placed in the buffer of GetBuffer.
    bool ParseBuffer(int length, bool isFinal = true);
    // A buffer of at least `length` bytes owned by expat, or null (also without a handle).
    void* GetBuffer(int length);

    // Parses the whole file. False when the file cannot be opened (nothing printed), when
    // there is no handle, or when the document is not well-formed or was aborted by a
    // handler (one error line printed). The handlers have seen every event before an error.
    bool ParseFile(const char* path);
    // Hands the error message for `message` to the host's message sink (forms at the top).
    void PrintParseError(const char* message) const;

    // Queries of expat's state; each gives expat's answer, or 0 / null without a handle.
    enum XML_Error GetErrorCode() const;
    long GetCurrentByteIndex() const;
    unsigned long GetCurrentLineNumber() const;
    unsigned long GetCurrentColumnNumber() const;
    int GetCurrentByteCount() const;
    const char* GetInputContext(int* offset, int* size) const;
    const XML_LChar* GetErrorString() const;

    static const XML_LChar* GetExpatVersion();
    static void GetExpatVersion(int* major, int* minor, int* micro);
    static const XML_LChar* GetErrorString(enum XML_Error code);

protected:
    CExpatCore();
    virtual ~CExpatCore();

    // Frees any existing handle and makes a new one; an empty text counts as null for both
    // arguments. False when expat could not make the handle (no handle then).
    bool CreateHandle(const XML_Char* encoding, const XML_Char* nsSeparator);
    // Stops the running parse from inside a handler; ParseFile then fails and prints
    // `message` instead of expat's text.
    void Abort(const std::string& message);

    XML_Parser m_pParser = nullptr;
    const char* m_pszFileName = nullptr;  // the caller's path, only while ParseFile runs

private:
    struct Impl;                    // the abort message (expatimpl.cpp)
    std::unique_ptr<Impl> m_pImpl;  // null until a handler first aborts a parse
};

template <class T>
class CExpatImpl : public CExpatCore {
public:
    CExpatImpl() = default;
    ~CExpatImpl() override = default;
    CExpatImpl(const CExpatImpl&) = delete;
    CExpatImpl& operator=(const CExpatImpl&) = delete;

    // Frees any existing handle and makes a new one. An empty text counts as null for both
    // arguments. True on success (after OnPostCreate ran); false when expat could not make
    // the handle (no handle then).
    bool Create(const XML_Char* encoding = nullptr, const XML_Char* nsSeparator = nullptr) {
        if (!CreateHandle(encoding, nsSeparator)) return false;
        static_cast<T*>(this)->OnPostCreate();
        XML_SetUserData(m_pParser, static_cast<T*>(this));
        return true;
    }

    // Handler switches: true registers the adapter's callback for the events, false removes
    // it. Without a handle they do nothing.
    void EnableStartElementHandler(bool enable = true) {
        if (m_pParser) XML_SetStartElementHandler(m_pParser, enable ? StartElementHandler : nullptr);
    }
    void EnableEndElementHandler(bool enable = true) {
        if (m_pParser) XML_SetEndElementHandler(m_pParser, enable ? EndElementHandler : nullptr);
    }
    void EnableElementHandler(bool enable = true) {
        EnableStartElementHandler(enable);
        EnableEndElementHandler(enable);
    }
    void EnableCharacterDataHandler(bool enable = true) {
        if (m_pParser) XML_SetCharacterDataHandler(m_pParser, enable ? CharacterDataHandler : nullptr);
    }
    void EnableProcessingInstructionHandler(bool enable = true) {
        if (m_pParser) XML_SetProcessingInstructionHandler(m_pParser, enable ? ProcessingInstructionHandler : nullptr);
    }
    void EnableCommentHandler(bool enable = true) {
        if (m_pParser) XML_SetCommentHandler(m_pParser, enable ? CommentHandler : nullptr);
    }
    void EnableStartCdataSectionHandler(bool enable = true) {
        if (m_pParser) XML_SetStartCdataSectionHandler(m_pParser, enable ? StartCdataSectionHandler : nullptr);
    }
    void EnableEndCdataSectionHandler(bool enable = true) {
        if (m_pParser) XML_SetEndCdataSectionHandler(m_pParser, enable ? EndCdataSectionHandler : nullptr);
    }
    void EnableCdataSectionHandler(bool enable = true) {
        EnableStartCdataSectionHandler(enable);
        EnableEndCdataSectionHandler(enable);
    }
    void EnableDefaultHandler(bool enable = true, bool expand = true) {
        if (!m_pParser) return;
        if (expand) XML_SetDefaultHandlerExpand(m_pParser, enable ? DefaultHandler : nullptr);
        else XML_SetDefaultHandler(m_pParser, enable ? DefaultHandler : nullptr);
    }
    void EnableExternalEntityRefHandler(bool enable = true) {
        if (m_pParser) XML_SetExternalEntityRefHandler(m_pParser, enable ? ExternalEntityRefHandler : nullptr);
    }
    void EnableUnknownEncodingHandler(bool enable = true) {
        if (m_pParser) XML_SetUnknownEncodingHandler(m_pParser, enable ? UnknownEncodingHandler : nullptr, nullptr);
    }
    void EnableStartNamespaceDeclHandler(bool enable = true) {
        if (m_pParser) XML_SetStartNamespaceDeclHandler(m_pParser, enable ? StartNamespaceDeclHandler : nullptr);
    }
    void EnableEndNamespaceDeclHandler(bool enable = true) {
        if (m_pParser) XML_SetEndNamespaceDeclHandler(m_pParser, enable ? EndNamespaceDeclHandler : nullptr);
    }
    void EnableNamespaceDeclHandler(bool enable = true) {
        EnableStartNamespaceDeclHandler(enable);
        EnableEndNamespaceDeclHandler(enable);
    }
    void EnableXmlDeclHandler(bool enable = true) {
        if (m_pParser) XML_SetXmlDeclHandler(m_pParser, enable ? XmlDeclHandler : nullptr);
    }
    void EnableStartDoctypeDeclHandler(bool enable = true) {
        if (m_pParser) XML_SetStartDoctypeDeclHandler(m_pParser, enable ? StartDoctypeDeclHandler : nullptr);
    }
    void EnableEndDoctypeDeclHandler(bool enable = true) {
        if (m_pParser) XML_SetEndDoctypeDeclHandler(m_pParser, enable ? EndDoctypeDeclHandler : nullptr);
    }
    void EnableDoctypeDeclHandler(bool enable = true) {
        EnableStartDoctypeDeclHandler(enable);
        EnableEndDoctypeDeclHandler(enable);
    }

    // Hooks with their defaults; a derived class hides them by declaring the same names.
    void OnPostCreate() {}
    void OnStartElement(const XML_Char*, const XML_Char**) {}
    void OnEndElement(const XML_Char*) {}
    void OnCharacterData(const XML_Char*, int) {}
    void OnProcessingInstruction(const XML_Char*, const XML_Char*) {}
    void OnComment(const XML_Char*) {}
    void OnStartCdataSection() {}
    void OnEndCdataSection() {}
    void OnDefault(const XML_Char*, int) {}
    bool OnExternalEntityRef(const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) { return false; }
    bool OnUnknownEncoding(const XML_Char*, XML_Encoding*) { return false; }
    void OnStartNamespaceDecl(const XML_Char*, const XML_Char*) {}
    void OnEndNamespaceDecl(const XML_Char*) {}
    void OnXmlDecl(const XML_Char*, const XML_Char*, bool) {}
    void OnStartDoctypeDecl(const XML_Char*, const XML_Char*, const XML_Char*, bool) {}
    void OnEndDoctypeDecl() {}

private:
    static T* Self(void* userData) { return static_cast<T*>(userData); }

    static void XMLCALL StartElementHandler(void* u, const XML_Char* name, const XML_Char** attrs) {
        Self(u)->OnStartElement(name, attrs);
    }
    static void XMLCALL EndElementHandler(void* u, const XML_Char* name) { Self(u)->OnEndElement(name); }
    static void XMLCALL CharacterDataHandler(void* u, const XML_Char* text, int len) {
        Self(u)->OnCharacterData(text, len);
    }
    static void XMLCALL ProcessingInstructionHandler(void* u, const XML_Char* target, const XML_Char* data) {
        Self(u)->OnProcessingInstruction(target, data);
    }
    static void XMLCALL CommentHandler(void* u, const XML_Char* text) { Self(u)->OnComment(text); }
    static void XMLCALL StartCdataSectionHandler(void* u) { Self(u)->OnStartCdataSection(); }
    static void XMLCALL EndCdataSectionHandler(void* u) { Self(u)->OnEndCdataSection(); }
    static void XMLCALL DefaultHandler(void* u, const XML_Char* text, int len) { Self(u)->OnDefault(text, len); }
    static int XMLCALL ExternalEntityRefHandler(XML_Parser parser, const XML_Char* context, const XML_Char* base,
                                                const XML_Char* systemId, const XML_Char* publicId) {
        T* self = Self(XML_GetUserData(parser));
        return self->OnExternalEntityRef(context, base, systemId, publicId) ? XML_STATUS_OK : XML_STATUS_ERROR;
    }
    static int XMLCALL UnknownEncodingHandler(void* u, const XML_Char* name, XML_Encoding* info) {
        return Self(u)->OnUnknownEncoding(name, info) ? XML_STATUS_OK : XML_STATUS_ERROR;
    }
    static void XMLCALL StartNamespaceDeclHandler(void* u, const XML_Char* prefix, const XML_Char* uri) {
        Self(u)->OnStartNamespaceDecl(prefix, uri);
    }
    static void XMLCALL EndNamespaceDeclHandler(void* u, const XML_Char* prefix) {
        Self(u)->OnEndNamespaceDecl(prefix);
    }
    // expat's standalone is -1 (not given), 0 ("no") or 1 ("yes"); only "yes" is true.
    static void XMLCALL XmlDeclHandler(void* u, const XML_Char* version, const XML_Char* encoding, int standalone) {
        Self(u)->OnXmlDecl(version, encoding, standalone > 0);
    }
    static void XMLCALL StartDoctypeDeclHandler(void* u, const XML_Char* name, const XML_Char* systemId,
                                                const XML_Char* publicId, int hasInternalSubset) {
        Self(u)->OnStartDoctypeDecl(name, systemId, publicId, hasInternalSubset != 0);
    }
    static void XMLCALL EndDoctypeDeclHandler(void* u) { Self(u)->OnEndDoctypeDecl(); }
};

}  // namespace NSXQ_util
