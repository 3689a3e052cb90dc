// The benchmark program: the usual Google Benchmark run, then the script figures as ratios
// against the baselines of the same run, and the memory of reading in stream and memory mode,
// each measured in a fresh process of this program.
//
//   xq_bench                      files of 1 and 10 MB
//   xq_bench --xq_large           and of 100 MB
//   xq_bench --xq_sizes=1,100     files of the sizes given
//   xq_bench --xq_probe=stream:<path> | --xq_probe=memory:<path>   (used by the run itself)
//   xq_bench --xq_probe=write:heavy | --xq_probe=write:light       the 10 MB commands written
//                                      ten times (for profiling the write path)
//   xq_bench --xq_probe=write:heavy:1  the 1 MB commands written once (for counting instructions)
//   xq_bench --xq_make_scripts=<dir>   copies the generated UTF-8 scripts there (for profiling
//                                      one probe run on them)
//   xq_bench --xq_export=<dir>    the 10 MB UTF-8 script and its names, for bench_python.py
//                                 (--xq_sizes=N before it: the N MB one)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <malloc.h>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "script_bench_env.h"
#include "scriptutil/tscriptfileimpl.h"

namespace {

// A status line of /proc/self/status in kB, 0 when absent.
long StatusKb(const char* key) {
    FILE* fp = std::fopen("/proc/self/status", "r");
    if (!fp) return 0;
    char line[256];
    long kb = 0;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, fp))
        if (std::strncmp(line, key, n) == 0) kb = std::atol(line + n + 1);
    std::fclose(fp);
    return kb;
}

size_t HeapInUse() {
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Prints "<resident kB before> <peak kB> <heap bytes held> <commands>" for reading `path` in
// `mode`: stream mode, or memory mode (GetAllCommands, the heap it holds, then every command
// walked and read as in stream mode).
int Probe(const std::string& arg) {
    const size_t colon = arg.find(':');
    if (colon == std::string::npos) return 2;
    const std::string mode = arg.substr(0, colon), path = arg.substr(colon + 1);
    const std::string dir = path.substr(0, path.rfind('/')), name = path.substr(path.rfind('/') + 1);
    xqbench::Dir();
    const long before = StatusKb("VmRSS:");
    const size_t heapBefore = HeapInUse();
    size_t held = 0, commands = 0;
    if (mode == "stream") {
        commands = xqbench::ReadScriptTyped(dir, name).commands;
    } else if (mode == "write") {
        // `path` names the mix, and perhaps a size in MB to write once; by default the 10 MB
        // commands are written ten times, for a profile of writing.
        const size_t sizeAt = path.find(':');
        const size_t mb = sizeAt == std::string::npos ? 10 : std::strtoul(path.c_str() + sizeAt + 1, nullptr, 10);
        const int passes = sizeAt == std::string::npos ? 10 : 1;
        const xqgen::ScriptMix mix =
            path.compare(0, 5, "light") == 0 ? xqgen::ScriptMix::kLight : xqgen::ScriptMix::kHeavy;
        const auto& rows = xqbench::ScriptRows(mb, 1, mix);
        for (int i = 0; i < passes; ++i)
            if (xqbench::WriteScript(rows, "UTF-8", xqbench::Dir(), "probe_out_4096.txt"))
                commands = xqbench::ScriptCommands(mb, 1, mix).size();
    } else {
        NSXQ_script::TScriptFileImpl file;
        std::vector<NSXQ_script::TScriptResult> results;
        if (file.OpenForRead(8, dir.c_str(), name.c_str())) file.GetAllCommands(results);
        held = HeapInUse() - heapBefore;
        file.GoToFirstCommand();
        NSXQ_script::TScriptCmd cmd;
        while (file.GetOneCommand(cmd)) {
            RWCString value;
            for (unsigned int i = 0; i < static_cast<unsigned int>(cmd.GetSize()); ++i) cmd.GetPara(i, value, value);
            ++commands;
        }
    }
    std::printf("%ld %ld %zu %zu\n", before, StatusKb("VmHWM:"), held, commands);
    return commands > 0 ? 0 : 1;
}

struct Probed {
    long beforeKb = 0, peakKb = 0;
    size_t held = 0;
};

Probed RunProbe(const char* mode, const std::string& path) {
    Probed p;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return p;
    self[n] = 0;
    const std::string cmd = std::string(self) + " --xq_probe=" + mode + ":" + path;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return p;
    size_t commands = 0;
    if (std::fscanf(pipe, "%ld %ld %zu %zu", &p.beforeKb, &p.peakKb, &p.held, &commands) != 4) p = Probed();
    pclose(pipe);
    return p;
}

// Keeps every run's rate for the table while the console shows them as usual; with
// --benchmark_repetitions the table takes the fastest repetition of each benchmark. On a
// shared or virtual machine other work and the processor's own states only ever add time, and
// by runs of several seconds at a time: the fastest repetition is the figure that comes back
// run after run, for the library and the baselines alike (interleave the repetitions, see
// README.md, so that each benchmark meets the same states).
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end()) continue;
            std::string name = run.benchmark_name();
            name = name.substr(0, name.find("/min_time"));
            if (run.threads > 1 || name.rfind("ReadThreads", 0) == 0) name += "/t" + std::to_string(run.threads);
            m_rates[name].push_back(it->second.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Bytes per second of `name` (its fastest repetition); 0 when it did not run.
    double Rate(const std::string& name) const {
        auto it = m_rates.find(name);
        if (it == m_rates.end() || it->second.empty()) return 0;
        return *std::max_element(it->second.begin(), it->second.end());
    }

private:
    std::map<std::string, std::vector<double>> m_rates;
};

