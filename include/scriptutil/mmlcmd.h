// Command and parameter records.
//
// MMLParaStruct is one parameter (name, simple values, nested object groups); MMLCmdStruct is
// what the parser produces from one command text; TScriptCmdRef is a light view (code, a list
// owned elsewhere, line number) that carries the typed parameter access; TScriptCmd owns its
// list. All are plain value types: no locking, deep copies except TScriptCmdRef, which copies
// its pointer. A record, a view and the list behind a view are used by one thread at a time.
#pragma once

#include <string>
#include <vector>

#include "xqplatform/export.h"
#include "xqplatform/rwcstring.h"
#include "xqplatform/xqvalue.h"

namespace NSXQ_script {

struct MMLParaStruct;
using MMLParaList = std::vector<MMLParaStruct>;

struct XQ_API MMLParaStruct {
    XQValue paraName;                       // text, or a whole number for numeric names
    std::vector<XQValue> paraValues;        // simple values, ranges expanded
    std::vector<MMLParaList> objectGroups;  // one parameter list per brace group
};

struct XQ_API MMLCmdStruct {
    RWCString cmdName;  // as written between the first two colons
    MMLParaList paraList;
};

class TScriptCmd;

class XQ_API TScriptCmdRef {
public:
    TScriptCmdRef() = default;
    TScriptCmdRef(unsigned long cmdCode, MMLParaList* paraList, unsigned long lineNO)
        : m_ulCmdCode(cmdCode), m_pParaList(paraList), m_ulLineNO(lineNO) {}
    TScriptCmdRef(const TScriptCmdRef&) = default;
    TScriptCmdRef& operator=(const TScriptCmdRef&) = default;
    ~TScriptCmdRef() = default;

    // Orders by command code, compared as unsigned 32-bit numbers.
    bool operator<(const TScriptCmdRef& other) const;

    void SetCmdCode(unsigned long cmdCode) { m_ulCmdCode = cmdCode; }
    unsigned long GetCmdCode() const { return m_ulCmdCode; }
    void SetLineNO(unsigned long lineNO) { m_ulLineNO = lineNO; }
    unsigned long GetLineNO() const { return m_ulLineNO; }

    // Number of parameters of the viewed list; 0 for a null list.
    int GetSize() const;
    // Copies the record at `index` into `out`. False (out unchanged) when there is none.
    bool GetPara(unsigned int index, MMLParaStruct& out);
    // A literal index such as 0 would otherwise pick the by-name reader (0 is a null name).
    bool GetPara(int index, MMLParaStruct& out) { return index >= 0 && GetPara(static_cast<unsigned int>(index), out); }

    // Typed reading. All return true when the output is valid. By-name readers find the first
    // parameter whose name text equals `name` byte for byte; with `erase` the parameter found
    // is removed, even when the typed read then fails. Text readers restore escaped
    // characters; whole-number readers first try the enumeration table for this command code
    // and parameter name, then the value as a number. `count` is the exact number of values
    // required, 0 for any. By-position readers set `name` as soon as the parameter is found
    // and its value count fits, even when the conversion then fails.
    bool GetPara(const char* name, MMLParaStruct& out, bool erase = false);
    // The parameter the by-name readers find for `name`, in place, or null (null name or list,
    // no such parameter). Valid until the list next changes.
    const MMLParaStruct* FindPara(const char* name) const;
    // The by-name text readers (one value; `count` values, 0: any), with texts restored under
    // the scheme `scriptVersion` selects instead of the task's.
    bool GetTextPara(const char* name, RWCString& out, unsigned long scriptVersion) const;
    bool GetTextPara(const char* name, std::vector<RWCString>& out, unsigned int count,
                     unsigned long scriptVersion) const;
    bool GetPara(const char* name, RWCString& out, bool erase = false);
    bool GetPara(const char* name, std::vector<RWCString>& out, unsigned int count, bool erase = false);
    bool GetPara(const char* name, int& out, bool erase = false);
    bool GetPara(const char* name, unsigned long& out, bool erase = false);
    bool GetPara(const char* name, std::vector<int>& out, unsigned int count, bool erase = false);
    // Empties `out` first, also when the call then fails.
    bool GetPara(const char* name, std::vector<unsigned long>& out, unsigned int count, bool erase = false);
    bool GetPara(const char* name, float& out, bool erase = false);

