// Deterministic command texts for the benchmarks and the tests that compare parses: a seed
// gives the same texts on every machine. The mix is what export scripts hold: numbers, names,
// ranges, quoted texts with escapes and multi-byte characters, bracketed texts, nested object
// groups, name lists, floats and hexadecimal numbers, with a share of refused texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace xqgen {

// A small linear congruential generator, so the texts do not depend on the standard
// library's distributions.
class Lcg {
public:
    explicit Lcg(uint32_t seed) : m_ulState(seed * 2654435761u + 1u) {}
    uint32_t Next() {
        m_ulState = m_ulState * 1664525u + 1013904223u;
        return m_ulState >> 8;
    }
    uint32_t Below(uint32_t n) { return Next() % n; }

private:
    uint32_t m_ulState;
};

inline std::string MakeParameter(Lcg& rng, int index, int depth) {
    const std::string name = "p" + std::to_string(index);
    switch (rng.Below(depth < 2 ? 9 : 7)) {
    case 0: return name + "=" + std::to_string(rng.Below(100000));
    case 1: return name + "=-" + std::to_string(rng.Below(1000));
    case 2: return name + "=" + std::to_string(rng.Below(10)) + "&&" + std::to_string(10 + rng.Below(20));
    case 3: return name + "=\"board \\\"" + std::to_string(rng.Below(99)) + "\\\" \xe5\x8c\x97\xe4\xba\xac\"";
    case 4: return name + "=[slot]" + std::to_string(rng.Below(16)) + "]";
    case 5: return name + "&q" + std::to_string(index) + "=x" + std::to_string(rng.Below(9)) + "&y";
    case 6: return name + "=" + std::to_string(rng.Below(100)) + "." + std::to_string(rng.Below(100));
    case 7:
        return name + "={a=0x" + std::to_string(10 + rng.Below(80)) +
               ",b=" + MakeParameter(rng, index, depth + 1).substr(name.size() + 1) + "}&{c=2}";
    default: return name + "={" + MakeParameter(rng, 0, depth + 1) + "," + MakeParameter(rng, 1, depth + 1) + "}";
    }
}

// One command of about `params` parameters; one in `badEvery` (0: none) has a syntax error.
inline std::string MakeCommand(Lcg& rng, int params, uint32_t badEvery) {
    std::string text = ":cfg-cmd" + std::to_string(rng.Below(50)) + ":{neid=" + std::to_string(rng.Below(65536));
    for (int i = 0; i < params; ++i) text += "," + MakeParameter(rng, i, 0);
    if (badEvery != 0 && rng.Below(badEvery) == 0) text += ",=oops";
    return text + "};";
}

// `count` commands of 1 to `maxParams` parameters from `seed`.
inline std::vector<std::string> MakeCommands(uint32_t seed, size_t count, int maxParams, uint32_t badEvery) {
    Lcg rng(seed);
    std::vector<std::string> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const int params = 1 + static_cast<int>(rng.Below(static_cast<uint32_t>(maxParams)));
        out.push_back(MakeCommand(rng, params, badEvery));
    }
    return out;
}

}  // namespace xqgen
