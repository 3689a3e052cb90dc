// The shared set-up of the script benchmarks (script_bench_env.h).
#include "script_bench_env.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <sys/stat.h>
#include <unistd.h>

#include "quiet_host.h"
#include "script_gen_records.h"
#include "fileimpl_access.h"
#include "scriptutil/cmdnameconvert.h"
#include "scriptutil/tscriptfileimpl.h"
#include "xqplatform/xqhost.h"

namespace xqbench {

namespace {

// Traces and debug output off the terminal; the installation in the temporary directory.
using xqtest::QuietHost;

// The directory without its trailing slash, for RemoveDir. MakeDir registers RemoveDir while the
// static string in Dir() is still being built, so at exit that string is destroyed first and
// cannot serve here.
std::string g_strDir;

// A nonzero result from remove ends the nftw walk, so the first entry that cannot be removed
// leaves the rest in place.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }
// FTW_DEPTH hands over a directory after its contents, since remove fails on one that is not
// empty. FTW_PHYS keeps symbolic links from being followed out of the tree.
void RemoveDir() { nftw(g_strDir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

// Returns the path with a trailing slash, because callers append file names directly to it.
std::string MakeDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/xqbench.XXXXXX";
    // mkdtemp writes the chosen name over the six X characters in place, hence the pointer into
    // the string's own buffer.
    if (!mkdtemp(&pattern[0])) std::abort();
    unsetenv("XQ_ROOT");  // it would win over the host's root
    g_strDir = pattern;
    std::atexit(RemoveDir);
    return pattern + "/";
}

bool WriteWhole(const std::string& path, const std::string& bytes) {
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
    // The close comes before the test of ok, so the file is closed after a short write too, and an
    // error that shows only when buffered bytes are flushed still counts.
    return std::fclose(fp) == 0 && ok;
}

// Guards the caches of ScriptCommands, ScriptPath and ScriptRows. It is not recursive: none of
// them may call another while holding it.
std::mutex g_filesLock;

// Multiplying after the xor makes the sum depend on the order of the values, not just on which
// ones occur. Overflow wraps modulo 2^64.
uint64_t Mix(uint64_t sum, uint64_t v) { return (sum ^ v) * 0x100000001B3ull; }
// Eight bytes a step: every byte counts, and the sum costs the reading loop little.
uint64_t Mix(uint64_t sum, const RWCString& text) {
    const std::string& bytes = text.std();
    size_t at = 0;
    for (uint64_t word; at + sizeof word <= bytes.size(); at += sizeof word) {
        std::memcpy(&word, bytes.data() + at, sizeof word);
        sum = Mix(sum, word);
    }
    // The last 0 to 7 bytes go into a zeroed word. A text of 13 bytes gives one full word, a tail
    // of 5 bytes and then the length 13; without the length, texts differing only in trailing zero
    // bytes could give the same sum.
    uint64_t tail = 0;
    std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
    return Mix(Mix(sum, tail), bytes.size());
}

// What a typed read hands back, kept from one parameter to the next as a reading loop that
// cares would keep it: the benchmark counts and times the reader's allocations, not its own.
struct ReadInto {
    RWCString name, text;
    std::vector<unsigned long> numbers;
    std::vector<int> ints;
};

// Every parameter of the list through the typed reader its name's first letter asks for.
void ReadParas(NSXQ_script::TScriptCmdRef cmd, ReadInto& into, ReadSummary& sum) {
    const int size = cmd.GetSize();
    for (int i = 0; i < size; ++i) {
        const NSXQ_script::MMLParaStruct& para = (*cmd.m_pParaList)[static_cast<size_t>(i)];
        const std::string& name = para.paraName.text();
        const unsigned int index = static_cast<unsigned int>(i);
        ++sum.paras;
        // A parameter without a name goes to the default case and is read as text.
        switch (name.empty() ? 0 : name[0]) {
        case xqgen::kParaInt:
        case xqgen::kParaNeg: {
            // Set anew for each parameter, so that no value is carried over from the one before.
            int v = 0;
            cmd.GetPara(index, into.name, v);
            sum.checksum = Mix(sum.checksum, static_cast<uint64_t>(v));
            break;
        }
        case xqgen::kParaList:
            into.numbers.clear();  // this reader appends
            cmd.GetPara(index, into.name, into.numbers, 0);
            for (unsigned long x : into.numbers) sum.checksum = Mix(sum.checksum, x);
            break;
        case xqgen::kParaRange:
            cmd.GetPara(index, into.name, into.ints, 0);
            for (int x : into.ints) sum.checksum = Mix(sum.checksum, static_cast<uint64_t>(x));
            break;
        case xqgen::kParaFloat: {
            float v = 0;
            cmd.GetPara(index, into.name, v);
            sum.checksum = Mix(sum.checksum, static_cast<uint64_t>(v * 100));
            break;
        }
        case xqgen::kParaGroup:
            // Each group is a parameter list of its own, read by recursion under the outer
            // command's code and line number. The group parameter counts once and its members
            // count too: {slot=1, port=2}&{slot=3, port=1} adds 1 + 4 = 5 to paras.
            for (const NSXQ_script::MMLParaList& group : para.objectGroups) {
                ReadParas(NSXQ_script::TScriptCmdRef(cmd.GetCmdCode(), const_cast<NSXQ_script::MMLParaList*>(&group),
                                                     cmd.GetLineNO()),
                          into, sum);
            }
            into.name = "";  // a group's own name is not read
            break;
        default:
            cmd.GetPara(index, into.name, into.text);
            sum.checksum = Mix(sum.checksum, into.text);
            break;
        }
        // After a group, into.name would still hold the last name read inside it; clearing it
        // above keeps that name from entering the sum a second time.
        sum.checksum = Mix(sum.checksum, into.name);
    }
}

}  // namespace

// The three statics are initialised once, in this order, even with several threads calling: the
// host needs the directory, and the last step needs the host. Call this before using the library,
// as it installs the host and the command names.
const std::string& Dir() {
    static const std::string dir = MakeDir();
    static QuietHost host(dir);  // outlives every use of the library in the process
    static const bool ready = [] {
        NSXQ_util::SetHost(&host);
        // Name i gets code kScriptCmdCodeBase + i, the same sum WriteScriptFromRecords forms from
        // nameIndex.
        for (int i = 0; i < xqgen::kScriptCmdNames; ++i)
            NSXQ_script::CmdNameConvert::AddCmdNameIDMap(xqgen::ScriptCmdName(i).c_str(),
                                                         xqgen::kScriptCmdCodeBase + static_cast<unsigned long>(i));
        return true;
    }();
    (void)ready;
    return dir;
}

// Generates the commands on the first request for a size, seed and mix, and returns the same
// vector afterwards. The reference stays good for later calls, since entries are not erased and
// each vector sits behind its own pointer. Generation runs under the lock, so a second thread
// waits instead of repeating it.
const std::vector<xqgen::ScriptCmd>& ScriptCommands(size_t mb, uint32_t seed, xqgen::ScriptMix mix) {
    static std::map<std::tuple<size_t, uint32_t, xqgen::ScriptMix>, std::unique_ptr<std::vector<xqgen::ScriptCmd>>>
        cache;
    std::lock_guard<std::mutex> guard(g_filesLock);
    auto& slot = cache[{mb, seed, mix}];
    if (!slot) {
        slot.reset(new std::vector<xqgen::ScriptCmd>);
        xqgen::MakeScript(seed, mb * kMB, slot.get(), "UTF-8", mix);
    }
    return *slot;
}

// Writes the script on first request and returns its full path from then on. The light UTF-8 mix
// of 10 MB with seed 1 becomes script_4096_light-UTF-8_10_1.txt.
const std::string& ScriptPath(const char* encoding, size_t mb, uint32_t seed, xqgen::ScriptMix mix) {
    const std::string& dir = Dir();
    static std::map<std::string, std::string> cache;
    // The NE ID between the first two "_" keeps the slot conversion off, as for a device's own file.
    const std::string name = "script_4096_" + std::string(mix == xqgen::ScriptMix::kLight ? "light-" : "") + encoding +
                             "_" + std::to_string(mb) + "_" + std::to_string(seed) + ".txt";
    std::lock_guard<std::mutex> guard(g_filesLock);
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    const bool gbk = std::string(encoding) == "GBK";
    std::string bytes = xqgen::MakeScript(seed, mb * kMB, nullptr, gbk ? "GBK" : "UTF-8", mix);
    if (gbk) bytes = xqgen::ToGBK(bytes);
    // An empty result or a failed write ends the program, so no benchmark runs on a missing or
    // partial file.
    if (bytes.empty() || !WriteWhole(dir + name, bytes)) std::abort();
    return cache[name] = dir + name;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadFile(const std::string& path) {
    std::string bytes;
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) return bytes;
    char block[65536];
    for (size_t got; (got = std::fread(block, 1, sizeof block, fp)) > 0;) bytes.append(block, got);
    std::fclose(fp);
    return bytes;
}

// Gives 0 when stat fails, the same as for an empty file.
size_t FileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
}

namespace {

ReadSummary ReadScriptStream(const std::string& dir, const std::string& name, bool typed) {
    ReadSummary sum;
    NSXQ_script::TScriptFileImpl file;
    // If the open or the move to the first command fails, the summary goes back as it was made,
    // before anything is counted.
    if (!file.OpenForRead(8, dir.c_str(), name.c_str()) || !file.GoToFirstCommand()) return sum;
    NSXQ_script::TScriptCmd cmd;
    ReadInto into;
    while (file.GetOneCommand(cmd)) {
        ++sum.commands;
        sum.checksum = Mix(sum.checksum, cmd.GetCmdCode());
        if (typed) ReadParas(cmd, into, sum);
        else sum.paras += cmd.GetParaList().size();
    }
    sum.refused = file.GetCmdAnalyzedResult().size();
    return sum;
}

}  // namespace

ReadSummary ReadScriptTyped(const std::string& dir, const std::string& name) {
    return ReadScriptStream(dir, name, true);
}

ReadSummary ReadScriptRecords(const std::string& dir, const std::string& name) {
    return ReadScriptStream(dir, name, false);
}

// Loads the whole script with GetAllCommands, then goes back to the first command and walks them
// with the same counting and mixing as the typed stream read.
ReadSummary ReadScriptInMemory(const std::string& dir, const std::string& name) {
    ReadSummary sum;
    NSXQ_script::TScriptFileImpl file;
    if (!file.OpenForRead(8, dir.c_str(), name.c_str())) return sum;
    std::vector<NSXQ_script::TScriptResult> results;
    file.GetAllCommands(results);
    sum.refused = results.size();
    file.GoToFirstCommand();
    NSXQ_script::TScriptCmd cmd;
    ReadInto into;
    while (file.GetOneCommand(cmd)) {
        ++sum.commands;
        sum.checksum = Mix(sum.checksum, cmd.GetCmdCode());
        ReadParas(cmd, into, sum);
    }
    return sum;
}

namespace {

// Opens dir/name for a sealed NE configuration data script in `encoding`, lets `emit` write
// its annotations and commands through the two writers it is given, then seals the file.
// Every command is built in one record cleared and filled again, as an export task does.
template <class Emit>
bool WriteSealed(const char* encoding, const std::string& dir, const std::string& name, Emit emit) {
    NSXQ_script::TScriptFileImpl file(1);
    NSXQ_script::TScriptFileImplAccess(file).SetEncoding(encoding);
    if (!file.OpenForWrite(1, dir.c_str(), name.c_str(), 1, true)) return false;
    NSXQ_script::TScriptCmd cmd;
    auto annotate = [&](const char* line) { file.WriteAnnotationCommand(line); };
    auto write = [&](unsigned long code, auto fill) {
        // Without this the parameters of the previous command would stay in the shared record.
        cmd.DeleteAllPara();
        cmd.SetCmdCode(code);
        fill(cmd);
        return file.WriteCommand(cmd);
    };
    const bool ok = emit(annotate, write);
    // The seal is added first and ok tested after, so the file is sealed even when a command
    // failed, and the failure is still returned.
    return file.AddSHA256CheckCode() && ok;
}

}  // namespace

const ExportRows& ScriptRows(size_t mb, uint32_t seed, xqgen::ScriptMix mix) {
    static std::map<std::tuple<size_t, uint32_t, xqgen::ScriptMix>, std::unique_ptr<ExportRows>> cache;
    // Fetched before the lock is taken, because ScriptCommands locks the same mutex and would
    // deadlock under it.
    const std::vector<xqgen::ScriptCmd>& cmds = ScriptCommands(mb, seed, mix);
    std::lock_guard<std::mutex> guard(g_filesLock);
    auto& slot = cache[{mb, seed, mix}];
    if (!slot) slot.reset(new ExportRows(cmds));
    return *slot;
}

bool WriteScript(const ExportRows& rows, const char* encoding, const std::string& dir, const std::string& name) {
    return WriteSealed(encoding, dir, name, [&](auto annotate, auto write) { return rows.WriteAll(annotate, write); });
}

// Unlike WriteScript, which works from prepared rows, this fills each command from the generator's
// records as it goes, so that work is part of the writing.
bool WriteScriptFromRecords(const std::vector<xqgen::ScriptCmd>& cmds, const char* encoding, const std::string& dir,
                            const std::string& name) {
    return WriteSealed(encoding, dir, name, [&](auto annotate, auto write) {
        bool ok = true;
        std::string line;
        for (const xqgen::ScriptCmd& c : cmds) {
            for (const std::string& a : c.annotations) {
                line = "//" + a + "\n";
                annotate(line.c_str());
            }
            // The write stands before ok in the condition, so later commands are still written
            // after one fails, while the result stays false.
            ok = write(xqgen::kScriptCmdCodeBase + static_cast<unsigned long>(c.nameIndex),
                       [&](NSXQ_script::TScriptCmdRef cmd) { xqtest::AddGeneratedParas(cmd, c.paras); }) &&
                 ok;
        }
        return ok;
    });
}

}  // namespace xqbench