void Row(const std::string& what, double value, const char* target, bool met) {
    if (value <= 0) return;
    std::printf("| %-58s | %6.2f | %-16s | %-4s |\n", what.c_str(), value, target, met ? "met" : "MISS");
}
void Info(const std::string& what, double value, int decimals = 2) {
    if (value <= 0) return;
    char shown[32];
    std::snprintf(shown, sizeof shown, "%6.*f", decimals, value);
    std::printf("| %-58s | %6s | %-16s | %-4s |\n", what.c_str(), shown, "", "");
}

double Div(double a, double b) { return a > 0 && b > 0 ? a / b : 0; }

// The two files every figure is given for: the benchmark's own mix and the lighter one.
struct Kind {
    const char* tag;    // benchmark name part
    const char* label;  // in the table
    xqgen::ScriptMix mix;
};
const Kind kKinds[] = {{"UTF-8", "bench file", xqgen::ScriptMix::kHeavy},
                       {"Light", "light file", xqgen::ScriptMix::kLight}};

void PrintFileRatios(const CollectingReporter& r, size_t mb, const Kind& k) {
    const std::string m = "/" + std::to_string(mb) + "MB", t = std::string("/") + k.tag;
    auto rate = [&](const std::string& n) { return r.Rate(n + t + m); };
    const std::string s = std::to_string(mb) + " MB " + k.label + ": ";
    const double read = rate("Read"), getc = rate("Base/CutCmds/getc");
    Info(s + "read path, MB/s", read / 1048576, 0);
    Row(s + "read / cut_cmds getc", Div(read, getc), ">= 0.5 (aim 0.6)", Div(read, getc) >= 0.5);
    Info(s + "read / cut_cmds unlocked", Div(read, rate("Base/CutCmds/unlocked")));
    Info(s + "cutter (GetCmdCount) / cut_cmds getc", Div(rate("Cut"), getc));
    Info(s + "records, no typed reads / cut_cmds getc", Div(rate("Read/Records"), getc));
    const double write = rate("Write");
    Info(s + "write path, MB/s", write / 1048576, 0);
    Row(s + "write / write_pieces lines", Div(write, rate("Base/WritePieces/lines")), ">= 0.25",
        Div(write, rate("Base/WritePieces/lines")) >= 0.25);
    Row(s + "write / write_pieces pieces", Div(write, rate("Base/WritePieces/pieces")), ">= 0.5",
        Div(write, rate("Base/WritePieces/pieces")) >= 0.5);
}

