/*
 * Pairs the commands of two scripts from digests and indexes alone. IdenticalMatcher hashes A's
 * digests and hands out equal positions one at a time, PairLeftovers aligns what remains by
 * dynamic programming, and MovedPairs finds the pairs outside a longest increasing run. The three
 * share no state: their results are positions in the caller's lists.
 */
#include "diff_match.h"

#include <algorithm>
#include <utility>

namespace xqscript {
namespace {

// Cells of one key's pairing table beyond which the leftovers are paired in order.
constexpr size_t kMaxPairingCells = size_t(1) << 20;

}  // namespace

IdenticalMatcher::IdenticalMatcher(const std::vector<CommandDigest>& a) : m_next(a.size(), kUnused) {
    // At most two thirds of the slots taken: short runs of probing.
    size_t size = 16;
    while (size < a.size() + a.size() / 2) size *= 2;
    // The size is a power of two, so m_mask replaces a modulo, and it exceeds the number of
    // commands, so a probe in Find ends at an unused slot at the latest. Eleven commands get 16
    // slots, twelve get 32.
    m_slots.assign(size, Slot{CommandDigest{}, kUnused, kUnused});
    m_mask = size - 1;
    for (size_t i = 0; i < a.size(); ++i) {
        Slot& slot = Find(a[i]);
        const uint32_t at = static_cast<uint32_t>(i);
        if (slot.last == kUnused) {
            slot = Slot{a[i], at, at};
        } else {
            m_next[slot.last] = at;
            slot.last = at;
        }
    }
}

IdenticalMatcher::Slot& IdenticalMatcher::Find(const CommandDigest& d) {
    // A digest's bits are evenly spread: its low bits are the slot.
    for (size_t i = static_cast<size_t>(d.low) & m_mask;; i = (i + 1) & m_mask) {
        Slot& slot = m_slots[i];
        if (slot.last == kUnused || slot.digest == d) return slot;
    }
}

// With A holding X, Y, X the calls for X give 0, then 2, then kNoPartner. The emptied slot keeps
// its `last`, so Find still probes past it to contents stored further on.
size_t IdenticalMatcher::Take(const CommandDigest& d) {
    Slot& slot = Find(d);
    if (slot.last == kUnused || slot.first == kUnused) return kNoPartner;
    const uint32_t first = slot.first;
    slot.first = m_next[first];
    return first;
}

std::vector<DiffPair> PairLeftovers(size_t n, size_t m, const std::function<size_t(size_t, size_t)>& differing) {
    std::vector<DiffPair> out;
    if (n == 0 || m == 0) return out;
    if (n * m > kMaxPairingCells) {
        for (size_t i = 0; i < std::min(n, m); ++i) out.push_back({i, i});
        return out;
    }
    // cost[i][j]: (commands left unpaired, parameters differing) of the best script for the
    // first i of A and the first j of B.
    using Cost = std::pair<size_t, size_t>;
    const size_t w = m + 1;
    std::vector<Cost> cost((n + 1) * w);
    std::vector<char> step((n + 1) * w, 0);  // 'a' A's alone, 'b' B's alone, 'p' a pair
    for (size_t i = 0; i <= n; ++i)
        for (size_t j = 0; j <= m; ++j) {
            if (i == 0 && j == 0) continue;
            Cost best{SIZE_MAX, SIZE_MAX};
            if (i > 0 && j > 0) {
                const Cost& c = cost[(i - 1) * w + j - 1];
                best = {c.first, c.second + differing(i - 1, j - 1)};
                step[i * w + j] = 'p';
            }
            if (i > 0) {
                const Cost& c = cost[(i - 1) * w + j];
                // The unpaired count is compared first, then the differing parameters; a tie keeps
                // the step already chosen, so a pair wins over leaving a command alone.
                if (Cost{c.first + 1, c.second} < best) {
                    best = {c.first + 1, c.second};
                    step[i * w + j] = 'a';
                }
            }
            if (j > 0) {
                const Cost& c = cost[i * w + j - 1];
                if (Cost{c.first + 1, c.second} < best) {
                    best = {c.first + 1, c.second};
                    step[i * w + j] = 'b';
                }
            }
            cost[i * w + j] = best;
        }
    // Walks the chosen steps back from the corner. With n = 1, m = 2 and differences 3 and 1, the
    // corner costs (1, 1) by 'p', which gives the pair {0, 1}, and B's first is left alone.
    for (size_t i = n, j = m; i > 0 || j > 0;) {
        const char s = step[i * w + j];
        if (s == 'p') out.push_back({--i, --j});
        else if (s == 'a') --i;
        else --j;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

std::vector<DiffPair> MovedPairs(const std::vector<DiffPair>& pairs) {
    std::vector<size_t> tails, tailAt, previous(pairs.size(), SIZE_MAX);
    for (size_t i = 0; i < pairs.size(); ++i) {
        // tails[k] is the smallest B position ending an increasing run of k + 1 pairs so far. For
        // B positions 2, 0, 1 the run is 0, 1, and the pair with 2 has moved.
        auto at = std::lower_bound(tails.begin(), tails.end(), pairs[i].b);
        const size_t k = static_cast<size_t>(at - tails.begin());
        if (at == tails.end()) {
            tails.push_back(pairs[i].b);
            tailAt.push_back(i);
        } else {
            *at = pairs[i].b;
            tailAt[k] = i;
        }
        if (k > 0) previous[i] = tailAt[k - 1];
    }
    std::vector<bool> inOrder(pairs.size(), false);
    for (size_t i = tailAt.empty() ? SIZE_MAX : tailAt.back(); i != SIZE_MAX; i = previous[i]) inOrder[i] = true;
    std::vector<DiffPair> out;
    for (size_t i = 0; i < pairs.size(); ++i)
        if (!inOrder[i]) out.push_back(pairs[i]);
    return out;
}

}  // namespace xqscript
