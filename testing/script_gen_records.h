// Generated script commands (script_gen.h) built into command records with the parameter
// writers an export task uses.
#pragma once

#include <string>
#include <vector>

#include "script_gen.h"
#include "scriptutil/mmlcmd.h"

namespace xqtest {

// AddPara for numbers, lists, ranges, words, fractions and quoted texts, AddObjectPara for
// groups.
inline void AddGeneratedParas(NSXQ_script::TScriptCmdRef cmd, const std::vector<xqgen::ScriptPara>& paras) {
    for (const xqgen::ScriptPara& p : paras) {
        const char* name = p.name.c_str();
        switch (p.kind) {
        case xqgen::kParaInt:
        case xqgen::kParaNeg: cmd.AddPara(name, static_cast<int>(p.number)); break;
        case xqgen::kParaList: cmd.AddPara(name, p.numbers); break;
        case xqgen::kParaRange:
            cmd.AddPara(name, (std::to_string(p.numbers[0]) + "&&" + std::to_string(p.numbers[1])).c_str());
            break;
        case xqgen::kParaText: cmd.AddPara(name, p.text.c_str(), true); break;
        case xqgen::kParaGroup:
            for (const auto& group : p.groups) AddGeneratedParas(cmd.AddObjectPara(name), group);
            break;
        default: cmd.AddPara(name, p.text.c_str()); break;
        }
    }
}

}  // namespace xqtest
