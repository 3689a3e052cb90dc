#include "name_distance.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace xqscript {

namespace {

// The code points of a UTF-8 text into `out`; a byte that starts none stands for itself.
void CodePoints(const std::string& text, std::u32string& out) {
    out.clear();
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        out.assign(text.begin(), text.end());
        return;
    }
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
}

// The distance by the table of prefixes, or `bound` + 1 as soon as it is sure to pass `bound`.
size_t TableDistance(const std::u32string& a, const std::u32string& b, size_t bound, std::vector<size_t>& row) {
    row.resize(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        size_t least = row[0];
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
            least = std::min(least, row[j]);
        }
        if (least > bound) return bound + 1;  // no later row is smaller
    }
    return row[b.size()];
}

// A word of at most 64 characters, measured against many by the bit-parallel form of the same
// table (one machine word a column: Myers, as Hyyro states it for the whole-word distance).
class Pattern {
public:
    explicit Pattern(std::u32string word) : m_word(std::move(word)) {
        if (m_word.size() > 64) return;
        for (size_t i = 0; i < m_word.size(); ++i) {
            const char32_t c = m_word[i];
            if (c < 128) {
                m_ascii[c] |= uint64_t(1) << i;
                continue;
            }
            auto it = std::find_if(m_other.begin(), m_other.end(), [c](const auto& e) { return e.first == c; });
            if (it == m_other.end()) it = m_other.insert(m_other.end(), {c, 0});
            it->second |= uint64_t(1) << i;
        }
    }

    // The distance to `text`, or `bound` + 1 as soon as it is sure to pass `bound`.
    size_t DistanceTo(const std::u32string& text, size_t bound, std::vector<size_t>& row) const {
        const size_t m = m_word.size(), n = text.size();
        if ((m > n ? m - n : n - m) > bound) return bound + 1;  // every extra character is an edit
        if (m > 64) return TableDistance(m_word, text, bound, row);
        if (m == 0) return n;
        const uint64_t last = uint64_t(1) << (m - 1);
        uint64_t pv = ~uint64_t(0), mv = 0;
        size_t score = m;
        for (size_t j = 0; j < n; ++j) {
            const uint64_t eq = Mask(text[j]);
            const uint64_t xv = eq | mv;
            const uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
            uint64_t ph = mv | ~(xh | pv);
            uint64_t mh = pv & xh;
            if (ph & last) ++score;
            if (mh & last) --score;
            ph = (ph << 1) | 1;  // the first row grows by one a column
            mh <<= 1;
            pv = mh | ~(xv | ph);
            mv = ph & xv;
            const size_t left = n - j - 1;  // each column left lowers it by one at most
            if (score > left && score - left > bound) return bound + 1;
        }
        return score;
    }

private:
    uint64_t Mask(char32_t c) const {
        if (c < 128) return m_ascii[c];
        for (const auto& e : m_other)
            if (e.first == c) return e.second;
        return 0;
    }

    std::u32string m_word;
    uint64_t m_ascii[128] = {};
    std::vector<std::pair<char32_t, uint64_t>> m_other;
};

constexpr size_t kUnbounded = std::numeric_limits<size_t>::max() - 1;

}  // namespace

size_t CharacterCount(const std::string& word) {
    std::u32string points;
    CodePoints(word, points);
    return points.size();
}

size_t EditDistance(const std::string& a, const std::string& b) {
    std::u32string x, y;
    CodePoints(a, x);
    CodePoints(b, y);
    std::vector<size_t> row;
    return Pattern(std::move(x)).DistanceTo(y, kUnbounded, row);
}

std::vector<RankedWord> NearestWords(const std::string& word, const std::vector<std::string>& candidates,
                                     size_t maxEdits, size_t limit) {
    std::u32string from, to;
    CodePoints(word, from);
    const Pattern pattern(std::move(from));
    std::vector<size_t> row;
    // The nearest so far, ties in the candidates' order; once `limit` are kept only a nearer
    // one gets in, so the bound tightens and most candidates are given up early.
    std::vector<std::pair<size_t, const std::string*>> best;
    for (const auto& candidate : candidates) {
        if (limit == 0 || (best.size() == limit && best.back().first == 0)) break;
        const size_t bound = best.size() == limit ? best.back().first - 1 : std::min(maxEdits, kUnbounded);
        CodePoints(candidate, to);
        const size_t edits = pattern.DistanceTo(to, bound, row);
        if (edits > bound ||
            std::any_of(best.begin(), best.end(), [&](const auto& b) { return *b.second == candidate; }))
            continue;
        const auto at =
            std::upper_bound(best.begin(), best.end(), edits, [](size_t e, const auto& b) { return e < b.first; });
        best.insert(at, {edits, &candidate});
        if (best.size() > limit) best.pop_back();
    }
    std::vector<RankedWord> out;
    for (const auto& b : best) out.push_back({*b.second, b.first});
    return out;
}

}  // namespace xqscript
