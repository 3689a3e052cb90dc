#include "number_check.h"

#include <charconv>
#include <cstdint>

#include "tool.h"

namespace xqscript {

namespace {

using NSXQ_script::MMLTextItem;

// Up to nine characters, a number text fits in 32 bits ("-99999999", "0xfffffff").
constexpr size_t kShortestWide = 10;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

// What the reader gives for the number text `word`: the parser's own reading of it.
bool ReaderValue(const std::string& word, long& value) {
    NSXQ_script::MMLCmdStruct cmd;
    NSXQ_script::MMLParseError error;
    if (NSXQ_script::AnalyseOneCommandEx(RWCString((":n:{v=" + word + "};").c_str()), cmd, error) != 0 ||
        cmd.paraList.size() != 1 || cmd.paraList[0].paraValues.size() != 1)
        return false;
    const XQValue& read = cmd.paraList[0].paraValues[0];
    if (read.type() != XQValue::Int) return false;
    value = read.wholeNumber();
    return true;
}

// Whether `word` denotes `read`: a decimal text its value, a "0x" text its 32 bits.
bool Denotes(const std::string& word, long read) {
    const char* const end = word.data() + word.size();
    const bool hex = word.size() > 2 && word[0] == '0' && word[1] == 'x';
    if (hex) {
        uint64_t value = 0;
        const auto got = std::from_chars(word.data() + 2, end, value, 16);
        return got.ec == std::errc() && got.ptr == end && value <= UINT32_MAX &&
               static_cast<uint32_t>(value) == static_cast<uint32_t>(read);
    }
    int64_t value = 0;
    const auto got = std::from_chars(word.data(), end, value);
    return got.ec == std::errc() && got.ptr == end && value == read;
}

}  // namespace

bool MayHoldWideNumber(const std::string& text) {
    const size_t size = text.size();
    // Ten decimal digits in a row hold one of every tenth byte, and the byte five before or
    // after it: only those are looked at first, since every command text of a script passes.
    for (size_t probe = kShortestWide - 1; probe < size; probe += kShortestWide) {
        if (!IsDigit(text[probe]) || !(IsDigit(text[probe - 5]) || (probe + 5 < size && IsDigit(text[probe + 5]))))
            continue;
        size_t first = probe;
        size_t end = probe + 1;
        while (first > 0 && IsDigit(text[first - 1])) --first;
        while (end < size && IsDigit(text[end])) ++end;
        if (end - first >= kShortestWide) return true;
    }
    // "0x" and nine hexadecimal digits; an "x" is rare in a script.
    for (size_t x = text.find('x', 1); x != std::string::npos; x = text.find('x', x + 1)) {
        if (text[x - 1] != '0') continue;
        size_t end = x + 1;
        while (end < size && IsHexDigit(text[end])) ++end;
        if (end - x >= kShortestWide) return true;
    }
    return false;
}

void CheckNumbers(const std::string& text, const std::vector<MMLTextItem>& items,
                  const NSXQ_script::TCommandTextPlaces& places, std::vector<Finding>& out) {
    for (const auto& item : items) {
        if (item.kind != MMLTextItem::Number || item.length < kShortestWide) continue;
        const std::string word = text.substr(item.offset, item.length);
        long read = 0;
        if (!ReaderValue(word, read) || Denotes(word, read)) continue;
        out.push_back({places.Locate(text, item.offset), Options().strict,
                       "number " + word + " does not fit in 32 bits; the script reads it as " + std::to_string(read)});
    }
}

}  // namespace xqscript
