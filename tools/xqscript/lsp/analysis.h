// The reading of open documents, on a worker thread: each change submits the document's text;
// the worker reads the latest text of each document as `check` does and publishes the
// findings as diagnostics. A reading stops as soon as a newer text of its document arrives.
#pragma once

#include <scriptutil/scriptutil.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lsp/diagnostics.h"
#include "lsp/document_text.h"
#include "lsp/framing.h"

namespace xqscript::lsp {

// Where one command stands (reader's places: 1-based lines, columns in characters).
struct CommandPlace {
    uint32_t firstLine, firstColumn, endLine, endColumn;
    uint32_t name;  // index into Analysis::names
    bool built;
};

// What one reading of a document found, for hover, symbols, folding and code actions.
struct Analysis {
    int version = 0;
    uint64_t generation = 0;  // of the text read (Analyzer::Submit)
    NSXQ_script::TScriptHeaderFacts header;
    std::vector<CommandPlace> commands;
    std::vector<std::string> names;  // each command name once
    std::vector<FixableDiagnostic> fixable;
    const std::string& NameOf(const CommandPlace& c) const { return names[c.name]; }
};

// Diagnostics kept per document, at most; the last one says how many more there were.
constexpr size_t kMaxDiagnostics = 1000;

class Analyzer {
public:
    Analyzer(MessageWriter& out, PositionEncoding enc);
    ~Analyzer();
    Analyzer(const Analyzer&) = delete;
    Analyzer& operator=(const Analyzer&) = delete;

    // Reads `text` of `uri` soon, instead of any text of it not yet read.
    void Submit(const std::string& uri, int version, std::string text);
    // Forgets the document (its diagnostics are cleared).
    void Close(const std::string& uri);
    // The last complete reading of `uri`, or null.
    std::shared_ptr<const Analysis> Latest(const std::string& uri) const;
    // True when `analysis` read the text of `uri` submitted last (no change came since).
    bool IsCurrent(const std::string& uri, const Analysis& analysis) const;
    // Publishes one diagnostic for `uri` without reading it (a document the server refuses).
    void PublishOnly(const std::string& uri, int version, const std::string& message);

private:
    struct Job {
        std::string uri;
        int version = 0;
        std::string text;
        uint64_t generation = 0;
    };
    void Run();
    void Read(const Job& job);
    bool Stale(const Job& job) const;

    MessageWriter& m_out;
    const PositionEncoding m_enc;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::map<std::string, Job> m_pending;
    std::map<std::string, uint64_t> m_generation;  // the latest submitted per document
    std::map<std::string, std::shared_ptr<const Analysis>> m_latest;
    std::atomic<uint64_t> m_next{0};
    bool m_bStop = false;
    std::thread m_worker;
};

// The document's base name from its URI, made safe as a file name (the reader takes the NE ID
// from a script's name).
std::string FileNameOfUri(const std::string& uri);

}  // namespace xqscript::lsp
