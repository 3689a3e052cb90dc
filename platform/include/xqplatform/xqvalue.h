// RWDBValue and XQValue: the typed values that hold parameter names and values in command
// records.
//
// A value is empty, a whole number, a double or a text. Conversions follow what the readers
// rely on: every value has a text form (canConvert(String)); whole numbers and texts that are
// entirely a decimal 32-bit number convert to int (canConvert(Int)); doubles, whole numbers and
// decimal texts convert to floating point (canConvert(Double)). Value semantics; an object is
// used by one thread at a time.
#pragma once

#include <string>

#include "xqplatform/export.h"
#include "xqplatform/rwcstring.h"

class XQ_API RWDBValue {
public:
    // Value-type codes; only these three are asked by the library.
    enum ValueType { NoType = 0, Int = 7, Double = 13, String = 20 };

    RWDBValue() = default;
    virtual ~RWDBValue() = default;
    RWDBValue(const RWDBValue&) = default;
    RWDBValue(RWDBValue&&) noexcept = default;
    RWDBValue& operator=(const RWDBValue&) = default;
    RWDBValue& operator=(RWDBValue&&) noexcept = default;

    ValueType type() const { return m_type; }
    bool canConvert(int typeCode) const;
    int asInt() const;        // 0 when there is no whole-number form
    float asFloat() const;    // 0 when there is no number form
    double asDouble() const;
    RWCString asString() const;  // the text form; numbers as decimal text
    const std::string& text() const { return m_text; }  // text of a String value

protected:
    ValueType m_type = NoType;
    long m_long = 0;
    double m_double = 0.0;
    std::string m_text;
};

class XQ_API XQValue : public RWDBValue {
public:
    XQValue() = default;
    XQValue(const RWCString& text, bool flag) { setText(text.std(), flag); }
    XQValue(const std::string& text, bool flag) { setText(text, flag); }
    XQValue(std::string&& text, bool flag) { m_type = String; m_text = std::move(text); (void)flag; }
    XQValue(const char* text, bool flag) { setText(text ? text : "", flag); }
    XQValue(int value) { m_type = Int; m_long = value; }
    XQValue(long value) { m_type = Int; m_long = value; }
    XQValue(double value) { m_type = Double; m_double = value; }
    ~XQValue() override = default;
    XQValue(const XQValue&) = default;
    XQValue(XQValue&&) noexcept = default;
    XQValue& operator=(const XQValue&) = default;
    XQValue& operator=(XQValue&&) noexcept = default;

    operator RWCString() const { return asString(); }

private:
    void setText(const std::string& text, bool) { m_type = String; m_text = text; }
};
