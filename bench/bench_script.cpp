// Reading and writing whole script files, each beside the baselines that bound it, on the same
// bytes in the same run: stdio into nothing, memchr counting ";", a getc cutter, SHA-256,
// iconv, and fwrite per line or per token piece.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <spawn.h>
#include <sys/wait.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "script_bench_env.h"
#include "scriptutil/tscriptfileimpl.h"

// Registers timed runs for each kind in kKinds and each size in megabytes, and leaves running them
// to Google Benchmark. Registration only builds names and callables; a run asks for its input file
// when it starts, before its timing loop. Runs report the bytes handled, so library paths and
// baselines compare as rates. On the write side WrittenPath first makes a checked file, whose
// bytes the fwrite baselines cut up and write again. Only ReadThreads uses several threads, and
// the unlocked cache in WrittenPath relies on staying out of it.
extern char** environ;

namespace xqbench {

namespace {

constexpr size_t kBlock = 65536;

// Ties the file's closing to scope: a File declared inside a timing loop is closed, and its
// buffered output flushed, within the same iteration, so that cost is part of the time.
struct FileCloser {
    void operator()(FILE* fp) const {
        if (fp) std::fclose(fp);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

File Open(const std::string& path, const char* mode) { return File(std::fopen(path.c_str(), mode)); }

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is the name.
std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// `bytes` is the amount of one iteration; the library divides the total by the measured time.
void SetBytes(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// --- the shared baseline programs ------------------------------------------------------------

// One run of a baseline program per iteration (its output to /dev/null), real time.
[[maybe_unused]] void BaseProgram(benchmark::State& state, std::vector<std::string> args, size_t bytes) {
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, which is held by value and left unchanged
    // until the last spawn.
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opens /dev/null as descriptor 1 in the child only; the benchmark's own output stays where it
    // was. One set of actions serves all the spawns.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        // The tests run in order: only a started child is waited for, and its status is read only
        // once the wait has succeeded. Waiting here also makes the iteration cover the child's
        // whole run.
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the baseline program failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    SetBytes(state, bytes);
}

// --- read-side baselines -------------------------------------------------------------------

void BaseStdio(benchmark::State& state, const std::string& path) {
    char block[kBlock];
    for (auto _ : state) {
        File fp = Open(path, "rb");
        // A short read ends the loop. A file of exactly 131072 bytes takes three calls: two full
        // blocks and one that returns 0.
        while (std::fread(block, 1, sizeof block, fp.get()) == sizeof block) {}
        benchmark::DoNotOptimize(block);
    }
    SetBytes(state, FileSize(path));
}

void BaseMemchr(benchmark::State& state, const std::string& path) {
    char block[kBlock];
    for (auto _ : state) {
        File fp = Open(path, "rb");
        size_t count = 0;
        for (size_t got; (got = std::fread(block, 1, sizeof block, fp.get())) > 0;) {
            // The search length shrinks as p advances. For "a;b;" with got = 4 the hits are at 1
            // and 3; then p stands at the block's end, the length is 0 and memchr returns null.
            for (const char* p = block;
                 (p = static_cast<const char*>(std::memchr(p, ';', got - static_cast<size_t>(p - block)))); ++p)
                ++count;
        }
        benchmark::DoNotOptimize(count);
    }
    SetBytes(state, FileSize(path));
}

// The least a command cutter does: getc, texts cut at ";" outside quotes, "//" lines skipped.
void BaseGetcCutter(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        File fp = Open(path, "rb");
        FILE* f = fp.get();
        std::string text;
        size_t texts = 0;
        // At most one of these states governs a byte, tested in the order comment, quoted, slash;
        // `escaped` matters only inside quotes. They live outside the byte loop because a quote or
        // comment spans many bytes.
        bool quoted = false, escaped = false, comment = false, slash = false;
        for (int c; (c = getc_unlocked(f)) != EOF;) {
            if (comment) {
                // The line feed that ends a comment is dropped with it.
                comment = c != '\n';
                continue;
            }
            if (quoted) {
                text.push_back(static_cast<char>(c));
                if (escaped) escaped = false;
                else if (c == '\\') escaped = true;
                else if (c == '"') quoted = false;
                continue;
            }
            // A slash is held back until the next byte decides. In "a/b" it is added just before
            // the b; in "a//b" both slashes are dropped and the comment state begins. After a lone
            // slash the current byte still goes through the tests below, so it can open a quote or
            // end a text.
            if (slash) {
                slash = false;
                if (c == '/') {
                    comment = true;
                    continue;
                }
                text.push_back('/');
            } else if (c == '/') {
                slash = true;
                continue;
            }
            if (c == '"') quoted = true;
            text.push_back(static_cast<char>(c));
            if (c == ';') {
                ++texts;
                // Makes the text count as used, so the compiler cannot drop the work of building
                // it.
                benchmark::DoNotOptimize(text.data());
                text.clear();
            }
        }
        benchmark::DoNotOptimize(texts);
    }
    SetBytes(state, FileSize(path));
}

void BaseSha256(benchmark::State& state, const std::string& path) {
    unsigned char block[kBlock];
    for (auto _ : state) {
        File fp = Open(path, "rb");
        // The context is made and freed in each iteration, so its setup is part of the time, as
        // opening the file is.
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
        for (size_t got; (got = std::fread(block, 1, sizeof block, fp.get())) > 0;) EVP_DigestUpdate(ctx, block, got);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        EVP_DigestFinal_ex(ctx, digest, &size);
        EVP_MD_CTX_free(ctx);
        benchmark::DoNotOptimize(digest);
    }
    SetBytes(state, FileSize(path));
}

// The GBK file to UTF-8 in blocks; a character cut by a block's end waits for the next one.
void BaseIconvGbk(benchmark::State& state, const std::string& path) {
    // The 8 spare bytes hold what is carried over in front of a full block. A two-byte GBK
    // character becomes at most three bytes of UTF-8, so output twice the block's size leaves
    // room.
    char in[kBlock + 8], out[kBlock * 2];
    for (auto _ : state) {
        File fp = Open(path, "rb");
        iconv_t cd = iconv_open("UTF-8", "GBK");
        size_t carried = 0, produced = 0;
        for (size_t got; (got = std::fread(in + carried, 1, kBlock, fp.get())) > 0;) {
            char* src = in;
            size_t left = carried + got;
            char* dst = out;
            size_t room = sizeof out;
            // EINVAL means the input ended inside a character, which is expected at a block's end;
            // another error stops the conversion.
            if (iconv(cd, &src, &left, &dst, &room) == static_cast<size_t>(-1) && errno != EINVAL) break;
            produced += sizeof out - room;
            // Moves the unconverted tail to the front, where the next read appends to it. If a
            // block ends after the first byte of a pair, left is 1 and the next read starts at in
            // + 1.
            std::memmove(in, src, left);
            carried = left;
        }
        iconv_close(cd);
        benchmark::DoNotOptimize(produced);
    }
    SetBytes(state, FileSize(path));
}

// --- read path -------------------------------------------------------------------------------

void ReadPath(benchmark::State& state, const std::string& path,
              ReadSummary (*read)(const std::string&, const std::string&) = ReadScriptTyped) {
    const std::string dir = path.substr(0, path.rfind('/'));
    const std::string name = BaseName(path);
    ReadSummary sum;
    for (auto _ : state) {
        sum = read(dir, name);
        benchmark::DoNotOptimize(sum.checksum);
    }
    // Looks at the last iteration's summary, after the loop, so the check costs no measured time.
    // A script with no commands or with a refused one is reported as an error and not as a rate.
    if (sum.commands == 0 || sum.refused != 0) state.SkipWithError("the script did not read back whole");
    state.counters["cmds"] = static_cast<double>(sum.commands);
    SetBytes(state, FileSize(path));
}

// The library's cutter alone: GetCmdCount cuts every command text and looks its name up.
void CutPath(benchmark::State& state, const std::string& path) {
    const std::string dir = path.substr(0, path.rfind('/'));
    const std::string name = BaseName(path);
    unsigned long count = 0;
    // A new file object for each iteration, so constructing, opening and closing it are timed
    // along with the cut.
    for (auto _ : state) {
        NSXQ_script::TScriptFileImpl file;
        if (!file.OpenForRead(1, dir.c_str(), name.c_str())) state.SkipWithError("cannot open the script");
        count = file.GetCmdCount();
        benchmark::DoNotOptimize(count);
    }
    if (count == 0) state.SkipWithError("no commands counted");
    SetBytes(state, FileSize(path));
}

// The cutter with the source places a tool asks for: the same cut, each byte's place followed.
class IgnoredTexts : public NSXQ_script::TScriptReadObserver {
public:
    void OnCommandText(const RWCString&, const NSXQ_script::TCommandTextPlaces&,
                       NSXQ_script::CommandTextOutcome) override {}
};

void CutPlacesPath(benchmark::State& state, const std::string& path) {
    const std::string dir = path.substr(0, path.rfind('/'));
    const std::string name = BaseName(path);
    // Lives outside the loop, so it outlives each file that is given its address.
    IgnoredTexts observer;
    unsigned long count = 0;
    for (auto _ : state) {
        NSXQ_script::TScriptFileImpl file;
        file.SetReadObserver(&observer);
        if (!file.OpenForRead(1, dir.c_str(), name.c_str())) state.SkipWithError("cannot open the script");
        count = file.GetCmdCount();
        benchmark::DoNotOptimize(count);
    }
    if (count == 0) state.SkipWithError("no commands counted");
    SetBytes(state, FileSize(path));
}

void ReadThreads(benchmark::State& state) {
    // Each thread has its own third argument, 100 to 107 with eight threads, so none shares its
    // script with another or with the single-threaded runs, which pass 1.
    const std::string& path = ScriptPath("UTF-8", 4, 100u + static_cast<uint32_t>(state.thread_index()));
    const std::string dir = path.substr(0, path.rfind('/'));
    const std::string name = BaseName(path);
    for (auto _ : state) {
        ReadSummary sum = ReadScriptTyped(dir, name);
        benchmark::DoNotOptimize(sum.checksum);
    }
    // The library adds up the threads' bytes, so with real time the rate is that of all threads
    // together.
    SetBytes(state, FileSize(path));
}

// --- write side ------------------------------------------------------------------------------

// A written script without what changes from one writing to the next: its time stamp line and
// the check code that seals it.
std::string Unstamped(std::string bytes) {
    const size_t stamp = bytes.find(" Created by ");
    if (stamp != std::string::npos) {
        // The count end - begin takes in the line's own feed. If the stamp is on the first line,
        // begin is npos: begin + 1 wraps to 0 and the count to end + 1, which still removes just
        // that line.
        const size_t begin = bytes.rfind('\n', stamp), end = bytes.find('\n', stamp);
        bytes.erase(begin + 1, end - begin);
    }
    // Drops the last line. Searching from size - 2 passes over a closing line feed: "a\nb\n" has
    // size 4, the feed found is at 1, and "a\n" remains. The size test keeps size - 2 from
    // wrapping.
    if (bytes.size() > 1) bytes.erase(bytes.rfind('\n', bytes.size() - 2) + 1);
    return bytes;
}

// What the write path wrote for the commands of `mb` megabytes of `mix` in `encoding` (made
// once, and checked against the same commands written from the generator's records).
const std::string& WrittenPath(const char* encoding, size_t mb, xqgen::ScriptMix mix) {
    static std::map<std::string, std::string> made;
    // The light mix is also written in UTF-8, so without the prefix it would share a key and a
    // file name with the heavy one.
    const std::string key =
        std::string(mix == xqgen::ScriptMix::kLight ? "light-" : "") + encoding + std::to_string(mb);
    auto it = made.find(key);
    if (it != made.end()) return it->second;
    const std::string name = "written_4096_" + key + ".txt";
    if (!WriteScriptFromRecords(ScriptCommands(mb, 1, mix), encoding, Dir(), name)) std::abort();
    // Both writings use the same name, so the first must be read into memory before WriteScript
    // replaces it. The file that stays on disk is the one WriteScript made. A difference ends the
    // whole run, since the baselines would then be timed on other bytes.
    const std::string fromRecords = Unstamped(ReadFile(Dir() + name));
    if (!WriteScript(ScriptRows(mb, 1, mix), encoding, Dir(), name) || Unstamped(ReadFile(Dir() + name)) != fromRecords)
        std::abort();
    // Later insertions do not move a std::map's elements, so the returned reference stays valid.
    return made[key] = Dir() + name;
}

void WritePath(benchmark::State& state, const char* encoding, size_t mb, xqgen::ScriptMix mix) {
    // Fetched before the loop, so making the rows is not timed.
    const ExportRows& rows = ScriptRows(mb, 1, mix);
    const std::string name = std::string("out_4096_") + encoding + ".txt";
    for (auto _ : state) {
        if (!WriteScript(rows, encoding, Dir(), name)) state.SkipWithError("writing failed");
    }
    // Each iteration writes the same name again, so the size is taken from the last writing.
    SetBytes(state, FileSize(Dir() + name));
}

std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    for (size_t begin = 0; begin < bytes.size();) {
        size_t end = bytes.find('\n', begin);
        // The line feed stays with its line, and a last line without one is kept: "a\nbc" gives
        // "a\n" and "bc". Joined again, the lines are the input.
        end = end == std::string::npos ? bytes.size() : end + 1;
        lines.push_back(bytes.substr(begin, end - begin));
        begin = end;
    }
    return lines;
}

// Pieces cut before and after each of : { } = & , ; and line feeds.
std::vector<std::string> Pieces(const std::string& bytes) {
    std::vector<std::string> pieces;
    size_t begin = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (!std::strchr(":{}=&,;\n", bytes[i])) continue;
        // The test avoids empty pieces between neighbouring separators. "a=1;" gives "a", "=",
        // "1", ";", and "{}" gives just "{" and "}".
        if (i > begin) pieces.push_back(bytes.substr(begin, i - begin));
        pieces.push_back(bytes.substr(i, 1));
        begin = i + 1;
    }
    if (begin < bytes.size()) pieces.push_back(bytes.substr(begin));
    return pieces;
}

void WriteOut(benchmark::State& state, const std::vector<std::string>& parts, size_t bytes, const char* iconvTo) {
    const std::string path = Dir() + "base_out.txt";
    // One buffer for all conversions, allocated before timing starts; dst and room are set back to
    // its whole length for each part.
    std::string converted(1 << 16, '\0');
    for (auto _ : state) {
        File fp = Open(path, "wb");
        // Without a conversion the descriptor is only a placeholder, and the same test on iconvTo
        // guards each use of it.
        iconv_t cd = iconvTo ? iconv_open(iconvTo, "UTF-8") : reinterpret_cast<iconv_t>(-1);
        for (const std::string& part : parts) {
            if (iconvTo) {
                char* src = const_cast<char*>(part.data());
                size_t left = part.size();
                char* dst = &converted[0];
                size_t room = converted.size();
                iconv(cd, &src, &left, &dst, &room);
                // iconv lowers room by what it wrote, so the difference is the converted length.
                std::fwrite(converted.data(), 1, converted.size() - room, fp.get());
            } else {
                std::fwrite(part.data(), 1, part.size(), fp.get());
            }
        }
        if (iconvTo) iconv_close(cd);
    }
    SetBytes(state, bytes);
}

// The check code over a file of `mb` megabytes already written; the file is made again,
// untimed, for every seal.
void CheckCode(benchmark::State& state, size_t mb) {
    const std::string& source = ScriptPath("UTF-8", mb);
    const std::string bytes = ReadFile(source);
    for (auto _ : state) {
        // Opening and filling the file stay out of the time; only AddSHA256CheckCode is measured.
        state.PauseTiming();
        auto file = std::make_unique<NSXQ_script::TScriptFileImpl>(1);
        file->OpenForWriteNoHead(Dir().c_str(), "sealed_4096_x.txt", true);
        std::fwrite(bytes.data(), 1, bytes.size(), file->GetFileHandle());
        state.ResumeTiming();
        if (!file->AddSHA256CheckCode()) state.SkipWithError("sealing failed");
        // Destroying the file object is untimed too. The timer must run again before the iteration
        // ends, because the library stops it itself after the last one.
        state.PauseTiming();
        file.reset();
        state.ResumeTiming();
    }
    SetBytes(state, bytes.size());
}

template <class F>
void Reg(const std::string& name, F f) {
    // Real time is needed for BaseProgram, whose work is done in a child process and would not
    // show in this process's CPU time. The callable is kept and run after registration has
    // returned, so the lambdas passed here capture by value.
    benchmark::RegisterBenchmark(name.c_str(), f)->Unit(benchmark::kMillisecond)->MinTime(0.2)->UseRealTime();
}

// The generated files: the benchmark's own mix in both encodings, and the lighter mix.
struct ScriptKind {
    // The tag goes into the benchmark's name and the encoding to the generator and writer; they
    // are separate because Light and UTF-8 share an encoding.
    const char* tag;
    const char* encoding;
    xqgen::ScriptMix mix;
};
const ScriptKind kKinds[] = {
    {"UTF-8", "UTF-8", xqgen::ScriptMix::kHeavy},
    {"GBK", "GBK", xqgen::ScriptMix::kHeavy},
    {"Light", "UTF-8", xqgen::ScriptMix::kLight},
};

void RegisterRead(const ScriptKind& kind, size_t mb) {
    // The parts of a name: kind GBK at 4 megabytes gives "Read/GBK/4MB".
    const std::string e = std::string("/") + kind.tag, m = "/" + std::to_string(mb) + "MB";
    // Called inside the benchmarks and not here, so registering a run does not ask for its file.
    auto path = [kind, mb]() -> const std::string& { return ScriptPath(kind.encoding, mb, 1, kind.mix); };
    const bool heavy = kind.mix == xqgen::ScriptMix::kHeavy;
    if (heavy) {
        Reg("Base/Stdio" + e + m, [path](benchmark::State& s) { BaseStdio(s, path()); });
        Reg("Base/Memchr" + e + m, [path](benchmark::State& s) { BaseMemchr(s, path()); });
        Reg("Base/GetcCutter" + e + m, [path](benchmark::State& s) { BaseGetcCutter(s, path()); });
    }
#if defined(XQ_BASE_CUT_CMDS)
    // `mode` points to a string literal, so the captured pointer is still valid when the benchmark
    // runs. The arguments are evaluated before BaseProgram's loop and so stay untimed.
    for (const char* mode : {"getc", "unlocked"}) {
        Reg(std::string("Base/CutCmds/") + mode + e + m, [path, mode](benchmark::State& s) {
            BaseProgram(s, {XQ_BASE_CUT_CMDS, mode, path()}, FileSize(path()));
        });
    }
#endif
    // GBK is set beside the conversion and heavy UTF-8 beside the hash; the light mix gets
    // neither.
    if (std::string(kind.tag) == "GBK")
        Reg("Base/IconvGbk" + e + m, [path](benchmark::State& s) { BaseIconvGbk(s, path()); });
    else if (heavy) Reg("Base/Sha256" + e + m, [path](benchmark::State& s) { BaseSha256(s, path()); });
    Reg("Cut" + e + m, [path](benchmark::State& s) { CutPath(s, path()); });
    Reg("Cut/Places" + e + m, [path](benchmark::State& s) { CutPlacesPath(s, path()); });
    Reg("Read" + e + m, [path](benchmark::State& s) { ReadPath(s, path()); });
    Reg("Read/Records" + e + m, [path](benchmark::State& s) { ReadPath(s, path(), ReadScriptRecords); });
    if (std::string(kind.tag) != "GBK") RegisterPhaseBenchmarks(e + m, path);
}

void RegisterWrite(const ScriptKind& kind, size_t mb) {
    const std::string e = std::string("/") + kind.tag, m = "/" + std::to_string(mb) + "MB";
    const char* enc = kind.encoding;
    const xqgen::ScriptMix mix = kind.mix;
    auto written = [enc, mb, mix]() -> const std::string& { return WrittenPath(enc, mb, mix); };
    Reg("Write" + e + m, [enc, mb, mix](benchmark::State& s) { WritePath(s, enc, mb, mix); });
    Reg("Base/FwriteLine" + e + m, [written](benchmark::State& s) {
        // Reading and cutting happen before WriteOut's loop, so only the fwrite calls and the
        // file's opening and closing are timed.
        const std::string bytes = ReadFile(written());
        WriteOut(s, Lines(bytes), bytes.size(), nullptr);
    });
    Reg("Base/FwriteToken" + e + m, [written](benchmark::State& s) {
        const std::string bytes = ReadFile(written());
        WriteOut(s, Pieces(bytes), bytes.size(), nullptr);
    });
#if defined(XQ_BASE_WRITE_PIECES)
    for (const char* mode : {"lines", "pieces"}) {
        Reg(std::string("Base/WritePieces/") + mode + e + m, [written, mode](benchmark::State& s) {
            BaseProgram(s, {XQ_BASE_WRITE_PIECES, mode, written(), Dir() + "base_out.txt"}, FileSize(written()));
        });
    }
#endif
    if (std::string(kind.tag) == "GBK") {
        // The pieces of the UTF-8 text, each converted into the file's encoding.
        Reg("Base/FwriteTokenIconv" + e + m, [mb](benchmark::State& s) {
            // The cut must be made in UTF-8, where bytes of a multi-byte character are never
            // ASCII, so each piece holds whole characters and converts by itself. In GBK a
            // character's second byte can equal "{" or "}". The size counted is the GBK file's, to
            // match Write/GBK.
            const std::string bytes = ReadFile(WrittenPath("UTF-8", mb, xqgen::ScriptMix::kHeavy));
            WriteOut(s, Pieces(bytes), FileSize(WrittenPath("GBK", mb, xqgen::ScriptMix::kHeavy)), "GBK");
        });
    }
}

}  // namespace

void RegisterScriptBenchmarks(const std::vector<size_t>& sizes) {
    for (size_t mb : sizes) {
        for (const ScriptKind& kind : kKinds) RegisterRead(kind, mb);
        // Sizes above 10 get the read side only; 10 itself still gets both.
        if (mb > 10) continue;  // the write side keeps its records in memory
        Reg("CheckCode/" + std::to_string(mb) + "MB", [mb](benchmark::State& s) { CheckCode(s, mb); });
        for (const ScriptKind& kind : kKinds) RegisterWrite(kind, mb);
    }
    // Registered once, outside the loop over sizes, since ReadThreads fixes its own size of 4
    // megabytes. Each Threads call adds a separate run.
    benchmark::RegisterBenchmark("ReadThreads/4MB", ReadThreads)
        ->Threads(1)
        ->Threads(2)
        ->Threads(4)
        ->Threads(8)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5);
}

}  // namespace xqbench
