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
    XQValue paraName;                     // text, or a whole number for numeric names
    std::vector<XQValue> paraValues;      // simple values, ranges expanded
    std::vector<MMLParaList> objectGroups;  // one parameter list per brace group
};

struct XQ_API MMLCmdStruct {
    RWCString cmdName;    // as written between the first two colons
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
    bool GetPara(unsigned int index, MMLParaStruct& out) const;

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
        : TScriptCmdRef(cmdCode, nullptr, lineNO), m_paraList(paraList) { m_pParaList = &m_paraList; }
    // Takes the list over without copying (the reader hands parsed lists on this way).
    TScriptCmd(unsigned long cmdCode, MMLParaList&& paraList, unsigned long lineNO)
        : TScriptCmdRef(cmdCode, nullptr, lineNO), m_paraList(std::move(paraList)) { m_pParaList = &m_paraList; }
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

    MMLParaList m_paraList;
};

}  // namespace NSXQ_script
