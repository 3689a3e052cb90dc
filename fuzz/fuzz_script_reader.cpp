// The script reader over an arbitrary file: stream mode with typed reads of every parameter,
// the command count, then memory mode (all commands, and the commands matching keys).
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "scriptutil/cmdnameconvert.h"
#include "scriptutil/tscriptfileimpl.h"

namespace {

// Writes each input to one file under the root and reads it back through three reader objects in
// turn, each in its own scope so that no reader state carries over. The streaming pass hands each
// command to ReadParas, which recurses into nested object groups. Values are not checked, so a
// finding is a crash, hang or sanitizer report.
const char* const kNames[] = {"cfg-a", "cfg-b", "cfg-set", "cfg-nepara-0", "cfg-board-1", "cfg-port-2"};

void ReadParas(NSXQ_script::TScriptCmdRef cmd, int depth) {
    for (int i = 0; i < cmd.GetSize(); ++i) {
        const unsigned int index = static_cast<unsigned int>(i);
        RWCString name, text;
        int number = 0;
        float fraction = 0;
        std::vector<unsigned long> numbers;
        std::vector<RWCString> texts;
        // Every typed overload is tried on the same parameter, whatever its kind, so mismatched
        // conversions run too.
        cmd.GetPara(index, name, text);
        cmd.GetPara(index, name, number);
        cmd.GetPara(index, name, fraction);
        cmd.GetPara(index, name, numbers, 0);
        cmd.GetPara(index, name, texts, 0);
        // By name only near the front: a search per parameter would make the harness quadratic.
        if (i < 16 && !name.isNull()) cmd.GetPara(name.data(), text);
        // Commands enter at depth 0, so groups are read down to depth 4 and deeper nesting is
        // skipped, which bounds the recursion.
        if (depth < 4)
            for (auto& group : (*cmd.m_pParaList)[index].objectGroups)
                ReadParas(NSXQ_script::TScriptCmdRef(cmd.GetCmdCode(), &group, cmd.GetLineNO()), depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = [] {
        // The static initialiser registers the names once per process, not per input: cfg-a gets
        // 0x7B000000 and cfg-port-2 gets 0x7B000005.
        for (size_t i = 0; i < sizeof kNames / sizeof *kNames; ++i)
            NSXQ_script::CmdNameConvert::AddCmdNameIDMap(kNames[i], 0x7B000000ul + i);
        return true;
    }();
    (void)registered;
    const std::string& root = xqfuzz::Root();
    const char* name = "script_4096_fuzz.txt";
    if (!xqfuzz::WriteRootFile(name, data, size)) return 0;
    {
        NSXQ_script::TScriptFileImpl file;
        if (file.OpenForRead(8, root.c_str(), name)) {
            file.GetCmdCount();
            file.GoToFirstCommand();
            NSXQ_script::TScriptCmd cmd;
            unsigned long code = 0;
            file.GetCmdCodeOfCurrCmdAndCheck(code);
            while (file.GetOneCommand(cmd)) ReadParas(cmd, 0);
        }
    }
    {
        NSXQ_script::TScriptFileImpl file;
        std::vector<NSXQ_script::TScriptResult> results;
        if (file.OpenForRead(8, root.c_str(), name)) {
            file.GetAllCommands(results);
            NSXQ_script::TScriptCmd cmd;
            // The empty body is intended: fetching until false walks the commands after the bulk
            // load.
            while (file.GetOneCommand(cmd)) {}
        }
    }
    {
        NSXQ_script::TScriptFileImpl file;
        std::vector<NSXQ_script::TScriptResult> results;
        if (file.OpenForRead(8, root.c_str(), name))
            file.GetMatchCommands({RWCString("cfg-a"), RWCString("p=")}, results);
    }
    return 0;
}