    bool GetPara(unsigned int index, RWCString& name, RWCString& value);
    bool GetPara(unsigned int index, RWCString& name, int& out);
    bool GetPara(unsigned int index, RWCString& name, unsigned long& out);
    bool GetPara(unsigned int index, RWCString& name, std::vector<int>& out, unsigned int count);
    // Appends to `out` without emptying it first.
    bool GetPara(unsigned int index, RWCString& name, std::vector<unsigned long>& out, unsigned int count);
    bool GetPara(unsigned int index, RWCString& name, float& out);
    // Stops at the first value without a text form, keeping the texts appended so far.
    bool GetPara(unsigned int index, RWCString& name, std::vector<RWCString>& out, unsigned int count);

    // Writing. New parameters go at the end of the list. Values are escaped, enumerated codes
    // become their texts, and unquoted values are lower-cased unless `keepCase`. False, with
    // the list unchanged, for a null or empty name, a null list, an empty unquoted value, a
    // "belongs" value over 100000 characters, or a value the scanner could not read back.
    bool AddPara(const char* name, const char* value, bool quote = false, bool keepCase = false);
    bool AddPara(const char* name, int value, bool textFlag = false, bool quote = false, bool keepCase = false);
    bool AddPara(const char* name, unsigned long value, bool textFlag, bool quote);
    bool AddPara(const char* name, const std::vector<int>& values, bool textFlag = false, bool quote = false,
                 bool keepCase = false);
    bool AddPara(const char* name, float value, bool quote = false);
    // Replaces the first value of every parameter of that name; true when one had the name.
    bool UpdatePara(const char* name, const char* value);
    // Replaces all values of the first parameter of that name.
    bool UpdatePara(const char* name, std::vector<RWCString>& values);
    // Replaces the record at `index` by a copy of `para`.
    bool UpdatePara(unsigned int index, MMLParaStruct& para);
    // Empties the list. Its storage stays with the calling thread (within a bound) for the
    // parameters added next, so clearing one command and filling it again allocates little.
    void DeleteAllPara();
    // Opens a new object group of the parameter `name` (created when absent) and returns a
    // view of it. The view is valid until the enclosing list changes: fill the group first.
    TScriptCmdRef AddObjectPara(const char* name);

    unsigned long m_ulCmdCode = 0;
    MMLParaList* m_pParaList = nullptr;
    unsigned long m_ulLineNO = 0;
};

class XQ_API TScriptCmd : public TScriptCmdRef {
public:
    TScriptCmd() : TScriptCmdRef(0, nullptr, 0) { m_pParaList = &m_paraList; }
    explicit TScriptCmd(unsigned long cmdCode) : TScriptCmdRef(cmdCode, nullptr, 0) { m_pParaList = &m_paraList; }
    // The list is copied; the argument is not changed.
    TScriptCmd(unsigned long cmdCode, MMLParaList& paraList, unsigned long lineNO)
        : TScriptCmdRef(cmdCode, nullptr, lineNO), m_paraList(paraList) {
        m_pParaList = &m_paraList;
    }
    // Takes the list over without copying (the reader hands parsed lists on this way).
    TScriptCmd(unsigned long cmdCode, MMLParaList&& paraList, unsigned long lineNO)
        : TScriptCmdRef(cmdCode, nullptr, lineNO), m_paraList(std::move(paraList)) {
        m_pParaList = &m_paraList;
    }
    TScriptCmd(const TScriptCmd& other)
        : TScriptCmdRef(other.m_ulCmdCode, nullptr, other.m_ulLineNO), m_paraList(other.m_paraList) {
        m_pParaList = &m_paraList;
    }
    TScriptCmd(TScriptCmd&& other) noexcept
        : TScriptCmdRef(other.m_ulCmdCode, nullptr, other.m_ulLineNO), m_paraList(std::move(other.m_paraList)) {
        m_pParaList = &m_paraList;
    }
    TScriptCmd& operator=(const TScriptCmd& other);
    TScriptCmd& operator=(TScriptCmd&& other) noexcept;
    ~TScriptCmd() = default;

    const MMLParaList& GetParaList() const { return m_paraList; }

    // The last object group of the first parameter `name` that has groups, as a command with
    // this code and line. With `erase` that group is removed (the parameter too, when it was
    // its only group), so repeated calls hand the groups out from last to first.
    bool GetObjectPara(const char* name, TScriptCmd& out, bool erase = false);

    MMLParaList m_paraList;
};

}  // namespace NSXQ_script
