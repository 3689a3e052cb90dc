// RWCString: the mutable byte string that appears in the library's exported signatures.
//
// It holds a std::string and offers the operations the library's callers know: data() and
// length() for the zero-terminated text, compareTo, strip, toLower, concatenation.
// Value semantics; an object is used by one thread at a time.
#pragma once

#include <cstddef>
#include <string>

#include "xqplatform/export.h"

class RWCSubString;

class XQ_API RWCString {
public:
    enum caseCompare { exact = 0, ignoreCase = 1 };
    enum stripType { leading = 0x1, trailing = 0x2, both = 0x3 };

    RWCString() = default;
    RWCString(const char* text) : m_str(text ? text : "") {}
    RWCString(const char* text, size_t len) : m_str(text ? std::string(text, len) : std::string()) {}
    RWCString(const std::string& text) : m_str(text) {}
    RWCString(std::string&& text) noexcept : m_str(std::move(text)) {}
    RWCString(const RWCSubString& sub);
    RWCString(const RWCString& a, const RWCString& b) : m_str(a.m_str + b.m_str) {}

    RWCString& operator=(const char* text) {
        m_str = text ? text : "";
        return *this;
    }
    RWCString& operator=(const std::string& text) {
        m_str = text;
        return *this;
    }

    RWCString& operator+=(const char* text) {
        if (text) m_str += text;
        return *this;
    }
    RWCString& operator+=(const RWCString& text) {
        m_str += text.m_str;
        return *this;
    }
    RWCString& operator+=(char ch) {
        m_str += ch;
        return *this;
    }
    RWCString& append(const char* text) { return *this += text; }
    RWCString& append(const char* text, size_t len) {
        if (text) m_str.append(text, len);
        return *this;
    }
    RWCString& append(const RWCString& text) { return *this += text; }
    RWCString& prepend(const char* text) {
        if (text) m_str.insert(0, text);
        return *this;
    }

    // 0 when equal, negative when this text sorts first, positive otherwise.
    int compareTo(const char* text, caseCompare cmp = exact) const;
    int compareTo(const RWCString& text, caseCompare cmp = exact) const { return compareTo(text.data(), cmp); }

    // A view of this text without the given character at the start, the end or both.
    RWCSubString strip(stripType where = trailing, char ch = ' ') const;

    void toLower();  // ASCII letters only, in place
    void toUpper();

    const char* data() const { return m_str.c_str(); }
    size_t length() const { return m_str.size(); }
    bool isNull() const { return m_str.empty(); }
    char operator[](size_t i) const { return m_str[i]; }
    char& operator[](size_t i) { return m_str[i]; }

    const std::string& std() const { return m_str; }
    std::string& std() { return m_str; }
    operator const std::string&() const { return m_str; }

    friend bool operator==(const RWCString& a, const RWCString& b) { return a.m_str == b.m_str; }
    friend bool operator!=(const RWCString& a, const RWCString& b) { return a.m_str != b.m_str; }
    friend bool operator<(const RWCString& a, const RWCString& b) { return a.m_str < b.m_str; }
    friend bool operator==(const RWCString& a, const char* b) { return a.m_str == (b ? b : ""); }
    friend bool operator!=(const RWCString& a, const char* b) { return !(a == b); }
    friend RWCString operator+(const RWCString& a, const RWCString& b) { return RWCString(a, b); }
    friend RWCString operator+(const RWCString& a, const char* b) {
        RWCString r(a);
        r += b;
        return r;
    }

private:
    std::string m_str;
};

// A piece of an RWCString, produced by strip(); turned back into a string by construction.
class XQ_API RWCSubString {
public:
    RWCSubString(const RWCString& owner, size_t start, size_t len) : m_owner(&owner), m_start(start), m_len(len) {}
    size_t start() const { return m_start; }
    size_t length() const { return m_len; }
    const char* data() const { return m_owner->data() + m_start; }

private:
    const RWCString* m_owner;
    size_t m_start;
    size_t m_len;
};

inline RWCString::RWCString(const RWCSubString& sub) : m_str(sub.data(), sub.length()) {}
