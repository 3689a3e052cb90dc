/*
 * Runs the language server: Serve takes framed messages from one descriptor, and Server answers
 * them on another until the client says exit or the input ends. Handle parses a message and looks
 * its method up in one of two tables, for requests and for notifications. Open, change and close
 * notifications keep the text of each document in m_docs and pass it to the analyzer, while the
 * feature requests go through WithDocument, which pairs that text with the latest reading.
 * Initialize has to come first, because it settles the position encoding and creates the analyzer
 * the other handlers use.
 */
#include "lsp/server.h"

#include <unistd.h>

#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lsp/analysis.h"
#include "lsp/code_actions.h"
#include "lsp/document_text.h"
#include "lsp/features.h"
#include "lsp/diagnostics.h"
#include "lsp/framing.h"
#include "temp_file.h"

namespace xqscript::lsp {

namespace {

using nlohmann::json;

// The protocol's error codes.
enum : int {
    kParseError = -32700,
    kInvalidRequest = -32600,
    kMethodNotFound = -32601,
    kInvalidParams = -32602,
    kServerNotInitialized = -32002,
};

// Written to standard error, which keeps it out of a protocol stream on standard output.
void Log(const std::string& line) { std::cerr << "xqscript lsp: " << line << "\n"; }

// Holds the state of one client session. The handlers share one signature so that the tables can
// store them; those for notifications return null, which Handle drops.
class Server {
public:
    explicit Server(int out) : m_out(out) {}
    ~Server() { m_analyzer.reset(); }  // the worker ends before the documents go
    // False once the client said exit.
    bool Handle(const std::string& body);
    // The protocol asks for 0 when shutdown came before the end and 1 otherwise.
    int ExitCode() const { return m_bShutdown ? 0 : 1; }

private:
    using Handler = json (Server::*)(const json& params);
    void Reply(const json& id, const json& result) { m_out.Send({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}}); }
    void Fail(const json& id, int code, const std::string& message) {
        m_out.Send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
    }

    json Initialize(const json& params);
    // Only sets the flag; Handle then refuses further requests and ignores notifications, and the
    // loop runs on until exit or the end of the input.
    json Shutdown(const json&) {
        m_bShutdown = true;
        return nullptr;
    }
    json DidOpen(const json& params);
    json DidChange(const json& params);
    json DidClose(const json& params);
    json OnHover(const json& params) {
        return WithDocument(params, [&](const FeatureContext& c) { return Hover(c, PositionIn(params)); });
    }
    json OnCompletion(const json& params) {
        return WithDocument(params, [&](const FeatureContext& c) { return Completion(c, PositionIn(params)); });
    }
    json OnSymbols(const json& params) { return WithDocument(params, DocumentSymbols); }
    json OnFolding(const json& params) { return WithDocument(params, FoldingRanges); }
    json OnCodeAction(const json& params) {
        // Parsed before the capability test, so that malformed parameters raise an error for such
        // a client as well.
        const CodeActionRequest req = ParseCodeActionParams(params, m_bVersionedEdits);
        if (!m_bCodeActionLiterals) return json::array();
        return WithDocument(
            params, [&](const FeatureContext& c) { return CodeActions(c, req); }, json::array());
    }

    // The feature's answer on the document; `closed` for a document that is not open.
    json WithDocument(const json& params, const std::function<json(const FeatureContext&)>& feature,
                      const json& closed = nullptr);
    // A missing "position" throws, and Handle turns that into an invalid-parameters error.
    static Position PositionIn(const json& params) { return PositionFromJson(params.at("position")); }
    void Keep(const std::string& uri, int version);

    MessageWriter m_out;
    PositionEncoding m_enc = PositionEncoding::kUtf16;
    std::map<std::string, DocumentText> m_docs;
    // Null until Initialize. The handlers use it without a test, relying on Handle to let nothing
    // but "initialize" through before that.
    std::unique_ptr<Analyzer> m_analyzer;
    TempFile m_scratch;  // where hover and completion cut a command again
    bool m_bInitialized = false;
    bool m_bCodeActionLiterals = false;  // the client takes code actions, not only commands
    bool m_bVersionedEdits = false;      // the client takes workspace edits as documentChanges
    bool m_bShutdown = false;

