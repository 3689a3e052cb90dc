// The read path's phases apart, on the command texts of a generated file cut once: scanning
// the texts into tokens, and parsing them into records (the reader's scratch and record pool
// kept from one text to the next, as the file reader keeps them). With Cut and Read/Records
// they tell where a read's time goes.
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mmlanalyse.h"
#include "mmlscanner.h"
#include "readscratch.h"
#include "script_bench_env.h"
#include "scriptutil/tscriptfileimpl.h"
#include "xqplatform/rwcstring.h"

namespace xqbench {

namespace {

// The command texts of the script at `path`, as the reader cuts them (made once a path).
const std::vector<RWCString>& CommandTexts(const std::string& path) {
    static std::map<std::string, std::vector<RWCString>> cache;
    std::vector<RWCString>& texts = cache[path];
    if (!texts.empty()) return texts;
    const size_t slash = path.rfind('/');
    NSXQ_script::TScriptFileImpl file;
    if (!file.OpenForRead(1, path.substr(0, slash).c_str(), path.substr(slash + 1).c_str())) return texts;
    RWCString text;
    while (file.GetNextCommandText(text) != 0) texts.push_back(text);
    return texts;
}

void SetTextBytes(benchmark::State& state, const std::vector<RWCString>& texts) {
    size_t bytes = 0;
    for (const RWCString& text : texts) bytes += text.length();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void Scan(benchmark::State& state, const std::string& path) {
    const std::vector<RWCString>& texts = CommandTexts(path);
    if (texts.empty()) state.SkipWithError("no command texts");
    for (auto _ : state) {
        size_t tokens = 0;
        for (const RWCString& text : texts) {
            NSXQ_script::TMMLScanner scanner(text.data());
            NSXQ_script::TMMLToken tok;
            while (scanner.Next(tok) > 0) ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }
    SetTextBytes(state, texts);
}

void Parse(benchmark::State& state, const std::string& path) {
    const std::vector<RWCString>& texts = CommandTexts(path);
    if (texts.empty()) state.SkipWithError("no command texts");
    NSXQ_script::TReadScratch scratch;
    NSXQ_script::MMLCmdStruct cmd;
    for (auto _ : state) {
        size_t refused = 0;
        for (const RWCString& text : texts) {
            NSXQ_script::MMLParseError error;
            refused += NSXQ_script::AnalyseCommandWithin(text, cmd, error, 0, &scratch.parse) != 0;
        }
        if (refused != 0) state.SkipWithError("a text was refused");
    }
    SetTextBytes(state, texts);
}

}  // namespace

void RegisterPhaseBenchmarks(const std::string& suffix, const std::function<const std::string&()>& path) {
    for (auto phase : {std::make_pair("Scan", Scan), std::make_pair("Parse", Parse)}) {
        benchmark::RegisterBenchmark((phase.first + suffix).c_str(),
                                     [path, run = phase.second](benchmark::State& s) { run(s, path()); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.2)
            ->UseRealTime();
    }
}

}  // namespace xqbench
