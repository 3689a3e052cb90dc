// The shared set-up of the script benchmarks (script_bench_env.h).
#include "script_bench_env.h"

#include <cstdio>
#include <cstdlib>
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

// The directory without its trailing slash. RemoveDir reads this copy and not the string in Dir():
// that one is finished only after MakeDir has registered RemoveDir, so at exit it is destroyed
// first.
std::string g_strDir;

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }
// FTW_DEPTH hands over a directory after its contents, so remove() finds it empty. FTW_PHYS keeps
// the walk from following symbolic links out of the tree. A failed remove() returns nonzero and
// ends the walk there.
void RemoveDir() { nftw(g_strDir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

std::string MakeDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/xqbench.XXXXXX";
    // mkdtemp replaces the X's in place, hence the writable buffer. Without a directory no
    // benchmark can run, so failure aborts.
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
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // because buffered bytes may fail only when they are flushed.
    return std::fclose(fp) == 0 && ok;
}

// Guards the caches of both ScriptCommands and ScriptPath. It is held while a script is generated,
// so a second thread asking for the same key waits and then finds the entry. It is not recursive:
// neither function may call the other while holding it.
std::mutex g_filesLock;

// The result depends on the order of the values as well as on the values themselves, and overflow
// simply wraps in 64 bits.
uint64_t Mix(uint64_t sum, uint64_t v) { return (sum ^ v) * 0x100000001B3ull; }
uint64_t Mix(uint64_t sum, const RWCString& text) {
    // Going through unsigned char keeps a byte such as 0xE4 at 228; a signed char would be
    // sign-extended and change the upper bits too.
    for (char c : text.std()) sum = Mix(sum, static_cast<unsigned char>(c));
    return sum;
}

// Every parameter of the list through the typed reader its name's first letter asks for.
void ReadParas(NSXQ_script::TScriptCmdRef cmd, ReadSummary& sum) {
    const int size = cmd.GetSize();
    for (int i = 0; i < size; ++i) {
        const NSXQ_script::MMLParaStruct& para = (*cmd.m_pParaList)[static_cast<size_t>(i)];
        const std::string& name = para.paraName.text();
        const unsigned int index = static_cast<unsigned int>(i);
        RWCString readName;
        ++sum.paras;
        // A parameter without a name takes the default branch and is read as text.
        switch (name.empty() ? 0 : name[0]) {
        case xqgen::kParaInt:
        case xqgen::kParaNeg: {
            int v = 0;
            cmd.GetPara(index, readName, v);
            sum.checksum = Mix(sum.checksum, static_cast<uint64_t>(v));
            break;
        }
        case xqgen::kParaList: {
            std::vector<unsigned long> v;
            cmd.GetPara(index, readName, v, 0);
            for (unsigned long x : v) sum.checksum = Mix(sum.checksum, x);
            break;
        }
        case xqgen::kParaRange: {
            std::vector<int> v;
            cmd.GetPara(index, readName, v, 0);
            for (int x : v) sum.checksum = Mix(sum.checksum, static_cast<uint64_t>(x));
            break;
        }
        case xqgen::kParaFloat: {
            float v = 0;
            cmd.GetPara(index, readName, v);
            sum.checksum = Mix(sum.checksum, static_cast<uint64_t>(v * 100));
            break;
        }
        case xqgen::kParaGroup:
            // Each object of the group is wrapped as if it were a command with the outer code and
            // line number, so the same typed readers handle it at any depth. A group of two
            // objects with two plain parameters each adds five to sum.paras: one for the group,
            // four for its members.
            for (const NSXQ_script::MMLParaList& group : para.objectGroups) {
                ReadParas(NSXQ_script::TScriptCmdRef(cmd.GetCmdCode(), const_cast<NSXQ_script::MMLParaList*>(&group),
                                                     cmd.GetLineNO()),
                          sum);
            }
            break;
        default: {
            RWCString v;
            cmd.GetPara(index, readName, v);
            sum.checksum = Mix(sum.checksum, v);
            break;
        }
        }
        sum.checksum = Mix(sum.checksum, readName);
    }
}

}  // namespace

