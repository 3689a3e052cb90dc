// A client of xqscript lsp built on the protocol's reference client library: starts the
// server, speaks to it through the library's connection, and offers small waits.
'use strict';
const cp = require('child_process');
const rpc = require('vscode-languageserver-protocol/node');

// Every server started, ended when the tests end whatever became of them. SIGTERM, never
// SIGKILL: the server removes its scratch directory below $TMPDIR on the way out.
const children = [];
const running = (c) => c.exitCode === null && c.signalCode === null;
process.on('exit', () => { for (const c of children) if (running(c)) c.kill('SIGTERM'); });

// `args`: the tool's global options, before "lsp".
function spawnServer(tool, stdio, args = []) {
  const child = cp.spawn(tool, [...args, 'lsp'], { stdio });
  children.push(child);
  return child;
}

// Ends the servers a failed test left running, and waits until they are gone, so that the
// test process can end and leaves nothing behind.
function killAll() {
  return Promise.all(children.filter(running).map((c) => new Promise((resolve) => {
    c.once('exit', resolve);
    c.kill('SIGTERM');
  })));
}

// `options.capabilities`: more of the client's capabilities; `options.args`: global options.
function start(tool, positionEncodings, options = {}) {
  const child = spawnServer(tool, ['pipe', 'pipe', 'pipe'], options.args);
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const connection = rpc.createProtocolConnection(new rpc.StreamMessageReader(child.stdout),
                                                  new rpc.StreamMessageWriter(child.stdin));
  const diagnostics = new Map();  // uri -> [{version, diagnostics}]
  const waiters = [];
  connection.onNotification(rpc.PublishDiagnosticsNotification.type, (params) => {
    if (!diagnostics.has(params.uri)) diagnostics.set(params.uri, []);
    diagnostics.get(params.uri).push(params);
    for (const w of waiters.splice(0)) w();
  });
  connection.listen();
  const client = {
    child, connection, diagnostics, stderr: () => stderr,
    async initialize() {
      const capabilities = { ...(positionEncodings ? { general: { positionEncodings } } : {}),
                             ...(options.capabilities || {}) };
      const result = await connection.sendRequest(rpc.InitializeRequest.type,
                                                   { processId: process.pid, rootUri: null, capabilities });
      connection.sendNotification(rpc.InitializedNotification.type, {});
      return result;
    },
    open(uri, text, version = 1) {
      connection.sendNotification(rpc.DidOpenTextDocumentNotification.type,
                                  { textDocument: { uri, languageId: 'xqscript', version, text } });
    },
    change(uri, version, contentChanges) {
      connection.sendNotification(rpc.DidChangeTextDocumentNotification.type,
                                  { textDocument: { uri, version }, contentChanges });
    },
    // The diagnostics published for `uri` at `version` (or any, when not given).
    async diagnosticsOf(uri, version, timeoutMs = 20000) {
      const deadline = Date.now() + timeoutMs;
      for (;;) {
        const all = diagnostics.get(uri) || [];
        const hit = all.find((p) => version === undefined || p.version === version);
        if (hit) return hit.diagnostics;
        if (Date.now() > deadline) throw new Error(`no diagnostics for ${uri} version ${version}`);
        await new Promise((resolve) => { waiters.push(resolve); setTimeout(resolve, 100); });
      }
    },
    hover(uri, line, character) {
      return connection.sendRequest(rpc.HoverRequest.type, { textDocument: { uri }, position: { line, character } });
    },
    completion(uri, line, character) {
      return connection.sendRequest(rpc.CompletionRequest.type, { textDocument: { uri }, position: { line, character } });
    },
    symbols(uri) { return connection.sendRequest(rpc.DocumentSymbolRequest.type, { textDocument: { uri } }); },
    folding(uri) { return connection.sendRequest(rpc.FoldingRangeRequest.type, { textDocument: { uri } }); },
    codeActions(uri, range, diagnostics = [], only) {
      const context = only ? { diagnostics, only } : { diagnostics };
      return connection.sendRequest(rpc.CodeActionRequest.type, { textDocument: { uri }, range, context });
    },
    async stop() {
      await connection.sendRequest(rpc.ShutdownRequest.type);
      connection.sendNotification(rpc.ExitNotification.type);
      return new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
    },
  };
  return client;
}

module.exports = { start, spawnServer, killAll, rpc };
