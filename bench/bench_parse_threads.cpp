// Parsing from 1, 2, 4 and 8 threads, each thread over its own texts. Items are commands; with
// real time the rate over all threads shows the scaling. The Serialised variant holds one
// mutex around every parse, as a process-wide parse lock would, for comparison.
#include <benchmark/benchmark.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "command_gen.h"
#include "scriptutil/mmlparser.h"

namespace {

constexpr size_t kTextsPerThread = 2000;

std::vector<RWCString> TextsOfThread(int thread) {
    std::vector<RWCString> texts;
    for (const std::string& t : xqgen::MakeCommands(1000u + static_cast<uint32_t>(thread), kTextsPerThread, 24, 0)) {
        texts.emplace_back(t);
    }
    return texts;
}

template <bool kSerialised>
void ParseThreads(benchmark::State& state) {
    static std::mutex serialise;
    const std::vector<RWCString> texts = TextsOfThread(state.thread_index());
    int64_t bytes = 0;
    for (const RWCString& t : texts) bytes += static_cast<int64_t>(t.length());
    NSXQ_script::MMLCmdStruct cmd;
    NSXQ_script::MMLParseError error;
    for (auto _ : state) {
        for (const RWCString& text : texts) {
            int rc;
            if (kSerialised) {
                std::lock_guard<std::mutex> guard(serialise);
                rc = NSXQ_script::AnalyseOneCommandEx(text, cmd, error);
            } else {
                rc = NSXQ_script::AnalyseOneCommandEx(text, cmd, error);
            }
            benchmark::DoNotOptimize(rc);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
    state.SetBytesProcessed(state.iterations() * bytes);
    if (state.thread_index() == 0) state.counters["cores"] = std::thread::hardware_concurrency();
}

void BM_ParseThreads(benchmark::State& state) { ParseThreads<false>(state); }
void BM_ParseThreadsSerialised(benchmark::State& state) { ParseThreads<true>(state); }

BENCHMARK(BM_ParseThreads)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();
BENCHMARK(BM_ParseThreadsSerialised)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();

}  // namespace
