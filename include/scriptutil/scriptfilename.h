// NE script file names: names of the form prefix, NE identification, name and encoding
// ("NEData_9-1_ne1_(GBK).txt"), built from their parts and taken apart again.
//
// The NE is identified by its physical NE ID, written as its two 16-bit halves in decimal
// ("9-1" for 0x00090001), or by its IP address ("10.0.0.1"). Names built here are fit to
// stand as one entry of a directory: the characters / \ : * ? " < > | ' ! $ ; & become "_",
// every ".." becomes "__", the encoding is cleaned alike and cut to 32 bytes, and a name never
// grows beyond 255 bytes (the part before the encoding is cut, never inside a UTF-8
// character). Analysis refuses a name that could not stand as such an entry.
//
// Threads: a ScriptFileName is a value used by one thread at a time; it holds no shared state.
#pragma once

#include <memory>
#include <string>

#include "xqplatform/export.h"

namespace NSXQ_script {

class XQ_API ScriptFileName {
public:
    ScriptFileName();
    // Copies every part. There is no move: a moved name is copied, and the source keeps its
    // parts.
    ScriptFileName(const ScriptFileName& other);
    ScriptFileName& operator=(const ScriptFileName& other);
    ~ScriptFileName();

    // Valid until the next change of the object.
    const std::string& GetFileName() const;
    const std::string& GetIPAddr() const;
    const std::string& GetPrefix() const;
    const std::string& GetEncoding() const;
    unsigned long GetPhyNEID() const;

    // P + "_" + N + "_(" + E + ").txt", or P + "_(" + E + ").txt" without a name. Any argument
    // may be null; E is "UTF-8" when none is given (GetEncoding gives E as it stands in the
    // name). NE ID 0, no IP address afterwards.
    void GenerateFileName(const char* prefix, const char* name, const char* encoding);
    // P + "_" + upper half + "-" + lower half + "_" + N + "_(" + E + ").txt"; without a name the
    // name ends in "__(E).txt". The NE ID is kept as a 32-bit number.
    void GenerateNEFileName(const char* prefix, unsigned long phyNEID, const char* name, const char* encoding);
    // P + "_" + IP address + "_" + N + "_(" + E + ").txt"; a null address leaves it out.
    void GenerateNEFileName(const char* prefix, const char* ipAddr, const char* name, const char* encoding);

    // Takes the last part of a path (after the last "/" or "\") apart: the prefix before its
    // first "_", and the NE ID or IP address between the first and the second "_" when that
    // part reads as "<upper>-<lower>" (each 0..65535), "0x<hex digits>" (32 bits) or four
    // numbers 0..255 joined by dots that do not begin with "0". True when the name holds a
    // "_" (also when its NE part is not readable: NE ID 0, no IP address); the encoding is
    // not changed. False for a null name and for a name without "_" (file name kept, the
    // other parts unchanged). A path over 4096 bytes, or a last part that is empty, longer
    // than 255 bytes or holding "..", is refused: false and every part emptied.
    bool AnalyseFileName(const char* fileName);

private:
    struct Impl;                    // the parts and the steps (scriptfilename.cpp)
    std::unique_ptr<Impl> m_pImpl;  // never null
};

// The NE ID written between the first and the second "_" of the part after the last "/" of
// `fileName`, in the host's NE ID text form; 0 when there is none, the host does not accept
// it, or the name is null.
XQ_API unsigned long GetPhyIDFromScriptFileName(const char* fileName);

}  // namespace NSXQ_script