// The benchmark's own file in both encodings against the in-process baselines.
void PrintOwnBaselines(const CollectingReporter& r, size_t mb) {
    const std::string m = "/" + std::to_string(mb) + "MB";
    auto rate = [&](const std::string& n) { return r.Rate(n + m); };
    const std::string s = std::to_string(mb) + " MB bench file: ";
    const double read = rate("Read/UTF-8");
    Info(s + "read UTF-8 / in-process getc cutter", Div(read, rate("Base/GetcCutter/UTF-8")));
    Info(s + "read UTF-8 / stdio into nothing", Div(read, rate("Base/Stdio/UTF-8")));
    Info(s + "read UTF-8 / SHA-256", Div(read, rate("Base/Sha256/UTF-8")));
    const double gbkTime = Div(read, rate("Read/GBK"));
    Row(s + "read GBK time / read UTF-8 time", gbkTime, "<= 1.2", gbkTime <= 1.2);
    Info(s + "read GBK / iconv GBK to UTF-8", Div(rate("Read/GBK"), rate("Base/IconvGbk/GBK")));
    const double write = rate("Write/UTF-8"), wgbk = rate("Write/GBK");
    Info(s + "write UTF-8 / in-process fwrite per token", Div(write, rate("Base/FwriteToken/UTF-8")));
    Info(s + "write UTF-8 / in-process fwrite per line", Div(write, rate("Base/FwriteLine/UTF-8")));
    Row(s + "write GBK / write_pieces pieces", Div(wgbk, rate("Base/WritePieces/pieces/GBK")), ">= 0.5",
        Div(wgbk, rate("Base/WritePieces/pieces/GBK")) >= 0.5);
    Info(s + "write GBK / fwrite per token with iconv", Div(wgbk, rate("Base/FwriteTokenIconv/GBK")));
    Info(s + "write GBK time / write UTF-8 time", Div(write, wgbk));
    const double seal = Div(rate("Base/Sha256/UTF-8"), rate("CheckCode"));
    Row(s + "check code time / SHA-256 time", seal, "<= 1.2", seal <= 1.2);
}

// Blocks allocated per command by `run`, which returns the number of commands it handled.
template <class F>
double AllocationsPerCommand(F run) {
    const uint64_t before = xqbench::AllocationCount();
    const size_t commands = run();
    return commands ? static_cast<double>(xqbench::AllocationCount() - before) / static_cast<double>(commands) : 0;
}

void PrintAllocations(size_t mb) {
    std::printf("\n| %-40s | %10s | %10s | %10s |\n|---|---|---|---|\n", "allocations a command", "read", "memory mode",
                "write");
    for (const Kind& k : kKinds) {
        const std::string& path = xqbench::ScriptPath("UTF-8", mb, 1, k.mix);
        const std::string dir = path.substr(0, path.rfind('/')), name = path.substr(path.rfind('/') + 1);
        const double read = AllocationsPerCommand([&] { return xqbench::ReadScriptTyped(dir, name).commands; });
        const double memory = AllocationsPerCommand([&] { return xqbench::ReadScriptInMemory(dir, name).commands; });
        const size_t commands = xqbench::ScriptCommands(mb, 1, k.mix).size();
        const auto& rows = xqbench::ScriptRows(mb, 1, k.mix);
        const double write = AllocationsPerCommand(
            [&] { return xqbench::WriteScript(rows, "UTF-8", xqbench::Dir(), "alloc_4096_out.txt") ? commands : 0; });
        const std::string what = std::to_string(mb) + " MB " + k.label;
        std::printf("| %-40s | %10.1f | %10.1f | %10.1f |\n", what.c_str(), read, memory, write);
    }
}

void PrintMemory(const std::vector<size_t>& sizes) {
    std::printf("\n| %-40s | %10s | %10s | %10s | %-4s |\n|---|---|---|---|---|\n", "memory", "file MB", "MB", "ratio",
                "");
    for (size_t mb : sizes) {
        if (mb < 10) continue;
        for (const Kind& k : kKinds) {
            const std::string& path = xqbench::ScriptPath("UTF-8", mb, 1, k.mix);
            const double fileMb = static_cast<double>(xqbench::FileSize(path)) / 1048576;
            const std::string s = std::string(k.label) + ", ";
            Probed stream = RunProbe("stream", path);
            const double streamMb = static_cast<double>(stream.peakKb - stream.beforeKb) / 1024;
            std::printf("| %-40s | %10.1f | %10.1f | %10s | %-4s |\n", (s + "stream mode peak growth").c_str(), fileMb,
                        streamMb, "", "");
            Probed memory = RunProbe("memory", path);
            const double heldMb = static_cast<double>(memory.held) / 1048576;
            const double peakMb = static_cast<double>(memory.peakKb - memory.beforeKb) / 1024;
            std::printf("| %-40s | %10.1f | %10.1f | %10.2f | %-4s |\n", (s + "memory mode heap held").c_str(), fileMb,
                        heldMb, heldMb / fileMb, "");
            std::printf("| %-40s | %10.1f | %10.1f | %10.2f | %-4s |\n", (s + "memory mode peak (<= 2x)").c_str(),
                        fileMb, peakMb, peakMb / fileMb, peakMb / fileMb <= 2 ? "met" : "MISS");
        }
    }
}

