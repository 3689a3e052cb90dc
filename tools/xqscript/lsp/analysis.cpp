#include "lsp/analysis.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "input_file.h"
#include "lsp/diagnostics.h"
#include "script_check.h"
#include "temp_file.h"

namespace xqscript::lsp {

namespace {

using nlohmann::json;

bool WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

// The encoding the reader would read this text in: what its header declares, else the
// configured default (the library's probe decides).
std::string ReaderEncoding(const std::string& path) {
    NSXQ_script::TScriptFileImpl file;
    const size_t slash = path.rfind('/');
    if (!file.OpenForRead(8, path.substr(0, slash).c_str(), path.substr(slash + 1).c_str()))
        return NSXQ_script::kScriptEncodingUTF8;
    return file.GetHeaderFacts().encoding;
}

// The client's text (UTF-8) in the bytes of `encoding`. A character below U+0100 that the
// encoding lacks stands for the byte of that value (an editor that took a file's bytes as
// Latin-1 gives back the file's own bytes); any other character it lacks becomes the byte 0xFF,
// which no GBK character starts with, so the reader reports bytes not valid in GBK there.
std::string EncodeForReader(const std::string& utf8, const std::string& encoding) {
    if (encoding == NSXQ_script::kScriptEncodingUTF8) return utf8;
    std::string out;
    if (OrbGlobalUtils::OrbCodeSetConvert("UTF-8", encoding.c_str(), utf8, out) == 0) return out;
    out.clear();
    for (size_t i = 0; i < utf8.size();) {
        size_t n = 1;
        while (i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) ++n;
        const std::string ch = utf8.substr(i, n);
        std::string converted;
        if (OrbGlobalUtils::OrbCodeSetConvert("UTF-8", encoding.c_str(), ch, converted) == 0) {
            out += converted;
        } else if (n == 2 && static_cast<unsigned char>(ch[0]) <= 0xC3) {
            out += static_cast<char>(((ch[0] & 0x03) << 6) | (ch[1] & 0x3F));
        } else {
            out += '\xFF';
        }
        i += n;
    }
    return out;
}

}  // namespace

std::string FileNameOfUri(const std::string& uri) {
    std::string name = uri.substr(uri.find_last_of('/') == std::string::npos ? 0 : uri.find_last_of('/') + 1);
    for (char& c : name)
        if (!(isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) c = '_';
    if (name.empty() || name[0] == '.') name = "document" + name;
    return name.substr(0, 200);
}

Analyzer::Analyzer(MessageWriter& out, PositionEncoding enc) : m_out(out), m_enc(enc) {
    m_worker = std::thread([this] { Run(); });
}

Analyzer::~Analyzer() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bStop = true;
        m_generation.clear();  // a reading under way stops
    }
    m_wake.notify_all();
    m_worker.join();
}

void Analyzer::Submit(const std::string& uri, int version, std::string text) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Job& job = m_pending[uri];
        job.uri = uri;
        job.version = version;
        job.text = std::move(text);
        job.generation = ++m_next;
        m_generation[uri] = job.generation;
    }
    m_wake.notify_all();
}

void Analyzer::Close(const std::string& uri) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pending.erase(uri);
        m_generation.erase(uri);
        m_latest.erase(uri);
    }
    m_out.Notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", json::array()}});
}

std::shared_ptr<const Analysis> Analyzer::Latest(const std::string& uri) const {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_latest.find(uri);
    return it == m_latest.end() ? nullptr : it->second;
}

bool Analyzer::IsCurrent(const std::string& uri, const Analysis& analysis) const {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_generation.find(uri);
    return it != m_generation.end() && it->second == analysis.generation;
}

void Analyzer::PublishOnly(const std::string& uri, int version, const std::string& message) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pending.erase(uri);
        m_generation[uri] = ++m_next;  // a reading under way stops
        m_latest.erase(uri);
    }
    json d = {{"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}},
              {"severity", 2},
              {"source", "xqscript"},
              {"message", message}};
    m_out.Notify("textDocument/publishDiagnostics",
                 {{"uri", uri}, {"version", version}, {"diagnostics", json::array({d})}});
}