// The first call does all the set-up, in the order of the three statics: the host needs the
// directory, and the name table is filled after the host is installed. Call it before using the
// library; later calls only return the path, which ends in a slash.
const std::string& Dir() {
    static const std::string dir = MakeDir();
    static QuietHost host(dir);  // outlives every use of the library in the process
    static const bool ready = [] {
        NSXQ_util::SetHost(&host);
        // Name i gets the code kScriptCmdCodeBase + i. WriteScript computes the same sum from
        // nameIndex, so the two must change together.
        for (int i = 0; i < xqgen::kScriptCmdNames; ++i)
            NSXQ_script::CmdNameConvert::AddCmdNameIDMap(xqgen::ScriptCmdName(i).c_str(),
                                                         xqgen::kScriptCmdCodeBase + static_cast<unsigned long>(i));
        return true;
    }();
    (void)ready;
    return dir;
}

// Entries are not erased, so the returned reference stays good until the statics are destroyed at
// exit. Only the command records are kept; the text MakeScript returns is dropped.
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

// The file name is also the cache key, so it must hold everything that changes the bytes: light
// mix, UTF-8, 10 MB and seed 1 give script_4096_light-UTF-8_10_1.txt. An empty script or a failed
// write aborts, so that no benchmark measures a damaged file.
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
    if (bytes.empty() || !WriteWhole(dir + name, bytes)) std::abort();
    return cache[name] = dir + name;
}

// A file that cannot be opened gives the same empty string as an empty file.
std::string ReadFile(const std::string& path) {
    std::string bytes;
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) return bytes;
    char block[65536];
    for (size_t got; (got = std::fread(block, 1, sizeof block, fp)) > 0;) bytes.append(block, got);
    std::fclose(fp);
    return bytes;
}

size_t FileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
}

// Holds one command at a time, reusing cmd. When the file does not open or has no first command,
// the summary comes back as constructed.
ReadSummary ReadScriptTyped(const std::string& dir, const std::string& name) {
    ReadSummary sum;
    NSXQ_script::TScriptFileImpl file;
    if (!file.OpenForRead(8, dir.c_str(), name.c_str()) || !file.GoToFirstCommand()) return sum;
    NSXQ_script::TScriptCmd cmd;
    while (file.GetOneCommand(cmd)) {
        ++sum.commands;
        sum.checksum = Mix(sum.checksum, cmd.GetCmdCode());
        ReadParas(cmd, sum);
    }
    sum.refused = file.GetCmdAnalyzedResult().size();
    return sum;
}

// GetAllCommands takes in the whole file first, and GoToFirstCommand then returns to the start for
// the same walk as in ReadScriptTyped. The refused count comes from the results it filled.
ReadSummary ReadScriptInMemory(const std::string& dir, const std::string& name) {
    ReadSummary sum;
    NSXQ_script::TScriptFileImpl file;
    if (!file.OpenForRead(8, dir.c_str(), name.c_str())) return sum;
    std::vector<NSXQ_script::TScriptResult> results;
    file.GetAllCommands(results);
    sum.refused = results.size();
    file.GoToFirstCommand();
    NSXQ_script::TScriptCmd cmd;
    while (file.GetOneCommand(cmd)) {
        ++sum.commands;
        sum.checksum = Mix(sum.checksum, cmd.GetCmdCode());
        ReadParas(cmd, sum);
    }
    return sum;
}

bool WriteScript(const std::vector<xqgen::ScriptCmd>& cmds, const char* encoding, const std::string& dir,
                 const std::string& name) {
    NSXQ_script::TScriptFileImpl file(1);
    NSXQ_script::TScriptFileImplAccess(file).SetEncoding(encoding);
    if (!file.OpenForWrite(1, dir.c_str(), name.c_str(), 1, true)) return false;
    bool ok = true;
    std::string annotation;
    // One record cleared and filled again for every command, as an export task does.
    NSXQ_script::TScriptCmd cmd;
    for (const xqgen::ScriptCmd& c : cmds) {
        for (const std::string& a : c.annotations) {
            annotation = "//" + a + "\n";
            file.WriteAnnotationCommand(annotation.c_str());
        }
        // The record is reused, so parameters left from the previous command would otherwise be
        // written again.
        cmd.DeleteAllPara();
        cmd.SetCmdCode(xqgen::kScriptCmdCodeBase + static_cast<unsigned long>(c.nameIndex));
        xqtest::AddGeneratedParas(cmd, c.paras);
        // The call stands before "&& ok" so that one failure does not stop the later commands from
        // being written; it only makes the final result false. The check code below follows the
        // same pattern.
        ok = file.WriteCommand(cmd) && ok;
    }
    return file.AddSHA256CheckCode() && ok;
}

}  // namespace xqbench
