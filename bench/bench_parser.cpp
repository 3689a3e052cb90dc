// Parsing one command text, by command size.
#include <benchmark/benchmark.h>

#include <string>

#include "scriptutil/mmlparser.h"

namespace {

// A command of about `params` parameters mixing numbers, names, ranges, quoted texts and a
// nested group, as export scripts write them.
std::string MakeCommand(int params) {
    std::string text = ":cfg-nepara:{neid=1";
    for (int i = 0; i < params; ++i) {
        switch (i % 4) {
        case 0: text += ",slot" + std::to_string(i) + "=" + std::to_string(i * 7); break;
        case 1: text += ",name" + std::to_string(i) + "=\"board \\\"" + std::to_string(i) + "\\\"\""; break;
        case 2: text += ",ports" + std::to_string(i) + "=1&&8&12"; break;
        default: text += ",obj" + std::to_string(i) + "={a=1,b=x}&{a=2,b=y}"; break;
        }
    }
    return text + "};";
}

void BM_AnalyseOneCommand(benchmark::State& state) {
    const RWCString text(MakeCommand(static_cast<int>(state.range(0))));
    NSXQ_script::MMLCmdStruct cmd;
    for (auto _ : state) {
        int rc = NSXQ_script::AnalyseOneCommand(text, cmd);
        benchmark::DoNotOptimize(rc);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.length()));
}
BENCHMARK(BM_AnalyseOneCommand)->Arg(2)->Arg(8)->Arg(32)->Arg(128);

// The honest limit of command cutting: one pass over the bytes finding ";" outside quotes.
void BM_CutBaseline(benchmark::State& state) {
    const std::string text = MakeCommand(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        bool quoted = false;
        size_t cuts = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (c == '\\' && quoted) {
                ++i;
                continue;
            }
            if (c == '"') quoted = !quoted;
            else if (c == ';' && !quoted) ++cuts;
        }
        benchmark::DoNotOptimize(cuts);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CutBaseline)->Arg(2)->Arg(8)->Arg(32)->Arg(128);

}  // namespace
