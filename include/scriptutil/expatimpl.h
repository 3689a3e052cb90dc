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
#pragma once

#include <cstdio>
#include <cstring>
#include <expat.h>
#include <string>

#include "xqplatform/orbos.h"
#include "xqplatform/xqtrace.h"

namespace NSXQ_util {

template <class T>
class CExpatImpl {
public:
    CExpatImpl() = default;
    virtual ~CExpatImpl() { Destroy(); }
    CExpatImpl(const CExpatImpl&) = delete;
    CExpatImpl& operator=(const CExpatImpl&) = delete;

    // Frees any existing handle and makes a new one. An empty text counts as null for both
    // arguments. True on success (after OnPostCreate ran); false when expat could not make
    // the handle (no handle then).
    bool Create(const XML_Char* encoding = nullptr, const XML_Char* nsSeparator = nullptr) {
        Destroy();
        if (encoding && encoding[0] == 0) encoding = nullptr;
        if (nsSeparator && nsSeparator[0] == 0) nsSeparator = nullptr;
        m_pParser = XML_ParserCreate_MM(encoding, nullptr, nsSeparator);
        if (!m_pParser) return false;
        static_cast<T*>(this)->OnPostCreate();
        XML_SetUserData(m_pParser, static_cast<T*>(this));
        return true;
    }

    // Frees the handle, if any.
    void Destroy() {
        if (m_pParser) XML_ParserFree(m_pParser);
        m_pParser = nullptr;
    }

    // Passes one piece of text to expat (length < 0: up to the terminating zero). True when
    // expat accepted it; false on a parse error or without a handle.
    bool Parse(const char* text, int length = -1, bool isFinal = true) {
        if (!m_pParser) return false;
        if (length < 0) length = text ? static_cast<int>(std::strlen(text)) : 0;
        return XML_Parse(m_pParser, text, length, isFinal) == XML_STATUS_OK;
    }

    // Parses `length` bytes placed in the buffer of GetBuffer.
    bool ParseBuffer(int length, bool isFinal = true) {
        if (!m_pParser) return false;
        return XML_ParseBuffer(m_pParser, length, isFinal) == XML_STATUS_OK;
    }

    // A buffer of at least `length` bytes owned by expat, or null (also without a handle).
    void* GetBuffer(int length) { return m_pParser ? XML_GetBuffer(m_pParser, length) : nullptr; }

    // Parses the whole file. False when the file cannot be opened (nothing printed), when
    // there is no handle, or when the document is not well-formed or was aborted by a
    // handler (one error line printed). The handlers have seen every event before an error.
    bool ParseFile(const char* path) {
        if (!m_pParser || !path) return false;
        FILE* file = ORB_OS::fopen(path, "r", "UTF-8");
        if (!file) return false;
        m_pszFileName = path;
        m_strAbort.clear();
        bool ok = true;
        for (;;) {
            void* buffer = GetBuffer(kChunkSize);
            if (!buffer) {
                ok = false;
                break;
            }
            size_t got = std::fread(buffer, 1, kChunkSize, file);
            if (got < static_cast<size_t>(kChunkSize) && std::ferror(file)) {
                PrintParseError("read error");
                ok = false;
                break;
            }
            // A short read is the end of the input: saying so lets expat report a document
            // that stops inside an element.
            bool isFinal = got < static_cast<size_t>(kChunkSize);
            if (!ParseBuffer(static_cast<int>(got), isFinal)) {
                PrintParseError(m_strAbort.empty() ? GetErrorString() : m_strAbort.c_str());
                ok = false;
                break;
            }
            if (isFinal) break;
        }
        std::fclose(file);
        m_pszFileName = nullptr;
        return ok;
    }

    // Hands the error message for `message` to the host's message sink (forms at the top).
    void PrintParseError(const char* message) const {
        if (!message) message = "";
        if (m_pszFileName)
            XQMessage("Parse error in file %s, at line %d:\n%s\n", m_pszFileName,
                      static_cast<int>(GetCurrentLineNumber()), message);
        else XQMessage("Parse error:\n%s\n", message);
    }

    // Queries of expat's state; each gives expat's answer, or 0 / null without a handle.
    enum XML_Error GetErrorCode() const { return m_pParser ? XML_GetErrorCode(m_pParser) : XML_ERROR_NONE; }
    long GetCurrentByteIndex() const { return m_pParser ? static_cast<long>(XML_GetCurrentByteIndex(m_pParser)) : -1; }
    unsigned long GetCurrentLineNumber() const {
        return m_pParser ? static_cast<unsigned long>(XML_GetCurrentLineNumber(m_pParser)) : 0;
    }
    unsigned long GetCurrentColumnNumber() const {
        return m_pParser ? static_cast<unsigned long>(XML_GetCurrentColumnNumber(m_pParser)) : 0;
    }
    int GetCurrentByteCount() const { return m_pParser ? XML_GetCurrentByteCount(m_pParser) : 0; }
    const char* GetInputContext(int* offset, int* size) const {
        return m_pParser ? XML_GetInputContext(m_pParser, offset, size) : nullptr;
    }
    const XML_LChar* GetErrorString() const { return XML_ErrorString(GetErrorCode()); }

    static const XML_LChar* GetExpatVersion() { return XML_ExpatVersion(); }
    static void GetExpatVersion(int* major, int* minor, int* micro) {
        XML_Expat_Version v = XML_ExpatVersionInfo();
        if (major) *major = v.major;
        if (minor) *minor = v.minor;
        if (micro) *micro = v.micro;
    }
    static const XML_LChar* GetErrorString(enum XML_Error code) { return XML_ErrorString(code); }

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

protected:
    // Stops the running parse from inside a handler; ParseFile then fails and prints
    // `message` instead of expat's text.
    void Abort(const std::string& message) {
        if (!m_pParser) return;
        m_strAbort = message;
        XML_StopParser(m_pParser, XML_FALSE);
    }

    XML_Parser m_pParser = nullptr;
    const char* m_pszFileName = nullptr;  // the caller's path, only while ParseFile runs

private:
    static const int kChunkSize = 256;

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

    std::string m_strAbort;
};

}  // namespace NSXQ_util
