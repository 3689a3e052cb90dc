// xqscript name make|parse: script file names per script type and NE.
#include <CLI/CLI.hpp>

#include <iostream>
#include <nlohmann/json.hpp>
#include <scriptutil/scriptutil.h>
#include <string>
#include <vector>

#include "tool.h"

namespace xqscript {
namespace {

struct NameArgs {
    unsigned int type = 0;
    unsigned long neId = 0;
    std::string neName, nmName;
    bool json = false;
    std::vector<std::string> files;
};

int RunMake(const NameArgs& a) {
    TFileName name;
    bool ok = (a.type == 1 || a.type == 2 || a.type == 7) ? name.SetFileName(a.type, a.neId, a.neName.c_str())
                                                          : name.SetFileName(a.type, a.nmName.c_str());
    if (!ok) {
        Error("script type " + std::to_string(a.type) + " has no file name");
        return kExitError;
    }
    std::cout << name.GetFileName() << "\n";
    return kExitOk;
}

int RunParse(const NameArgs& a) {
    int rc = kExitOk;
    for (const auto& file : a.files) {
        TFileName name;
        bool ok = name.SetFileName(file.c_str());
        nlohmann::json out = {{"file", file},
                              {"recognised", ok},
                              {"type", name.GetScriptType()},
                              {"neid", name.GetNEId()},
                              {"nename", name.GetNEName()},
                              {"nmname", name.GetNMName()},
                              {"style", static_cast<int>(TFileName::GetScriptFileNameStyle())}};
        if (!ok) rc = kExitFindings;
        if (a.json) {
            std::cout << out.dump() << "\n";
        } else {
            std::cout << file << ": " << (ok ? "type " + std::to_string(name.GetScriptType()) : "not a script name");
            if (ok && name.GetNEId()) std::cout << ", NE " << name.GetNEId();
            if (ok && !name.GetNEName().empty()) std::cout << ", NE name " << name.GetNEName();
            if (ok && !name.GetNMName().empty()) std::cout << ", NM name " << name.GetNMName();
            std::cout << "\n";
        }
    }
    return rc;
}

}  // namespace

void AddNameCommand(CLI::App& app, int& exitCode) {
    auto args = std::make_shared<NameArgs>();
    CLI::App* sub = app.add_subcommand("name", "Build or analyse script file names");
    sub->require_subcommand(1);
    CLI::App* make = sub->add_subcommand("make", "Build the file name of a script type");
    make->add_option("type", args->type, "Script type (1 NE data, 2 NE ports, 3 network, ...)")->required();
    make->add_option("--ne-id", args->neId, "NE ID (types 1, 2, 7)");
    make->add_option("--ne-name", args->neName, "NE name (types 1, 2)");
    make->add_option("--nm-name", args->nmName, "Management-system name (network-wide types)");
    make->callback([args, &exitCode] { exitCode = RunMake(*args); });
    CLI::App* parse = sub->add_subcommand("parse", "Analyse file names: type, NE ID, names");
    parse->add_option("files", args->files, "File names (no directory)")->required();
    parse->add_flag("--json", args->json, "One JSON object per name");
    parse->callback([args, &exitCode] { exitCode = RunParse(*args); });
}

}  // namespace xqscript
