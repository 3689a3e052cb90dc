// xqscript lsp as an editor meets it: a 1 MB script is open, one character changes, and the
// time until its diagnostics are published is measured (the whole path: the message, the
// edit, the reading on the worker thread, the diagnostics on the wire); the quick fixes of a
// whole document of findings; and the nearest names among a large catalogue. The server is
// the built tool, run as a child process on pipes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "name_distance.h"

namespace {

using nlohmann::json;

class Server {
public:
    Server() {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::setenv("XQ_ROOT", XQ_BENCH_ROOT, 1);
            ::execl(XQ_BENCH_TOOL, "xqscript", "lsp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    ~Server() {
        Send({{"jsonrpc", "2.0"}, {"id", 999999}, {"method", "shutdown"}});
        Send({{"jsonrpc", "2.0"}, {"method", "exit"}});
        ::close(m_in);
        ::close(m_out);
        ::waitpid(m_pid, nullptr, 0);
    }
    void Send(const json& message) {
        const std::string body = message.dump();
        const std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        for (size_t done = 0; done < frame.size();) {
            const ssize_t n = ::write(m_in, frame.data() + done, frame.size() - done);
            if (n <= 0) throw std::runtime_error("write");
            done += static_cast<size_t>(n);
        }
    }
    json Receive() {
        for (;;) {
            const size_t end = m_buffer.find("\r\n\r\n");
            if (end != std::string::npos) {
                const size_t length = std::stoul(m_buffer.substr(m_buffer.find(':') + 1, end));
                if (m_buffer.size() >= end + 4 + length) {
                    json message = json::parse(m_buffer.substr(end + 4, length));
                    m_buffer.erase(0, end + 4 + length);
                    return message;
                }
            }
            char chunk[65536];
            const ssize_t n = ::read(m_out, chunk, sizeof chunk);
            if (n <= 0) throw std::runtime_error("the server ended");
            m_buffer.append(chunk, static_cast<size_t>(n));
        }
    }
    // Waits for the answer to request `id`.
    json ReplyTo(int id) {
        for (;;) {
            json m = Receive();
            if (m.value("id", -1) == id) return m;
        }
    }
    // Waits for the diagnostics of `version`; their number.
    size_t DiagnosticsOf(int version) {
        for (;;) {
            const json m = Receive();
            if (m.value("method", "") == "textDocument/publishDiagnostics" &&
                m["params"].value("version", -1) == version)
                return m["params"]["diagnostics"].size();
        }
    }

private:
    pid_t m_pid = -1;
    int m_in = -1, m_out = -1;
    std::string m_buffer;
};

// About `bytes` of commands as exports write them, enumerated values among them.
std::string Script(size_t bytes) {
    std::string out = "// SlotFlagVer=1.1\n//{{script_version=2.1.3.2}}\n// encoding=\"UTF-8\"\n";
    for (int i = 0; out.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 3) {
        case 0:
            out += ":cfg-board:{neid=65537, slot=" + n + ", bdtype=line, admstate=unlock, name=\"board " + n + "\"};\n";
            break;
        case 1:
            out += ":cfg-port:{neid=65537, slot=" + n + ", port=1&2&3&4, enable=enable, laser=on, rate=stm16};\n";
            break;
        default: out += ":cfg-service:{neid=65537, id=" + n + ", route={slot=1, port=2}&{slot=3, port=1}};\n"; break;
        }
    }
    return out;
}

void BM_LspDiagnosticsAfterAChange(benchmark::State& state) {
    ::signal(SIGPIPE, SIG_IGN);
    const size_t bytes = static_cast<size_t>(state.range(0));
    Server server;
    server.Send(
        {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", {{"capabilities", json::object()}}}});
    const std::string uri = "file:///bench/NEData_65537_bench.txt";
    const std::string text = Script(bytes);
    server.Send(
        {{"jsonrpc", "2.0"},
         {"method", "textDocument/didOpen"},
         {"params", {{"textDocument", {{"uri", uri}, {"languageId", "xqscript"}, {"version", 1}, {"text", text}}}}}});
    server.DiagnosticsOf(1);
    int version = 1;
    size_t found = 0;
    for (auto _ : state) {
        ++version;
        // Every other change breaks the first command, the next mends it.
        const json range = {{"start", {{"line", 3}, {"character", 1}}}, {"end", {{"line", 3}, {"character", 2}}}};
        server.Send({{"jsonrpc", "2.0"},
                     {"method", "textDocument/didChange"},
                     {"params",
                      {{"textDocument", {{"uri", uri}, {"version", version}}},
                       {"contentChanges", json::array({{{"range", range}, {"text", version % 2 ? "c" : "5"}}})}}}});
        found = server.DiagnosticsOf(version);
    }
    state.counters["diagnostics"] = static_cast<double>(found);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_LspDiagnosticsAfterAChange)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// Code actions asked over a whole document of 3000 commands with two enumerated texts and an
// unknown command name each: 1000 diagnostics, actions for the first 100 (the bound).
void BM_LspCodeActionsOverADocument(benchmark::State& state) {
    ::signal(SIGPIPE, SIG_IGN);
    Server server;
    const json caps = {{"textDocument", {{"codeAction", {{"codeActionLiteralSupport", json::object()}}}}}};
    server.Send({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", {{"capabilities", caps}}}});
    const std::string uri = "file:///bench/NEData_65537_fixes.txt";
    std::string text = "// encoding=\"UTF-8\"\n";
    for (int i = 0; i < 3000; ++i)
        text += i % 3 == 2 ? ":cfg-bord:{neid=1};\n" : ":cfg-board:{neid=1, admstate=lockd, bdtype=lin};\n";
    server.Send(
        {{"jsonrpc", "2.0"},
         {"method", "textDocument/didOpen"},
         {"params", {{"textDocument", {{"uri", uri}, {"languageId", "xqscript"}, {"version", 1}, {"text", text}}}}}});
    server.DiagnosticsOf(1);
    const json params = {
        {"textDocument", {{"uri", uri}}},
        {"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 4000}, {"character", 0}}}}},
        {"context", {{"diagnostics", json::array()}}}};
    int id = 1;
    size_t actions = 0;
    for (auto _ : state) {
        server.Send({{"jsonrpc", "2.0"}, {"id", ++id}, {"method", "textDocument/codeAction"}, {"params", params}});
        actions = server.ReplyTo(id)["result"].size();
    }
    state.counters["actions"] = static_cast<double>(actions);
}
BENCHMARK(BM_LspCodeActionsOverADocument)->Unit(benchmark::kMillisecond)->UseRealTime();

// The ten nearest of `range(0)` catalogue names to a mistyped one, most of them near it.
void BM_NearestNames(benchmark::State& state) {
    std::vector<std::string> names;
    for (int i = 0; i < state.range(0); ++i) {
        const std::string n = std::to_string(100000 + i).substr(1);
        names.push_back("cfg-generated-" + n);
    }
    size_t found = 0;
    for (auto _ : state) {
        found = xqscript::NearestWords("cfg-generatd-0123x", names, 6, 10).size();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_NearestNames)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
