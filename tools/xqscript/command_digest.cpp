/*
 * Turns a command's name and parameters into one run of bytes and hashes that run into a 128-bit
 * digest. Every piece starts with a tag and texts also carry their length, so different contents
 * do not run together into the same bytes. All additions go through Room, which appends to a
 * buffer that Clear keeps for reuse. A caller therefore clears the form, adds the pieces in a
 * fixed order, and then takes the digest or the bytes.
 */
#include "command_digest.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "mml_text.h"

namespace xqscript {
namespace {

// The tag keeps types apart: the whole number 1 becomes 'i' and eight bytes, the text "1" becomes
// 't', a length of 1 and the character. A new tag must also differ from the braces used for groups
// and ends.
enum Tag : char {
    kName = 'N',
    kParam = 'P',
    kInt = 'i',
    kDouble = 'd',
    kText = 't',
    kOther = 'o',
};

// Drawn once, at the first digest, from two 32-bit values. Digests therefore compare only within
// one process and must not be stored.
uint64_t ProcessSeed() {
    static const uint64_t s_seed = (static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
    return s_seed;
}

std::string NameText(const XQValue& name, TextsOf texts) {
    return name.type() == RWDBValue::String ? ReadText(name, texts) : name.asString().std();
}

bool IsString(const XQValue& v) { return v.type() == RWDBValue::String; }

}  // namespace

// At least doubles, so that many small additions stay cheap: an empty form asked for 9 bytes gets
// 256, and a full 256 asked for 300 more gets 556. Growing may move the buffer, so a pointer from
// Room is good only until the next Room call.
void CanonicalForm::Grow(size_t n) { m_bytes.resize(std::max({m_bytes.size() * 2, m_size + n, size_t(256)})); }

template <class T>
void CanonicalForm::AddTagged(char tag, const T& value) {
    char* at = Room(1 + sizeof value);
    at[0] = tag;
    std::memcpy(at + 1, &value, sizeof value);
}

void CanonicalForm::AddSized(char tag, const char* data, size_t size) {
    // The length comes first, so "ab" followed by "c" differs from "a" followed by "bc".
    AddTagged(tag, static_cast<uint64_t>(size));
    std::memcpy(Room(size), data, size);
}

std::string ReadText(const XQValue& value, TextsOf texts) {
    return texts.escaped ? RestoredText(value.text(), texts.scriptVersion) : value.text();
}

void CanonicalForm::AddName(const std::string& commandName) { AddSized(kName, commandName.data(), commandName.size()); }

void CanonicalForm::AddText(const std::string& text, TextsOf texts) {
    // Most texts hold no backslash: their stored form is what they read as.
    if (!texts.escaped || !std::memchr(text.data(), '\\', text.size())) {
        AddSized(kText, text.data(), text.size());
        return;
    }
    m_scratch.clear();
    NSXQ_script::UnConvertSpecialCharInStrForVersion(m_scratch, text, texts.scriptVersion);
    AddSized(kText, m_scratch.data(), m_scratch.size());
}

// The form holds millions of values, most of them whole numbers.
void CanonicalForm::AddValue(const XQValue& value, TextsOf texts) {
    switch (value.type()) {
    // The 32 bits asInt gives, without its call.
    case RWDBValue::Int: AddTagged(kInt, static_cast<int64_t>(static_cast<int>(value.wholeNumber()))); return;
    case RWDBValue::Double: AddTagged(kDouble, value.asDouble()); return;
    case RWDBValue::String: AddText(value.text(), texts); return;
    // Only the tag is kept, so two values of such other types count as equal.
    default: AddTag(kOther); return;
    }
}

void CanonicalForm::OpenParameter(const XQValue& name, TextsOf texts) {
    AddTag(kParam);
    if (IsString(name)) {
        AddText(name.text(), texts);
    } else {
        // Stored as a text, so the numeric name 5 and the text name "5" give the same bytes.
        const std::string text = name.asString().std();  // a numeric name reads as its text
        AddSized(kText, text.data(), text.size());
    }
}

void CanonicalForm::AddParameter(const NSXQ_script::MMLParaStruct& para, TextsOf texts) {
    OpenParameter(para.paraName, texts);
    AddContent(para, texts);
    Close();
}

void CanonicalForm::AddParameter(const NSXQ_script::MMLParaStruct& para, TextsOf texts, const std::string& readName) {
    AddTag(kParam);
    AddSized(kText, readName.data(), readName.size());
    AddContent(para, texts);
    Close();
}

void CanonicalForm::AddContent(const NSXQ_script::MMLParaStruct& para, TextsOf texts) {
    for (const auto& v : para.paraValues) AddValue(v, texts);
    for (const auto& group : para.objectGroups) {
        OpenGroup();
        AddList(group, texts);
        Close();
    }
}

// Sorting applies to this list alone: AddContent passes no byName for groups, so the order inside
// them still counts.
void CanonicalForm::AddList(const NSXQ_script::MMLParaList& list, TextsOf texts, bool byName) {
    if (!byName || list.size() < 2) {
        for (const auto& para : list) AddParameter(para, texts);
        return;
    }
    std::vector<std::pair<std::string, size_t>> order;
    order.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) order.emplace_back(NameText(list[i].paraName, texts), i);
    // Stable, so parameters of the same name keep their script order: B, A(1), A(2) becomes A(1),
    // A(2), B.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, i] : order) AddParameter(list[i], texts);
}

CommandDigest CanonicalForm::Digest() const {
    // Hashes m_size bytes, not the whole buffer, whose rest is spare room or left from a longer
    // form.
    const XXH128_hash_t h = XXH3_128bits_withSeed(m_bytes.data(), m_size, ProcessSeed());
    return CommandDigest{h.low64, h.high64};
}

}  // namespace xqscript