    static const std::map<std::string, Handler>& Requests();
    static const std::map<std::string, Handler>& Notifications();
};

// Requests and notifications have separate tables, so a method sent in the wrong form is not run:
// a hover without an id is ignored, and a didOpen with an id is answered as an unknown method.
const std::map<std::string, Server::Handler>& Server::Requests() {
    static const std::map<std::string, Handler> s_table = {
        {"initialize", &Server::Initialize},
        {"shutdown", &Server::Shutdown},
        {"textDocument/hover", &Server::OnHover},
        {"textDocument/completion", &Server::OnCompletion},
        {"textDocument/documentSymbol", &Server::OnSymbols},
        {"textDocument/foldingRange", &Server::OnFolding},
        {"textDocument/codeAction", &Server::OnCodeAction},
    };
    return s_table;
}

const std::map<std::string, Server::Handler>& Server::Notifications() {
    static const std::map<std::string, Handler> s_table = {
        {"textDocument/didOpen", &Server::DidOpen},
        {"textDocument/didChange", &Server::DidChange},
        {"textDocument/didClose", &Server::DidClose},
    };
    return s_table;
}

// True when the client's capabilities hold `true` at `path`.
bool ClientCan(const json& params, std::initializer_list<const char*> path) {
    const json* at = params.contains("capabilities") ? &params["capabilities"] : nullptr;
    // Once a step fails, `at` stays null through the remaining keys, so a path may break off at
    // any depth.
    for (const char* key : path) at = at && at->is_object() && at->contains(key) ? &(*at)[key] : nullptr;
    // An object counts as a yes, since some capabilities, such as codeActionLiteralSupport, are
    // announced by an object rather than by a boolean.
    return at && (at->is_object() || (at->is_boolean() && at->get<bool>()));
}

json Server::Initialize(const json& params) {
    // UTF-8 positions when the client offers them; UTF-16, the protocol's default, otherwise.
    const json* offered = nullptr;
    if (params.contains("capabilities") && params["capabilities"].contains("general") &&
        params["capabilities"]["general"].contains("positionEncodings"))
        offered = &params["capabilities"]["general"]["positionEncodings"];
    if (offered && offered->is_array())
        for (const auto& e : *offered)
            if (e == "utf-8") m_enc = PositionEncoding::kUtf8;
    m_bCodeActionLiterals = ClientCan(params, {"textDocument", "codeAction", "codeActionLiteralSupport"});
    m_bVersionedEdits = ClientCan(params, {"workspace", "workspaceEdit", "documentChanges"});
    // Created after the encoding is settled, because the analyzer is given m_enc here.
    m_analyzer = std::make_unique<Analyzer>(m_out, m_enc);
    std::string error;
    // A failure is logged and not fatal: the documents are still read and checked without the
    // scratch file.
    if (!m_scratch.Exists() && !m_scratch.Create("cut.txt", "a command the language server cuts", error))
        Log(error + ": no hover nor completion");
    m_bInitialized = true;
    // The chosen encoding is sent back because the client must count characters the same way as
    // m_enc does.
    json capabilities = {{"positionEncoding", m_enc == PositionEncoding::kUtf8 ? "utf-8" : "utf-16"},
                         {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
                         {"hoverProvider", true},
                         {"completionProvider", {{"triggerCharacters", {":", "{", ",", "=", "&"}}}},
                         {"documentSymbolProvider", true},
                         {"foldingRangeProvider", true}};
    // The fixes are code actions with edits: a client that takes only commands gets none.
    if (m_bCodeActionLiterals) capabilities["codeActionProvider"] = {{"codeActionKinds", {"quickfix"}}};
    return {{"capabilities", capabilities}, {"serverInfo", {{"name", "xqscript"}, {"version", XQSCRIPT_VERSION}}}};
}

// The last step of opening and changing a document: hands the new text to the analyzer, or gives
// the document up when it has grown past the limit.
void Server::Keep(const std::string& uri, int version) {
    DocumentText& doc = m_docs[uri];
    if (doc.Text().size() > kMaxDocumentBytes) {
        // With the entry gone, later requests on this document get the `closed` answer. `doc`
        // refers into the erased entry and must not be used after this line.
        m_docs.erase(uri);
        m_analyzer->PublishOnly(uri, version,
                                "document larger than " + std::to_string(kMaxDocumentBytes >> 20) +
                                    " MB: not checked (run xqscript check on the file)");
        return;
    }
    m_analyzer->Submit(uri, version, doc.Text());
}

// Every part of a notification is read before the document changes: one that is not the
// protocol's shape leaves the text as it was, and its last reading current.
json Server::DidOpen(const json& params) {
    const json& td = params.at("textDocument");
    const std::string uri = td.at("uri").get<std::string>();
    // A missing version counts as 0.
    const int version = td.value("version", 0);
    m_docs[uri].Assign(td.at("text").get<std::string>());
    Keep(uri, version);
    return nullptr;
}

// Works in two passes: the first reads the changes into `read` and may throw, the second applies
// them. A malformed change anywhere in the list therefore leaves the document untouched.
json Server::DidChange(const json& params) {
    const json& td = params.at("textDocument");
    const std::string uri = td.at("uri").get<std::string>();
    const int version = td.value("version", 0);
    const json& changes = params.at("contentChanges");
    // `text` points into `params`, which outlives the call, so large texts are not copied while
    // reading.
    struct Change {
        const std::string* text;
        bool ranged;
        Position from, to;
    };
    std::vector<Change> read;
    for (const auto& change : changes) {
        Change c{&change.at("text").get_ref<const std::string&>(), change.contains("range"), {}, {}};
        if (c.ranged) {
            c.from = PositionFromJson(change["range"].at("start"));
            c.to = PositionFromJson(change["range"].at("end"));
        }
        read.push_back(c);
    }
    auto it = m_docs.find(uri);
    if (it == m_docs.end()) {
        // A document refused for its size, or never opened: only a full text brings it back.
        if (read.empty() || read.back().ranged) return nullptr;
        it = m_docs.emplace(uri, DocumentText()).first;
    }
    DocumentText& doc = it->second;
    // The order matters: the protocol gives each range in terms of the text left by the change
    // before it. A change without a range replaces the whole text.
    for (const Change& change : read) {
        if (!change.ranged) {
            doc.Assign(*change.text);
            continue;
        }
        // Checked before the edit, so that a long list of insertions cannot grow the text without
        // bound. The removed bytes are not subtracted, so 1 MiB of slack is allowed over the
        // limit; Keep applies the exact one.
        if (doc.Text().size() + change.text->size() > kMaxDocumentBytes + (size_t(1) << 20)) {
            // One byte over the limit is enough for Keep to drop the document and publish its
            // message, and the remaining changes no longer matter.
            doc.Assign(std::string(kMaxDocumentBytes + 1, ' '));  // refused below
            break;
        }
        doc.Replace(change.from, change.to, *change.text, m_enc);
    }
    Keep(uri, version);
    return nullptr;
}

json Server::DidClose(const json& params) {
    const std::string uri = params.at("textDocument").at("uri").get<std::string>();
    // Both sides have to forget the document: the map for later requests, the analyzer for its
    // readings.
    m_docs.erase(uri);
    m_analyzer->Close(uri);
    return nullptr;
}

json Server::WithDocument(const json& params, const std::function<json(const FeatureContext&)>& feature,
                          const json& closed) {
    const std::string uri = params.at("textDocument").at("uri").get<std::string>();
    auto it = m_docs.find(uri);
    if (it == m_docs.end()) return closed;
    // The context carries a bare pointer, so this shared pointer keeps the reading alive until the
    // feature has answered, even if a newer one replaces it meanwhile.
    const std::shared_ptr<const Analysis> analysis = m_analyzer->Latest(uri);
    // Before the first reading there is none to ask about, so `current` is false then.
    const bool current = analysis && m_analyzer->IsCurrent(uri, *analysis);
    return feature(FeatureContext{it->second, analysis.get(), m_enc, m_scratch.Path(), current});
}

// Returns false for "exit" alone. Bad JSON, unknown methods and failing handlers are answered or
// logged and still return true, so one bad message does not end the session.
bool Server::Handle(const std::string& body) {
    json msg;
    try {
        msg = json::parse(body);
    } catch (const json::exception& e) {
        // JSON-RPC asks for a null id when the id could not be read.
        Fail(nullptr, kParseError, std::string("not JSON: ") + e.what());
        return true;
    }
    if (!msg.is_object()) {
        Fail(nullptr, kInvalidRequest, "a message is a JSON object");
        return true;
    }
    const json id = msg.contains("id") ? msg["id"] : json();
    // An id that is neither an integer nor a string, null for instance, does not make a request;
    // with a method, such a message is handled as a notification and gets no reply.
    const bool request = msg.contains("id") && (id.is_number_integer() || id.is_string());
    if (!msg.contains("method") || !msg["method"].is_string()) {
        if (!msg.contains("result") && !msg.contains("error"))
            Fail(id.is_null() ? json() : id, kInvalidRequest, "no method");
        return true;  // a response to a request of ours: there are none
    }
    const std::string method = msg["method"].get<std::string>();
    // Tested ahead of the state checks, so a client can leave before initialize and after
    // shutdown.
    if (method == "exit") return false;
    // Missing parameters become an empty object, so a handler that needs a field fails with an
    // exception it would also raise for a missing one.
    const json params = msg.contains("params") ? msg["params"] : json::object();
    if (request) {
        // Checked before the method lookup: even an unknown method gets "initialize first" until
        // then.
        if (!m_bInitialized && method != "initialize") {
            Fail(id, kServerNotInitialized, "initialize first");
            return true;
        }
        if (m_bShutdown) {
            Fail(id, kInvalidRequest, "the server is shut down");
            return true;
        }
        auto it = Requests().find(method);
        if (it == Requests().end()) {
            Fail(id, kMethodNotFound, "unknown method " + method);
            return true;
        }
        try {
            // The handler runs before Reply sends anything, so if it throws, the client receives
            // just the error.
            Reply(id, (this->*(it->second))(params));
        } catch (const std::exception& e) { Fail(id, kInvalidParams, std::string("bad parameters: ") + e.what()); }
        return true;
    }
    // Notifications: unknown ones (and "$/" ones) are ignored, as the protocol says.
    auto it = Notifications().find(method);
    // Too early or after shutdown, a notification is dropped silently, as it has no id to answer
    // to. Bad parameters, below, reach only the log for the same reason.
    if (it == Notifications().end() || !m_bInitialized || m_bShutdown) return true;
    try {
        (this->*(it->second))(params);
    } catch (const std::exception& e) { Log(method + ": bad parameters: " + e.what()); }
    return true;
}

}  // namespace

// Reads and handles one message at a time, so the handlers need no locks among themselves. Framing
// errors are logged and reading goes on.
int Serve(int in, int out) {
    Server server(out);
    MessageReader reader(in);
    std::string body;
    for (;;) {
        switch (reader.Next(body)) {
        // Input that ends without "exit" gives the same code as "exit" would: 0 after a shutdown,
        // 1 without.
        case MessageReader::kEnd: return server.ExitCode();
        case MessageReader::kBadHeader: Log("a message header without a valid Content-Length, skipped"); continue;
        case MessageReader::kTooLarge: Log("a message over the size limit, skipped"); continue;
        // Leaves the switch only, and the body goes on to Handle; the two cases above continue the
        // loop instead.
        case MessageReader::kMessage: break;
        }
        if (!server.Handle(body)) return server.ExitCode();
    }
}

}  // namespace xqscript::lsp
