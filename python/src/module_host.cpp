#include "module_host.h"

#include <scriptutil/scriptutil.h>

#include <atomic>
#include <cctype>
#include <map>
#include <mutex>

namespace xqpy {

namespace {

thread_local TraceCapture* t_capture = nullptr;

}  // namespace

// Where the text of a trace line starts: after the source place it may begin with
// ("fileimpl.cpp:100: "), which says nothing to a caller.
size_t TextStart(const std::string& line) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon + 1 >= line.size() ||
        !std::isdigit(static_cast<unsigned char>(line[colon + 1])))
        return 0;
    const size_t after = line.find_first_not_of("0123456789", colon + 1);
    return after != std::string::npos && line.compare(after, 2, ": ") == 0 ? after + 2 : 0;
}

void NoteTraceLine(const std::string& line) {
    if (!t_capture) return;
    size_t end = line.size();
    while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r')) --end;
    const size_t from = TextStart(line);
    t_capture->m_last.assign(line, from, end > from ? end - from : 0);
}

TraceCapture::TraceCapture() { t_capture = this; }

TraceCapture::~TraceCapture() { t_capture = nullptr; }

namespace {

class ModuleHost : public NSXQ_util::XQHostWrapper {
public:
    ModuleHost() : XQHostWrapper(NSXQ_util::DefaultHost()) {}

    void Trace(const std::string& line) override {
        NoteTraceLine(line);
        if (m_bTrace.load()) Target()->Trace(line);
    }
    void Debug(int level, const std::string& text) override {
        if (m_bTrace.load()) Target()->Debug(level, text);
    }
    // The parser's lines say less than a reader's `errors`, which give the place and reason:
    // they go with the trace, never to the standard output a script may be printing on.
    void Message(const std::string& text) override { Trace(text); }
    std::string RootPath() override {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_root.empty() ? Target()->RootPath() : m_root;
    }
    void SetRoot(std::string root) {
        if (!root.empty() && root.back() != '/') root += '/';
        std::lock_guard<std::mutex> guard(m_lock);
        m_root = std::move(root);
    }
    void SetTrace(bool on) { m_bTrace.store(on); }

private:
    std::mutex m_lock;
    std::string m_root;  // empty: the default host's
    std::atomic<bool> m_bTrace{false};
};

ModuleHost& Host() {
    static ModuleHost* s_host = new ModuleHost();  // lives as long as the library may call it
    return *s_host;
}

}  // namespace

void InstallHost() {
    // set_trace decides, not the environment: the default host writes every line passed on.
    NSXQ_util::SetDefaultHostOutput(true, NSXQ_util::XQMessageRoute::kNowhere);
    NSXQ_util::SetHost(&Host());
    NSXQ_script::RegisterUnseenCommandNames();
}

std::string Root() { return NSXQ_util::GetORBRootPath(); }

void SetRoot(const std::string& root) { Host().SetRoot(root); }

void SetTrace(bool on) { Host().SetTrace(on); }

std::vector<std::string> EnsureCatalogue() {
    static std::mutex s_lock;
    static std::map<std::string, std::vector<std::string>> s_loaded;
    const std::string root = Root();
    std::lock_guard<std::mutex> guard(s_lock);
    auto it = s_loaded.find(root);
    if (it != s_loaded.end()) return it->second;
    std::vector<std::string> names;
    NSXQ_script::RegisterCommandCatalogue(root + NSXQ_script::kCommandCatalogueFile, &names, nullptr);
    return s_loaded[root] = names;
}

bool EnsureEnumTable() {
    // Held for the life of the process: conversions read the table at any time.
    static NSXQ_script::XQScriptEnumMgr::Loader* s_tables = new NSXQ_script::XQScriptEnumMgr::Loader();
    return s_tables->Result() == 0;
}

}  // namespace xqpy
