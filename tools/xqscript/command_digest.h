// A 128-bit digest of a command's content as an import sees it: its name, and each
// parameter's name, values (their type and value; texts restored from their escapes) and
// object groups. Commands that read the same have the same digest within one run of the tool;
// the seed is the process's own, so that no input can be made to collide with another.
#pragma once

#include <scriptutil/scriptutil.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace xqscript {

struct CommandDigest {
    uint64_t low = 0, high = 0;
    bool operator==(const CommandDigest& o) const { return low == o.low && high == o.high; }
    bool operator!=(const CommandDigest& o) const { return !(*this == o); }
};

// How the texts of a list stand: as read from a script of a version (escaped by its scheme),
// or restored already.
struct TextsOf {
    bool escaped;
    unsigned long scriptVersion;  // when escaped
};
inline constexpr TextsOf kRestoredTexts{false, 0};

// The canonical bytes of a parameter list, for digests and comparisons: with `byName`, the
// parameters of the top level in the order of their names (parameters are matched by name).
class CanonicalForm {
public:
    void Clear() { m_size = 0; }
    void AddName(const std::string& commandName);
    void AddList(const NSXQ_script::MMLParaList& list, TextsOf texts, bool byName = false);
    void AddParameter(const NSXQ_script::MMLParaStruct& para, TextsOf texts);
    // The same with the parameter's name as it reads (ReadText of a text name, else its text),
    // restored by the caller already.
    void AddParameter(const NSXQ_script::MMLParaStruct& para, TextsOf texts, const std::string& readName);
    // A parameter's values and groups, without its name.
    void AddContent(const NSXQ_script::MMLParaStruct& para, TextsOf texts);
    // The same form a piece at a time, for a caller that walks the list anyway: a parameter
    // opened with its name, its values (all before its groups), each group opened, and each
    // parameter and group closed, give the bytes of AddParameter.
    void OpenParameter(const XQValue& name, TextsOf texts);
    void AddValue(const XQValue& value, TextsOf texts);
    void OpenGroup() { AddTag(kGroupTag); }
    void Close() { AddTag(kEndTag); }
    std::string_view Bytes() const { return {m_bytes.data(), m_size}; }
    CommandDigest Digest() const;

private:
    // `n` bytes more at the end of the form, to be written by the caller: the form grows by
    // millions of small pieces, each a bounds check and a copy.
    char* Room(size_t n) {
        if (m_bytes.size() - m_size < n) Grow(n);
        char* at = &m_bytes[m_size];
        m_size += n;
        return at;
    }
    void Grow(size_t n);
    void AddTag(char tag) { *Room(1) = tag; }
    template <class T>
    void AddTagged(char tag, const T& value);
    void AddSized(char tag, const char* data, size_t size);
    void AddText(const std::string& text, TextsOf texts);
    static constexpr char kGroupTag = '{', kEndTag = '}';
    std::string m_bytes;  // the form is its first m_size bytes
    size_t m_size = 0;
    std::string m_scratch;
};

// The text of a stored name or value as an import reads it.
std::string ReadText(const XQValue& value, TextsOf texts);

}  // namespace xqscript
