#include "name_distance.h"

#include <algorithm>
#include <unordered_set>

namespace xqscript {

namespace {

// The code points of a UTF-8 text; a byte that starts none stands for itself.
std::u32string CodePoints(const std::string& text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t cp = static_cast<char32_t>(n == 1 ? lead : lead & (0x7Fu >> n));
        size_t k = 1;
        for (; k < n && i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (k < n || (n == 1 && lead >= 0x80)) {  // no character: the byte alone
            out.push_back(0x110000u + lead);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += n;
    }
    return out;
}

size_t Distance(const std::u32string& a, const std::u32string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

size_t EditDistance(const std::string& a, const std::string& b) { return Distance(CodePoints(a), CodePoints(b)); }

std::vector<RankedWord> NearestWords(const std::string& word, const std::vector<std::string>& candidates,
                                     size_t maxEdits, size_t limit) {
    const std::u32string from = CodePoints(word);
    std::vector<RankedWord> ranked;
    std::unordered_set<std::string> seen;
    for (const auto& candidate : candidates) {
        if (!seen.insert(candidate).second) continue;
        const size_t edits = Distance(from, CodePoints(candidate));
        if (edits <= maxEdits) ranked.push_back({candidate, edits});
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const RankedWord& a, const RankedWord& b) { return a.edits < b.edits; });
    if (ranked.size() > limit) ranked.resize(limit);
    return ranked;
}

}  // namespace xqscript
