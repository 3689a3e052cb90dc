// Deterministic script files for the benchmarks, the thread tests and the fuzzers' seeds: a
// seed and a size give the same bytes on every machine.
//
// A script is a header of "//" lines, then commands of a few hundred names (kScriptCmdNames,
// to be registered as codes kScriptCmdCodeBase + index) with a mix of whole and negative
// numbers, "&" lists and "&&" ranges, words, fractions, quoted texts with escaped quotes and
// backslashes and Chinese characters, nested object groups, annotation lines between commands
// and long commands wrapped onto indented lines. The first letter of a parameter name tells its
// kind (ScriptParaKind), so that a reader knows which typed read fits without a schema.
//
// The multi-byte characters all exist in GBK, so ToGBK gives the same script in that encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iconv.h>
#include <string>
#include <vector>

#include "command_gen.h"

namespace xqgen {

constexpr int kScriptCmdNames = 300;
constexpr unsigned long kScriptCmdCodeBase = 0x7A000000;

// The registered name of command `index`: small letters, as the reader folds them.
inline std::string ScriptCmdName(int index) {
    static const char* const kStems[] = {"cfg-nepara", "cfg-board", "cfg-port", "cfg-xc", "cfg-prot", "cfg-clk"};
    return std::string(kStems[index % 6]) + "-" + std::to_string(index);
}

// Parameter kinds, by the first letter of the name.
enum ScriptParaKind : char {
    kParaInt = 'i',    // i3=123
    kParaNeg = 'n',    // n3=-45
    kParaList = 'l',   // l3=1&2&7
    kParaRange = 'r',  // r3=1&&16
    kParaWord = 'w',   // w3=enable
    kParaFloat = 'f',  // f3=12.5
    kParaText = 't',   // t3="board \"7\" \\ 北京"
    kParaGroup = 'g',  // g3={i0=1,w1=x}&{i0=2,w1=y}
};

struct ScriptPara {
    char kind = kParaInt;
    std::string name;
    long number = 0;                              // kParaInt, kParaNeg
    std::vector<int> numbers;                     // kParaList; kParaRange: first and last
    std::string text;                             // kParaWord, kParaFloat (digits), kParaText (unescaped UTF-8)
    std::vector<std::vector<ScriptPara>> groups;  // kParaGroup
};

struct ScriptCmd {
    int nameIndex = 0;
    std::vector<ScriptPara> paras;
    std::vector<std::string> annotations;  // "//" lines before the command, without "//"
};

namespace scriptgen_detail {

inline const char* const kChinese[] = {"\xe5\x8c\x97\xe4\xba\xac",   // 北京
                                       "\xe4\xb8\x8a\xe6\xb5\xb7",   // 上海
                                       "\xe5\x8d\x95\xe6\x9d\xbf",   // 单板
                                       "\xe6\x9c\xba\xe6\xa1\x86",   // 机框
                                       "\xe7\xab\xaf\xe5\x8f\xa3"};  // 端口
inline const char* const kWords[] = {"enable", "disable", "auto", "master", "slave", "e1", "stm-1", "vc4_2"};

// `count` numbers below `below`.
inline std::vector<int> NumberList(Lcg& rng, uint32_t count, uint32_t below) {
    std::vector<int> numbers;
    for (uint32_t i = 0; i < count; ++i) numbers.push_back(static_cast<int>(rng.Below(below)));
    return numbers;
}

// The ends of a range: the first below `firstBelow`, one to `lengthBelow` more after it.
inline std::vector<int> RangeEnds(Lcg& rng, uint32_t firstBelow, uint32_t lengthBelow) {
    const int first = static_cast<int>(rng.Below(firstBelow));
    return {first, first + 1 + static_cast<int>(rng.Below(lengthBelow))};
}

inline ScriptPara MakePara(Lcg& rng, int index, int depth) {
    static const char kKinds[] = {kParaInt,  kParaInt,   kParaNeg,  kParaList, kParaRange, kParaWord,
                                  kParaWord, kParaFloat, kParaText, kParaText, kParaGroup};
    ScriptPara p;
    p.kind = kKinds[rng.Below(depth < 2 ? sizeof kKinds : sizeof kKinds - 1)];
    p.name = std::string(1, p.kind) + std::to_string(index);
    switch (p.kind) {
    case kParaInt: p.number = static_cast<long>(rng.Below(100000)); break;
    case kParaNeg: p.number = -1 - static_cast<long>(rng.Below(1000)); break;
    case kParaList: p.numbers = NumberList(rng, 2 + rng.Below(6), 64); break;
    case kParaRange: p.numbers = RangeEnds(rng, 10, 30); break;
    case kParaWord: p.text = kWords[rng.Below(8)]; break;
    case kParaFloat: p.text = std::to_string(rng.Below(1000)) + "." + std::to_string(10 + rng.Below(90)); break;
    case kParaText:
        p.text = "board \"" + std::to_string(rng.Below(99)) + "\" " + kChinese[rng.Below(5)];
        if (rng.Below(3) == 0) p.text += " a\\b";
        if (rng.Below(4) == 0) p.text += " Name, x=1; {y}";
        break;
    default:
        for (uint32_t g = 0, n = 1 + rng.Below(3); g < n; ++g) {
            std::vector<ScriptPara> group;
            for (uint32_t k = 0, m = 1 + rng.Below(4); k < m; ++k)
                group.push_back(MakePara(rng, static_cast<int>(k), depth + 1));
            p.groups.push_back(std::move(group));
        }
        break;
    }
    return p;
}

inline std::string Escaped(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

inline void Join(std::string& out, const std::vector<int>& numbers, const char* sep) {
    for (size_t i = 0; i < numbers.size(); ++i) out += (i ? sep : "") + std::to_string(numbers[i]);
}

// Appends the list, breaking the line before a parameter once it passed 80 columns.
inline void RenderList(const std::vector<ScriptPara>& paras, size_t lineStart, std::string& out) {
    for (size_t i = 0; i < paras.size(); ++i) {
        const ScriptPara& p = paras[i];
        if (i > 0) {
            out += ", ";
            if (out.size() - lineStart > 80) {
                out += "\n  ";
                lineStart = out.size() - 2;
            }
        }
        out += p.name + "=";
        switch (p.kind) {
        case kParaInt:
        case kParaNeg: out += std::to_string(p.number); break;
        case kParaList: Join(out, p.numbers, "&"); break;
        case kParaRange: Join(out, p.numbers, "&&"); break;
        case kParaText: out += Escaped(p.text); break;
        case kParaGroup:
            for (size_t g = 0; g < p.groups.size(); ++g) {
                out += g ? "&{" : "{";
                RenderList(p.groups[g], lineStart, out);
                out += "}";
            }
            break;
        default: out += p.text; break;
        }
    }
}

}  // namespace scriptgen_detail

// The next command of a script: 1 to 12 parameters, one in 8 with 40 to 60 (a long command
// that wraps), one in 6 after annotation lines.
inline ScriptCmd MakeScriptCmd(Lcg& rng) {
    ScriptCmd cmd;
    cmd.nameIndex = static_cast<int>(rng.Below(kScriptCmdNames));
    uint32_t count = rng.Below(8) == 0 ? 40 + rng.Below(21) : 1 + rng.Below(12);
    for (uint32_t i = 0; i < count; ++i) cmd.paras.push_back(scriptgen_detail::MakePara(rng, static_cast<int>(i), 0));
    if (rng.Below(6) == 0) {
        cmd.annotations.push_back(" subrack " + std::to_string(rng.Below(8)) + ", slot " +
                                  std::to_string(rng.Below(18)));
        if (rng.Below(2) == 0)
            cmd.annotations.push_back(std::string(" ") + scriptgen_detail::kChinese[rng.Below(5)] + " ends");
    }
    return cmd;
}

// The lighter mix of a type-1 export: 8 to 17 parameters (about 12.5), about 1.7 values
// each, mostly plain whole numbers, some "&" lists and short ranges, words, and quoted texts
// of which half hold Chinese characters.
inline ScriptPara MakeLightPara(Lcg& rng, int index) {
    static const char kKinds[] = {kParaInt,  kParaInt,  kParaInt,   kParaInt,  kParaInt,  kParaInt,  kParaInt,
                                  kParaInt,  kParaInt,  kParaInt,   kParaInt,  kParaNeg,  kParaList, kParaList,
                                  kParaList, kParaList, kParaRange, kParaWord, kParaWord, kParaText};
    ScriptPara p;
    p.kind = kKinds[rng.Below(sizeof kKinds)];
    p.name = std::string(1, p.kind) + std::to_string(index);
    switch (p.kind) {
    case kParaInt: p.number = static_cast<long>(rng.Below(rng.Below(4) == 0 ? 100000 : 64)); break;
    case kParaNeg: p.number = -1 - static_cast<long>(rng.Below(100)); break;
    case kParaList: p.numbers = scriptgen_detail::NumberList(rng, 2 + rng.Below(3), 32); break;
    case kParaRange: p.numbers = scriptgen_detail::RangeEnds(rng, 8, 8); break;
    case kParaWord: p.text = scriptgen_detail::kWords[rng.Below(8)]; break;
    default:
        p.text = rng.Below(2) == 0
                     ? "port " + std::to_string(rng.Below(64))
                     : std::string(scriptgen_detail::kChinese[rng.Below(5)]) + std::to_string(rng.Below(9));
        if (rng.Below(8) == 0) p.text += " \"a\"";
        break;
    }
    return p;
}

inline ScriptCmd MakeLightScriptCmd(Lcg& rng) {
    ScriptCmd cmd;
    cmd.nameIndex = static_cast<int>(rng.Below(kScriptCmdNames));
    for (uint32_t i = 0, count = 8 + rng.Below(10); i < count; ++i)
        cmd.paras.push_back(MakeLightPara(rng, static_cast<int>(i)));
    if (rng.Below(10) == 0) cmd.annotations.push_back(" slot " + std::to_string(rng.Below(18)));
    return cmd;
}

// Which commands a script is made of.
enum class ScriptMix {
    kHeavy,  // MakeScriptCmd
    kLight,  // MakeLightScriptCmd
};

// The header of a script in `encoding`.
inline std::string ScriptHeader(const char* encoding) {
    return std::string(
               "// SlotFlagVer=1.1 \n// EMS version = V200R001C01\n//{{script_version=2.1.3.2}}\n"
               "// NE Configuration Data Script\n// 2023-11-14 23:13:20 Created by alice\n"
               "// encoding=\"") +
           encoding + "\"\n\n";
}

// The text of one command with its annotation lines, ending in ";\n\n". Command names are
// written in capitals in one command of three.
inline std::string RenderScriptCmd(const ScriptCmd& cmd, bool capitals) {
    std::string out;
    for (const std::string& a : cmd.annotations) out += "//" + a + "\n";
    size_t lineStart = out.size();
    std::string name = ScriptCmdName(cmd.nameIndex);
    if (capitals)
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    out += ":" + name + ":{";
    scriptgen_detail::RenderList(cmd.paras, lineStart, out);
    return out + "};\n\n";
}

// A UTF-8 script of at least `bytes` bytes (it stops after the command that passes the size)
// whose header names `encoding` (give ToGBK's result a "GBK" header), of commands of `mix`.
// `commands` (may be null) receives the commands in order.
inline std::string MakeScript(uint32_t seed, size_t bytes, std::vector<ScriptCmd>* commands = nullptr,
                              const char* encoding = "UTF-8", ScriptMix mix = ScriptMix::kHeavy) {
    Lcg rng(seed);
    std::string out = ScriptHeader(encoding);
    out.reserve(bytes + 4096);
    while (out.size() < bytes) {
        ScriptCmd cmd = mix == ScriptMix::kLight ? MakeLightScriptCmd(rng) : MakeScriptCmd(rng);
        out += RenderScriptCmd(cmd, rng.Below(3) == 0);
        if (commands) commands->push_back(std::move(cmd));
    }
    return out;
}

// `utf8` in GBK; empty when iconv refuses it.
inline std::string ToGBK(const std::string& utf8) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
    std::string out(utf8.size() + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* dst = &out[0];
    size_t outLeft = out.size();
    size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) return std::string();
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace xqgen
