// What the script benchmarks share: a quiet host rooted in a temporary directory, the
// generated command names registered, generated script files of a given size and encoding
// (made once per process and kept in the temporary directory), the typed reading of a whole
// file as an import task does it, and the building and writing of records as an export does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "export_rows.h"
#include "script_gen.h"

namespace xqbench {

constexpr size_t kMB = size_t(1) << 20;

// Installs the host (once) and registers the command names; the temporary directory, ending
// in "/", removed when the process ends.
const std::string& Dir();

// The path of the generated script of `mb` megabytes in "UTF-8" or "GBK" from `seed`, of
// commands of `mix`.
const std::string& ScriptPath(const char* encoding, size_t mb, uint32_t seed = 1,
                              xqgen::ScriptMix mix = xqgen::ScriptMix::kHeavy);
// The commands of that script (as generated, in order).
const std::vector<xqgen::ScriptCmd>& ScriptCommands(size_t mb, uint32_t seed = 1,
                                                    xqgen::ScriptMix mix = xqgen::ScriptMix::kHeavy);

// The whole file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
size_t FileSize(const std::string& path);

// What a typed read of a file gave: commands, parameters read, a checksum of every value.
struct ReadSummary {
    size_t commands = 0;
    size_t paras = 0;
    uint64_t checksum = 0;
    size_t refused = 0;  // commands the reader refused
    bool operator==(const ReadSummary& o) const {
        return commands == o.commands && paras == o.paras && checksum == o.checksum && refused == o.refused;
    }
};

// Opens dir/name for reading, walks every command in stream mode and reads every parameter
// with the typed reader its kind calls for.
ReadSummary ReadScriptTyped(const std::string& dir, const std::string& name);
// The same walk without reading the parameters: what the reader's cutting, parsing and
// record keeping cost, apart from the typed reads.
ReadSummary ReadScriptRecords(const std::string& dir, const std::string& name);
// Reads the whole file in memory mode (GetAllCommands), then walks the commands held as
// ReadScriptTyped does.
ReadSummary ReadScriptInMemory(const std::string& dir, const std::string& name);

// The commands of that script as the rows an export task writes from (made once).
const ExportRows& ScriptRows(size_t mb, uint32_t seed = 1, xqgen::ScriptMix mix = xqgen::ScriptMix::kHeavy);

// Writes `rows` into dir/name as a sealed NE configuration data script in `encoding`,
// building each record with AddPara into one TScriptCmd cleared with DeleteAllPara; false
// when a step failed.
bool WriteScript(const ExportRows& rows, const char* encoding, const std::string& dir, const std::string& name);
// The same from the generator's records (the same bytes; slower to walk).
bool WriteScriptFromRecords(const std::vector<xqgen::ScriptCmd>& cmds, const char* encoding, const std::string& dir,
                            const std::string& name);

// Blocks allocated with operator new so far, by all threads (the benchmark's counting
// allocator).
uint64_t AllocationCount();

// Registers the file benchmarks for files of each of `sizes` megabytes, and the threaded read.
void RegisterScriptBenchmarks(const std::vector<size_t>& sizes);
// Registers Scan and Parse of the command texts of the file `path` gives, named with `suffix`
// ("/UTF-8/10MB").
void RegisterPhaseBenchmarks(const std::string& suffix, const std::function<const std::string&()>& path);

}  // namespace xqbench
