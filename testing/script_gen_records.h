// Generated script commands (script_gen.h) as the library knows them: their names registered,
// their records built with the parameter writers an export task uses.
#pragma once

#include <string>
#include <vector>

#include "script_gen.h"
#include "scriptutil/cmdnameconvert.h"
#include "scriptutil/mmlcmd.h"

namespace xqtest {

// Registers the generated command names (code kScriptCmdCodeBase + index) for its lifetime.
class GeneratedCmdNames {
public:
    GeneratedCmdNames() {
        for (int i = 0; i < xqgen::kScriptCmdNames; ++i)
            NSXQ_script::CmdNameConvert::AddCmdNameIDMap(xqgen::ScriptCmdName(i).c_str(), Code(i));
    }
    ~GeneratedCmdNames() {
        for (int i = 0; i < xqgen::kScriptCmdNames; ++i) NSXQ_script::CmdNameConvert::RemoveCmdNameIDMap(Code(i));
    }
    GeneratedCmdNames(const GeneratedCmdNames&) = delete;
    GeneratedCmdNames& operator=(const GeneratedCmdNames&) = delete;

private:
    static unsigned long Code(int i) { return xqgen::kScriptCmdCodeBase + static_cast<unsigned long>(i); }
};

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
