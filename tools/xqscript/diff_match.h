// How diff pairs the commands of two scripts, on compact forms of them (digests and indexes):
//
// 1. Identical commands first: the n-th command of A with a given content is paired with the
//    n-th of B with that content (IdenticalMatcher, fed B's commands as they are read).
// 2. What is left of each key (name and identifying parameters) is paired by the smallest edit
//    script between A's and B's leftovers in file order: as many pairs as the shorter side has,
//    among those the pairing whose commands differ in the fewest parameters (PairLeftovers).
// 3. Pairs out of the longest run that keeps the order of both files stand elsewhere: moved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "command_digest.h"

namespace xqscript {

struct DiffPair {
    size_t a, b;
};

constexpr size_t kNoPartner = SIZE_MAX;

class IdenticalMatcher {
public:
    // `a`: the content digests of A's commands in file order.
    explicit IdenticalMatcher(const std::vector<CommandDigest>& a);
    // The first A command with content `d` not yet paired; kNoPartner when none is left.
    size_t Take(const CommandDigest& d);

private:
    // One content of A: the first of its commands not yet paired and its last, the others
    // between them through m_next in file order. A table of open addressing: one look-up a
    // command of B, where a search of a sorted list was twenty.
    struct Slot {
        CommandDigest digest;
        uint32_t first, last;  // last is kUnused in a slot no content took
    };
    static constexpr uint32_t kUnused = UINT32_MAX;  // also: none left, the end of a chain
    Slot& Find(const CommandDigest& d);              // d's slot, or the unused one where it would go

    std::vector<Slot> m_slots;
    std::vector<uint32_t> m_next;  // the next A command of the same content
    size_t m_mask = 0;
};

// Pairs of the leftovers of one key: `n` of A and `m` of B, each side in file order;
// `differing(i, j)` is the number of parameters in which A's i-th and B's j-th differ. Past a
// bound on n * m the sides are paired in order.
std::vector<DiffPair> PairLeftovers(size_t n, size_t m, const std::function<size_t(size_t, size_t)>& differing);

// The pairs of `pairs` (sorted by A) whose B positions are not in the longest increasing run.
std::vector<DiffPair> MovedPairs(const std::vector<DiffPair>& pairs);

}  // namespace xqscript
