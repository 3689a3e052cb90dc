// How far one word is from another, in edits of characters, and the candidates nearest a word:
// for "did you mean" messages and the language server's fixes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace xqscript {

// The fewest insertions, deletions and replacements of characters (UTF-8 code points; a byte
// that starts none counts as one) that make `a` into `b`.
size_t EditDistance(const std::string& a, const std::string& b);

// The number of characters of `word`, counted as EditDistance counts them.
size_t CharacterCount(const std::string& word);

struct RankedWord {
    std::string word;
    size_t edits;
};

// The distinct `candidates` within `maxEdits` of `word`, nearest first (ties in the
// candidates' order), at most `limit`.
std::vector<RankedWord> NearestWords(const std::string& word, const std::vector<std::string>& candidates,
                                     size_t maxEdits, size_t limit);

}  // namespace xqscript