bool Analyzer::Stale(const Job& job) const {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_generation.find(job.uri);
    return m_bStop || it == m_generation.end() || it->second != job.generation;
}

void Analyzer::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_wake.wait(guard, [this] { return m_bStop || !m_pending.empty(); });
            if (m_bStop) return;
            job = std::move(m_pending.begin()->second);
            m_pending.erase(m_pending.begin());
        }
        // A reading that fails (memory, the scratch file) leaves the last diagnostics; the
        // worker goes on with the next text.
        try {
            Read(job);
        } catch (const std::exception& e) {
            std::cerr << "xqscript lsp: reading " << job.uri << " failed: " << e.what() << "\n";
        }
    }
}

namespace {

// Gathers what one reading finds, and stops it when the document has changed since.
class Collector : public CheckObserver {
public:
    Collector(const DocumentText& doc, PositionEncoding enc, Analysis& analysis, std::function<bool()> stale)
        : m_diags(doc, enc, analysis.version), m_analysis(analysis), m_stale(std::move(stale)) {}
    void OnFindings(std::vector<Finding> findings) override {
        for (const auto& f : findings) m_diags.Add(f);
    }
    void OnCommand(const CommandSpan& span) override {
        auto it = m_nameIndex.find(span.name);
        if (it == m_nameIndex.end()) {
            it = m_nameIndex.emplace(span.name, static_cast<uint32_t>(m_analysis.names.size())).first;
            m_analysis.names.push_back(span.name);
        }
        m_analysis.commands.push_back({static_cast<uint32_t>(span.first.line), static_cast<uint32_t>(span.first.column),
                                       static_cast<uint32_t>(span.end.line), static_cast<uint32_t>(span.end.column),
                                       it->second, span.built});
    }
    // Asked between commands; the clock is not read for it.
    bool Stop() override { return (++m_asked % 64 == 0) && m_stale(); }
    DiagnosticList& Diagnostics() { return m_diags; }

private:
    DiagnosticList m_diags;
    Analysis& m_analysis;
    std::function<bool()> m_stale;
    std::unordered_map<std::string, uint32_t> m_nameIndex;
    unsigned m_asked = 0;
};

}  // namespace

void Analyzer::Read(const Job& job) {
    // The document's own name, which the reader takes the NE ID from; removed with the object,
    // and by a signal that ends the server.
    TempFile file;
    std::string error;
    if (!file.Create(FileNameOfUri(job.uri), "a document the language server reads", error)) {
        std::cerr << "xqscript lsp: " << error << "\n";
        return;
    }
    const std::string& path = file.Path();
    // Only the start of the text decides the encoding.
    if (!WriteBytes(path, job.text.substr(0, 4096))) return;
    const std::string encoding = ReaderEncoding(path);
    if (!WriteBytes(path, EncodeForReader(job.text, encoding)) || Stale(job)) return;
    auto analysis = std::make_shared<Analysis>();
    analysis->version = job.version;
    analysis->generation = job.generation;
    const DocumentText doc(job.text);
    Collector collector(doc, m_enc, *analysis, [&] { return Stale(job); });
    CheckSummary summary;
    InputFile input;
    const bool read = input.Open(path, "check") && CheckScript(input, collector, summary);
    if (!read || summary.stopped || Stale(job)) return;
    analysis->header = summary.header;
    analysis->fixable = collector.Diagnostics().TakeFixable();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_generation.count(job.uri) == 0 || m_generation[job.uri] != job.generation) return;
        m_latest[job.uri] = analysis;
    }
    m_out.Notify("textDocument/publishDiagnostics",
                 {{"uri", job.uri}, {"version", job.version}, {"diagnostics", collector.Diagnostics().Take()}});
}

}  // namespace xqscript::lsp
