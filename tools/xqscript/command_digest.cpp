#include "command_digest.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "mml_text.h"

namespace xqscript {
namespace {

enum Tag : char {
    kName = 'N',
    kParam = 'P',
    kInt = 'i',
    kDouble = 'd',
    kText = 't',
    kOther = 'o',
    kGroup = '{',
    kEnd = '}'
};

uint64_t ProcessSeed() {
    static const uint64_t s_seed = (static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
    return s_seed;
}

// A tag and the bytes of `value`, with one append (the form grows by millions of these).
template <class T>
void AppendTagged(std::string& out, char tag, const T& value) {
    char bytes[1 + sizeof value];
    bytes[0] = tag;
    std::memcpy(bytes + 1, &value, sizeof value);
    out.append(bytes, sizeof bytes);
}

void AppendSized(std::string& out, char tag, const char* data, size_t size) {
    AppendTagged(out, tag, static_cast<uint64_t>(size));
    out.append(data, size);
}

std::string NameText(const XQValue& name, TextsOf texts) {
    return name.type() == RWDBValue::String ? ReadText(name, texts) : name.asString().std();
}

bool IsString(const XQValue& v) { return v.type() == RWDBValue::String; }

}  // namespace

std::string ReadText(const XQValue& value, TextsOf texts) {
    return texts.escaped ? RestoredText(value.text(), texts.scriptVersion) : value.text();
}

void CanonicalForm::AddName(const std::string& commandName) {
    AppendSized(m_bytes, kName, commandName.data(), commandName.size());
}

void CanonicalForm::AddText(const std::string& text, TextsOf texts) {
    if (!texts.escaped) {
        AppendSized(m_bytes, kText, text.data(), text.size());
        return;
    }
    // Most texts hold no escape: their stored form is what they read as.
    m_scratch.clear();
    NSXQ_script::UnConvertSpecialCharInStrForVersion(m_scratch, text, texts.scriptVersion);
    AppendSized(m_bytes, kText, m_scratch.data(), m_scratch.size());
}

void CanonicalForm::AddValue(const XQValue& value, TextsOf texts) {
    switch (value.type()) {
    case RWDBValue::Int: AppendTagged(m_bytes, kInt, static_cast<int64_t>(value.asInt())); return;
    case RWDBValue::Double: AppendTagged(m_bytes, kDouble, value.asDouble()); return;
    case RWDBValue::String: AddText(value.text(), texts); return;
    default: m_bytes += kOther; return;
    }
}

void CanonicalForm::AddParameter(const NSXQ_script::MMLParaStruct& para, TextsOf texts) {
    m_bytes += kParam;
    if (IsString(para.paraName)) {
        AddText(para.paraName.text(), texts);
    } else {
        const std::string name = para.paraName.asString().std();  // a numeric name reads as its text
        AppendSized(m_bytes, kText, name.data(), name.size());
    }
    AddContent(para, texts);
    m_bytes += kEnd;
}

void CanonicalForm::AddParameter(const NSXQ_script::MMLParaStruct& para, TextsOf texts, const std::string& readName) {
    m_bytes += kParam;
    AppendSized(m_bytes, kText, readName.data(), readName.size());
    AddContent(para, texts);
    m_bytes += kEnd;
}

void CanonicalForm::AddContent(const NSXQ_script::MMLParaStruct& para, TextsOf texts) {
    for (const auto& v : para.paraValues) AddValue(v, texts);
    for (const auto& group : para.objectGroups) {
        m_bytes += kGroup;
        AddList(group, texts);
        m_bytes += kEnd;
    }
}

void CanonicalForm::AddList(const NSXQ_script::MMLParaList& list, TextsOf texts, bool byName) {
    if (!byName || list.size() < 2) {
        for (const auto& para : list) AddParameter(para, texts);
        return;
    }
    std::vector<std::pair<std::string, size_t>> order;
    order.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) order.emplace_back(NameText(list[i].paraName, texts), i);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, i] : order) AddParameter(list[i], texts);
}

CommandDigest CanonicalForm::Digest() const {
    const XXH128_hash_t h = XXH3_128bits_withSeed(m_bytes.data(), m_bytes.size(), ProcessSeed());
    return CommandDigest{h.low64, h.high64};
}

}  // namespace xqscript
