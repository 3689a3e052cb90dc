// xqscript name make|parse: script file names per script type and NE.
#include <CLI/CLI.hpp>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <scriptutil/scriptutil.h>
#include <string>
#include <vector>

#include "tool.h"

namespace xqscript {
namespace {

// Filled by the option parser for both subcommands: make reads the type and the three names, parse
// reads json and files. neId stays text so that an empty string can mean "not given" while 0
// remains a usable ID.
struct NameArgs {
    unsigned int type = 0;
    std::string neId, neName, nmName;
    bool json = false;
    std::vector<std::string> files;
};

// The parts of a name each script type is built from.
enum NamePart : unsigned { kNone = 0, kNEId = 1, kNEName = 2, kNMName = 4 };

// parts is a mask of NamePart bits, so one entry can ask for several parts.
struct TypeParts {
    unsigned int type;
    unsigned parts;
};

// A type listed with kNone still has a file name but takes none of the name options. A type that
// is not listed at all is refused by RunMake as having no file name, so a new type needs an entry
// here before make can build its name.
const TypeParts kTypeParts[] = {
    {NSXQ_script::SCRIPT_TYPE_NE_DATA, kNEId | kNEName}, {NSXQ_script::SCRIPT_TYPE_NE_PORT, kNEId | kNEName},
    {NSXQ_script::SCRIPT_TYPE_ERROR_LIST, kNEId},        {NSXQ_script::SCRIPT_TYPE_NETWORK_CFG, kNMName},
    {NSXQ_script::SCRIPT_TYPE_NE_LIST, kNMName},         {NSXQ_script::SCRIPT_TYPE_NM_INFO, kNMName},
    {NSXQ_script::SCRIPT_TYPE_SERVICE_DATA, kNMName},    {NSXQ_script::SCRIPT_TYPE_TEMPLATE, kNMName},
    {NSXQ_script::SCRIPT_TYPE_MDS_CFG, kNone},
};

// Returns a pointer into the static table, valid for the whole run, or nullptr for a type that has
// no entry.
const TypeParts* PartsOf(unsigned int type) {
    for (const auto& entry : kTypeParts)
        if (entry.type == type) return &entry;
    return nullptr;
}

// What a script type is; general scripts have no title line of their own.
std::string Meaning(unsigned int type) {
    const char* title = NSXQ_script::ScriptTypeTitle(type);
    return title ? title : type == NSXQ_script::SCRIPT_TYPE_GENERAL ? "general script" : "unknown type";
}

// An NE ID: an unsigned 32-bit number, decimal or 0x hexadecimal, nothing else.
bool ParseNEId(const std::string& text, unsigned long& id) {
    // strtoull skips leading blanks and accepts a sign, so " 5" would pass and "-1" would wrap
    // round to a huge value. Asking for a digit first turns both away, along with empty text.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an older error would
    // otherwise look like a failure here.
    errno = 0;
    unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    // Three separate failures: errno catches values too large for unsigned long long, a character
    // left at end catches text such as "12ab", and the comparison catches what fits in 64 bits but
    // not in 32, so 4294967295 passes and 4294967296 does not.
    if (errno != 0 || *end != '\0' || value > 0xFFFFFFFFull) return false;
    id = static_cast<unsigned long>(value);
    return true;
}

// False, said, when an option is given that the type does not use, or one it needs is not.
bool CheckParts(const NameArgs& a, unsigned parts, bool namesLeftOut) {
    struct Given {
        unsigned part;
        const char* option;
        bool given;
    };
    // An empty argument counts as not given, so --ne-name "" is the same as leaving the option
    // out.
    const Given given[] = {{kNEId, "--ne-id", !a.neId.empty()},
                           {kNEName, "--ne-name", !a.neName.empty()},
                           {kNMName, "--nm-name", !a.nmName.empty()}};
    const std::string type = "script type " + std::to_string(a.type) + " (" + Meaning(a.type) + ")";
    for (const auto& g : given) {
        // namesLeftOut waives the two names but not the ID. For NE data (kNEId and kNEName) it
        // leaves only --ne-id required; a given --ne-name is still accepted, because the check for
        // unused options looks at parts alone.
        const bool needed = (parts & g.part) && !(namesLeftOut && g.part != kNEId);
        if (g.given && !(parts & g.part)) {
            Error(type + " takes no " + g.option);
            return false;
        }
        if (needed && !g.given) {
            Error(type + " needs " + g.option);
            return false;
        }
    }
    return true;
}

int RunMake(const NameArgs& a) {
    // The tables decide the encoding suffix and whether names are left out, as for any caller.
    NSXQ_script::XQScriptEnumMgr::Loader tables;
    const TypeParts* parts = PartsOf(a.type);
    if (!parts) {
        Error("script type " + std::to_string(a.type) + " (" + Meaning(a.type) + ") has no file name");
        return kExitError;
    }
    // Only the value 1 waives the names; the starting 0 keeps them required.
    int withoutNames = 0;
    NSXQ_script::GetEnumSwitch(NSXQ_script::XQEnumSwitches::kForceWithoutNEName, withoutNames);
    if (!CheckParts(a, parts->parts, withoutNames == 1)) return kExitError;
    unsigned long neId = 0;
    // CheckParts has already made sure that an ID is present when the type uses one, so a failure
    // here means malformed or out-of-range text.
    if ((parts->parts & kNEId) && !ParseNEId(a.neId, neId)) {
        Error("NE ID \"" + a.neId + "\" is not a number from 0 to 4294967295");
        return kExitError;
    }
    TFileName name;
    // The style belongs to the class and not to one object, so it is reset before the name is
    // built.
    TFileName::ResetScriptFileNameStyle();
    // The overload follows the table: types with an ID pass the ID and the NE name, which is empty
    // for the error list; the others pass the management-system name, which is empty for a kNone
    // type.
    bool ok = (parts->parts & kNEId) ? name.SetFileName(a.type, neId, a.neName.c_str())
                                     : name.SetFileName(a.type, a.nmName.c_str());
    // The name must stay one plain file name: the library's analysis refuses anything else.
    TFileName analysed;
    if (!ok || !analysed.SetFileName(name.GetFileName().c_str())) {
        Error("no plain file name can be made of these names (no \"/\", \"\\\" or \"..\", at most 255 bytes)");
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
                              {"meaning", Meaning(name.GetScriptType())},
                              {"neid", name.GetNEId()},
                              {"nename", name.GetNEName()},
                              {"nmname", name.GetNMName()},
                              {"style", static_cast<int>(TFileName::GetScriptFileNameStyle())}};
        // One unrecognised name decides the exit code for the whole run, but the loop goes on, so
        // the names after it are still analysed and printed.
        if (!ok) rc = kExitFindings;
        if (a.json) {
            std::cout << out.dump() << "\n";
        } else {
            std::cout << file << ": "
                      << (ok ? "type " + std::to_string(name.GetScriptType()) + " (" + Meaning(name.GetScriptType()) +
                                   ")"
                             : "not a script name");
            // Zero and empty parts are left out of the text line, while the JSON object carries
            // its full set of keys even for an unrecognised name.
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
    // The options keep references to these members and the callbacks run after this function has
    // returned. The callbacks hold the shared pointer by value, which keeps the arguments alive
    // until then.
    auto args = std::make_shared<NameArgs>();
    CLI::App* sub = app.add_subcommand("name", "Build or analyse script file names");
    // Exactly one of make and parse must be given; a bare "name" is a usage error.
    sub->require_subcommand(1);
    CLI::App* make = sub->add_subcommand("make", "Build the file name of a script type");
    make->add_option("type", args->type, "Script type (1 NE data, 2 NE ports, 3 network, ...)")->required();
    make->add_option("--ne-id", args->neId, "NE ID, 0 to 4294967295, decimal or 0x... (types 1, 2, 7)");
    make->add_option("--ne-name", args->neName, "NE name (types 1, 2)");
    make->add_option("--nm-name", args->nmName, "Management-system name (network-wide types 3, 4, 5, 6, 15)");
    make->callback([args, &exitCode] { exitCode = RunMake(*args); });
    CLI::App* parse = sub->add_subcommand("parse", "Analyse file names: type and its meaning, NE ID, names");
    parse->add_option("files", args->files, "File names (no directory)")->required();
    parse->add_flag("--json", args->json, "One JSON object per name");
    parse->callback([args, &exitCode] { exitCode = RunParse(*args); });
}

}  // namespace xqscript
