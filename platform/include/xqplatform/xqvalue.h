// RWDBValue and XQValue: the typed values that hold parameter names and values in command
// records.
//
// A value is empty, a whole number, a double or a text. Conversions follow what the readers
// rely on: every value has a text form (canConvert(String)); whole numbers and texts that are
// entirely a decimal 32-bit number convert to int (canConvert(Int)); doubles, whole numbers and
// decimal texts convert to floating point (canConvert(Double)). Value semantics; an object is
// used by one thread at a time.
//
// Parsed ranges give one value per number, so the size of a value is most of what a command
// record held in memory costs: the three forms share one storage, and a number is never given
// a text it does not need.
//
// A text may carry a mark of its maker, "plain": the maker knows the text needs no quoting or
// conversion to be written as it is, so a writer need not look at it again. Copies keep the
// mark with the text; any change of the value drops it.
#pragma once

#include <new>
#include <string>
#include <utility>

#include "xqplatform/export.h"
#include "xqplatform/rwcstring.h"

class XQ_API RWDBValue {
public:
    // Value-type codes; only these three are asked by the library.
    enum ValueType { NoType = 0, Int = 7, Double = 13, String = 20 };

    RWDBValue() noexcept : m_long(0) {}
    virtual ~RWDBValue() { DropText(); }
    RWDBValue(const RWDBValue& other) : m_long(0) { CopyFrom(other); }
    RWDBValue(RWDBValue&& other) noexcept : m_long(0) { MoveFrom(std::move(other)); }
    RWDBValue& operator=(const RWDBValue& other) {
        if (this != &other) {
            if (m_type == String && other.m_type == String) {
                m_text = other.m_text;
                m_bPlain = other.m_bPlain;
            } else {
                RWDBValue copy(other);  // a failed copy leaves this value as it was
                DropText();
                MoveFrom(std::move(copy));
            }
        }
        return *this;
    }
    RWDBValue& operator=(RWDBValue&& other) noexcept {
        if (this != &other) {
            DropText();
            MoveFrom(std::move(other));
        }
        return *this;
    }

    ValueType type() const { return m_type; }
    bool canConvert(int typeCode) const;
    int asInt() const;      // 0 when there is no whole-number form
    float asFloat() const;  // 0 when there is no number form
    double asDouble() const;
    RWCString asString() const;  // the text form; numbers as decimal text
    // Text of a String value; an empty text for the other kinds.
    const std::string& text() const { return m_type == String ? m_text : EmptyText(); }
    // The whole number of an Int value (only meaningful when type() is Int).
    long wholeNumber() const { return m_type == Int ? m_long : 0; }
    // True for a text its maker marked plain since it last changed.
    bool markedPlain() const { return m_bPlain; }

protected:
    void SetText(const std::string& text) { AssignText(text); }
    void SetText(std::string&& text) { AssignText(std::move(text)); }
    void SetText(const char* text, size_t length) {
        m_bPlain = false;
        if (m_type == String) {
            m_text.assign(text, length);
        } else {
            new (&m_text) std::string(text, length);
            m_type = String;
        }
    }
    void SetLong(long value) {
        DropText();
        m_type = Int;
        m_long = value;
    }
    void SetDouble(double value) {
        DropText();
        m_type = Double;
        m_double = value;
    }

private:
    static const std::string& EmptyText();
    template <class T>
    void AssignText(T&& text) {
        m_bPlain = false;
        if (m_type == String) {
            m_text = std::forward<T>(text);
        } else {
            new (&m_text) std::string(std::forward<T>(text));
            m_type = String;
        }
    }
    void DropText() noexcept {
        if (m_type == String) m_text.~basic_string();
        m_type = NoType;
        m_bPlain = false;
        m_long = 0;
    }
    // REQUIRES: this holds no text.
    void CopyFrom(const RWDBValue& other) {
        if (other.m_type == String) {
            new (&m_text) std::string(other.m_text);
        } else if (other.m_type == Double) {
            m_double = other.m_double;
        } else {
            m_long = other.m_long;
        }
        m_type = other.m_type;
        m_bPlain = other.m_bPlain;
    }
    // REQUIRES: this holds no text. The other value is left empty.
    void MoveFrom(RWDBValue&& other) noexcept {
        if (other.m_type == String) {
            new (&m_text) std::string(std::move(other.m_text));
            other.m_text.~basic_string();
        } else if (other.m_type == Double) {
            m_double = other.m_double;
        } else {
            m_long = other.m_long;
        }
        m_type = other.m_type;
        m_bPlain = other.m_bPlain;
        other.m_type = NoType;
        other.m_bPlain = false;
        other.m_long = 0;
    }

protected:
    // Marks a text plain (see above); nothing for the other kinds.
    void MarkPlain() { m_bPlain = m_type == String; }

    ValueType m_type = NoType;
    bool m_bPlain = false;  // in the room before the storage: the size stays the same
    union {
        long m_long;
        double m_double;
        std::string m_text;  // alive only while m_type is String
    };
};

class XQ_API XQValue final : public RWDBValue {
public:
    XQValue() = default;
    XQValue(const RWCString& text, bool) { SetText(text.std()); }
    XQValue(const std::string& text, bool) { SetText(text); }
    XQValue(std::string&& text, bool) { SetText(std::move(text)); }
    XQValue(const char* text, bool) { SetText(text ? std::string(text) : std::string()); }
    // A text of `length` bytes at `text`, made in place.
    XQValue(const char* text, size_t length, bool) { SetText(text, length); }
    // A text its maker knows needs no quoting or conversion (see above).
    enum PlainMark { kMarkedPlain };
    XQValue(std::string&& text, bool, PlainMark) {
        SetText(std::move(text));
        MarkPlain();
    }
    XQValue(const char* text, size_t length, bool, PlainMark) {
        SetText(text, length);
        MarkPlain();
    }
    XQValue(int value) { SetLong(value); }
    XQValue(long value) { SetLong(value); }
    XQValue(double value) { SetDouble(value); }
    // The value made the text of `length` bytes at `text` (unmarked), in the room a text value
    // has already: for a caller that fills the same records again, text after text.
    void AssignText(const char* text, size_t length) { SetText(text, length); }
    ~XQValue() override = default;
    XQValue(const XQValue&) = default;
    XQValue(XQValue&&) noexcept = default;
    XQValue& operator=(const XQValue&) = default;
    XQValue& operator=(XQValue&&) noexcept = default;

    operator RWCString() const { return asString(); }
};