void PrintTable(const CollectingReporter& r, const std::vector<size_t>& sizes) {
    std::printf("\nScript figures (%u cores; the fastest repetition of each benchmark)\n\n",
                std::thread::hardware_concurrency());
    std::printf("| %-58s | %6s | %-16s | %-4s |\n|---|---|---|---|\n", "ratio", "value", "target", "");
    for (size_t mb : sizes) {
        for (const Kind& k : kKinds) PrintFileRatios(r, mb, k);
        PrintOwnBaselines(r, mb);
    }
    const double one = r.Rate("ReadThreads/4MB/t1");
    for (int t : {2, 4, 8}) {
        const double x = Div(r.Rate("ReadThreads/4MB/t" + std::to_string(t)), one);
        const std::string what = "read, " + std::to_string(t) + " threads / 1 thread (own 4 MB files)";
        if (t == 8) Row(what, x, ">= 6", x >= 6);
        else Info(what, x);
    }
    PrintMemory(sizes);
    if (!sizes.empty()) PrintAllocations(sizes.front());
}

}  // namespace

// Copies the generated 1 and 10 MB scripts (both mixes, UTF-8) into `dir`, for profiling one
// probe run on them.
int MakeScripts(const std::string& dir) {
    for (size_t mb : {size_t(1), size_t(10)}) {
        for (xqgen::ScriptMix mix : {xqgen::ScriptMix::kHeavy, xqgen::ScriptMix::kLight}) {
            const std::string& path = xqbench::ScriptPath("UTF-8", mb, 1, mix);
            const std::string bytes = xqbench::ReadFile(path);
            FILE* fp = std::fopen((dir + "/" + path.substr(path.rfind('/') + 1)).c_str(), "wb");
            if (!fp) return 1;
            const bool written = std::fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
            if (std::fclose(fp) != 0 || !written) return 1;
        }
    }
    return 0;
}

// Copies the generated UTF-8 script of `mb` MB (the one Read/UTF-8/<mb>MB reads) into `dir` as
// script.txt, with its command names as "name = code" lines in names.txt, for benchmarks of
// other callers (bench_python.py) on the same bytes.
int Export(const std::string& dir, size_t mb) {
    xqbench::Dir();
    const std::string bytes = xqbench::ReadFile(xqbench::ScriptPath("UTF-8", mb));
    FILE* script = std::fopen((dir + "/script.txt").c_str(), "wb");
    FILE* names = std::fopen((dir + "/names.txt").c_str(), "w");
    bool ok = script && names && !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), script) == bytes.size();
    for (int i = 0; ok && i < xqgen::kScriptCmdNames; ++i)
        ok = std::fprintf(names, "%s = %lu\n", xqgen::ScriptCmdName(i).c_str(),
                          xqgen::kScriptCmdCodeBase + static_cast<unsigned long>(i)) > 0;
    if (script && std::fclose(script) != 0) ok = false;
    if (names && std::fclose(names) != 0) ok = false;
    return ok ? 0 : 1;
}

int main(int argc, char** argv) {
    std::vector<size_t> sizes = {1, 10};
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--xq_probe=", 11) == 0) return Probe(argv[i] + 11);
        if (std::strncmp(argv[i], "--xq_make_scripts=", 18) == 0) return MakeScripts(argv[i] + 18);
        if (std::strncmp(argv[i], "--xq_export=", 12) == 0)
            return Export(argv[i] + 12, sizes.empty() ? 10 : sizes.back());
        if (std::strcmp(argv[i], "--xq_large") == 0) {
            sizes.push_back(100);
        } else if (std::strncmp(argv[i], "--xq_sizes=", 11) == 0) {
            sizes.clear();
            for (const char* p = argv[i] + 11; *p; p += *p == ',' ? 1 : 0)
                sizes.push_back(std::strtoul(p, const_cast<char**>(&p), 10));
        } else {
            args.push_back(argv[i]);
        }
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    xqbench::Dir();
    xqbench::RegisterScriptBenchmarks(sizes);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintTable(reporter, sizes);
    benchmark::Shutdown();
    return 0;
}
