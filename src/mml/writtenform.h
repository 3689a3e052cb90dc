// The character classes of the texts the writer writes bare, shared by the writer's rules
// (ClassifyScriptText) and the parameter writers, which store texts the writer then need not
// look at again.
#pragma once

#include <cstddef>

namespace NSXQ_script {

// Character classes of the plain pieces, one table lookup per byte: small letters, digits, "-"
// and "_" are plain anywhere; capitals in names only.
enum : unsigned char { kPlainSmall = 1, kPlainCapital = 2 };
struct TPlainTable {
    unsigned char cls[256] = {};
    constexpr TPlainTable() {
        for (int c = 'a'; c <= 'z'; ++c) cls[c] = kPlainSmall;
        for (int c = '0'; c <= '9'; ++c) cls[c] = kPlainSmall;
        cls[static_cast<unsigned char>('-')] = kPlainSmall;
        cls[static_cast<unsigned char>('_')] = kPlainSmall;
        for (int c = 'A'; c <= 'Z'; ++c) cls[c] = kPlainCapital;
    }
};
inline constexpr TPlainTable kPlainTable;

// The length of `name`. `word` is true when the name is a word the writer writes as it is: a
// letter or "_" first, then letters, digits, "_" and "-" (a name IsBareScriptText finds bare:
// a first letter or "_" leaves no room for the number forms).
inline size_t MeasureName(const char* name, bool& word) {
    const unsigned char first = static_cast<unsigned char>(name[0]);
    word = first == '_' || (kPlainTable.cls[first] && !(first >= '0' && first <= '9') && first != '-');
    size_t length = 0;
    for (; name[length]; ++length) word = word && kPlainTable.cls[static_cast<unsigned char>(name[length])];
    return length;
}

}  // namespace NSXQ_script
