// xqscript lsp on bad input: malformed messages, unknown methods, huge and binary documents,
// a 50 MB script edited while it is read, a client that goes away. The server answers as the
// protocol says and never ends but by exit or the end of its input.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const rpc = require('vscode-languageserver-protocol/node');
const { start, spawnServer, killAll } = require('./client');

const tool = process.env.XQSCRIPT;
test.after(killAll);
const head = '// encoding="UTF-8"\n';

// The server on raw pipes: frames written as they are, answers collected by id.
function raw() {
  const child = spawnServer(tool, ['pipe', 'pipe', 'ignore']);
  let buffer = Buffer.alloc(0);
  const messages = [];
  child.stdout.on('data', (d) => {
    buffer = Buffer.concat([buffer, d]);
    for (;;) {
      const end = buffer.indexOf('\r\n\r\n');
      if (end < 0) return;
      const length = Number(/Content-Length: (\d+)/.exec(buffer.slice(0, end).toString())[1]);
      if (buffer.length < end + 4 + length) return;
      messages.push(JSON.parse(buffer.slice(end + 4, end + 4 + length).toString()));
      buffer = buffer.slice(end + 4 + length);
    }
  });
  const frame = (o) => {
    const body = Buffer.from(typeof o === 'string' ? o : JSON.stringify(o));
    return Buffer.concat([Buffer.from(`Content-Length: ${body.length}\r\n\r\n`), body]);
  };
  return {
    child, messages,
    send(o) { child.stdin.write(frame(o)); },
    write(bytes) { child.stdin.write(bytes); },
    async reply(id) {
      for (let i = 0; i < 200; ++i) {
        const m = messages.find((x) => x.id === id);
        if (m) return m;
        await new Promise((r) => setTimeout(r, 25));
      }
      throw new Error(`no reply to ${id}`);
    },
    exited() { return new Promise((r) => child.on('exit', (code, signal) => r({ code, signal }))); },
  };
}

test('malformed messages and unknown methods get the protocol\'s errors', { timeout: 120000 }, async () => {
  const s = raw();
  s.send({ jsonrpc: '2.0', id: 1, method: 'textDocument/hover', params: {} });
  assert.strictEqual((await s.reply(1)).error.code, -32002);  // not initialized
  s.send({ jsonrpc: '2.0', id: 2, method: 'initialize', params: { capabilities: {} } });
  await s.reply(2);
  s.send('{"jsonrpc": "2.0", "id": 3, "method": ');  // cut short
  s.write('Content-Type: application/vscode-jsonrpc\r\n\r\n');  // no length at all
  s.write('Content-Length: banana\r\n\r\n');
  s.send('[1, 2]');
  s.send({ jsonrpc: '2.0', id: 4, method: 'workspace/noSuchThing' });
  s.send({ jsonrpc: '2.0', method: 'workspace/noSuchNotification' });
  s.send({ jsonrpc: '2.0', method: '$/cancelRequest', params: { id: 99 } });
  s.send({ jsonrpc: '2.0', id: 5, method: 'textDocument/hover', params: { textDocument: 7 } });
  s.send({ jsonrpc: '2.0', method: 'textDocument/didOpen', params: { textDocument: { uri: 5 } } });
  s.send({ jsonrpc: '2.0', id: 6, method: 'shutdown' });
  assert.strictEqual((await s.reply(4)).error.code, -32601);
  assert.strictEqual((await s.reply(5)).error.code, -32602);
  assert.deepStrictEqual((await s.reply(6)).result, null);
  const errors = s.messages.filter((m) => m.id === null).map((m) => m.error.code);
  assert.deepStrictEqual(errors, [-32700, -32600]);
  s.send({ jsonrpc: '2.0', id: 7, method: 'textDocument/hover', params: {} });
  assert.strictEqual((await s.reply(7)).error.code, -32600);  // after shutdown
  s.send({ jsonrpc: '2.0', method: 'exit' });
  assert.deepStrictEqual(await s.exited(), { code: 0, signal: null });
});

test('a client that goes away ends the server without a signal', { timeout: 120000 }, async () => {
  for (const cut of ['Content-Length: 100\r\n\r\n{"jsonrpc"', 'Content-Len', '']) {
    const s = raw();
    s.send({ jsonrpc: '2.0', id: 1, method: 'initialize', params: { capabilities: {} } });
    await s.reply(1);
    s.write(cut);
    s.child.stdin.end();
    assert.deepStrictEqual(await s.exited(), { code: 1, signal: null });  // no shutdown came
  }
});

// The server's scratch directories: the one it cuts commands in, which a hover makes, and the
// one a reading takes while it runs.
const scratch = () => fs.readdirSync(process.env.TMPDIR || '/tmp').filter((n) => n.startsWith('xqscript-'));

test('SIGTERM ends the server and removes its scratch directory', { timeout: 120000 }, async () => {
  const before = scratch();
  const c = start(tool);
  await c.initialize();
  c.open('file:///NEData_1_a.txt', head + ':cfg-board:{slot=1};\n', 1);
  await c.diagnosticsOf('file:///NEData_1_a.txt', 1);
  await c.hover('file:///NEData_1_a.txt', 1, 3);
  assert.ok(scratch().length > before.length, 'the hover made no scratch directory');
  const exited = new Promise((r) => c.child.on('exit', (code, signal) => r({ code, signal })));
  c.child.kill('SIGTERM');
  assert.deepStrictEqual(await exited, { code: null, signal: 'SIGTERM' });
  assert.deepStrictEqual(scratch(), before);
});

test('SIGTERM in the middle of readings leaves no scratch directory', { timeout: 120000 }, async () => {
  const before = scratch();
  const u = 'file:///NEData_1_a.txt';
  for (let round = 0; round < 40; ++round) {
    const c = start(tool);
    await c.initialize();
    c.open(u, head + ':cfg-board:{slot=1};\n', 1);
    await c.diagnosticsOf(u, 1);
    // Each change starts a reading, which makes and removes a scratch directory of its own.
    // Changes still on their way when the server ends find the pipe closed: that is expected.
    for (let v = 2; v < 60; ++v) {
      c.connection.sendNotification(rpc.DidChangeTextDocumentNotification.type,
        { textDocument: { uri: u, version: v }, contentChanges: [{ text: head + `:cfg-board:{slot=${v}};\n` }] })
        .catch(() => {});
    }
    await new Promise((r) => setTimeout(r, round % 10));
    const exited = new Promise((r) => c.child.on('exit', (code, signal) => r({ code, signal })));
    c.child.kill('SIGTERM');
    assert.deepStrictEqual(await exited, { code: null, signal: 'SIGTERM' });
    assert.deepStrictEqual(scratch(), before, `round ${round}`);
  }
});

test('huge and binary documents', { timeout: 120000 }, async () => {
  const c = start(tool);
  await c.initialize();
  c.open('file:///huge.txt', head + ' '.repeat(65 << 20), 1);
  const huge = await c.diagnosticsOf('file:///huge.txt', 1, 60000);
  assert.match(huge[0].message, /^document larger than 64 MB: not checked/);
  assert.strictEqual(await c.hover('file:///huge.txt', 0, 0), null);
  let bytes = '';
  for (let i = 0; i < 20000; ++i) bytes += String.fromCharCode((i * 7919) % 256);
  c.open('file:///binary.txt', bytes + '\u0000:c:{a=1};', 1);
  const binary = await c.diagnosticsOf('file:///binary.txt', 1);
  assert.ok(Array.isArray(binary));
  assert.ok(Array.isArray(await c.symbols('file:///binary.txt')));
  // Characters GBK lacks, in a GBK script, inside a refused token: said as bytes not valid there.
  c.open('file:///NEData_1_gbk.txt', '// encoding="GBK"\n:cfg-board:{slot=1 \u{1F600}x=2};\n', 1);
  const gbk = (await c.diagnosticsOf('file:///NEData_1_gbk.txt', 1)).map((d) => d.message);
  assert.ok(gbk.some((m) => /^bytes not valid in the declared encoding GBK/.test(m)), gbk.join('\n'));
  assert.ok(gbk.some((m) => /^unexpected /.test(m)), gbk.join('\n'));
  assert.deepStrictEqual(await c.stop(), { code: 0, signal: null });
});

test('a 50 MB script is read without blocking, and a newer change cancels the reading', { timeout: 120000 }, async () => {
  const c = start(tool);
  await c.initialize();
  const line = ':cfg-board:{neid=65537, slot=1&&4, bdtype=line, admstate=unlock, name="line board"};\n';
  const text = head + line.repeat(Math.ceil((50 << 20) / line.length));
  const u = 'file:///big/NEData_65537_big.txt';
  c.open(u, text, 1);
  await c.symbols('file:///not/open.txt');  // the text is in: its reading has begun
  c.change(u, 2, [{ range: { start: { line: 1, character: 0 }, end: { line: 1, character: 0 } }, text: ':cfg-board:{x 1};\n' }]);
  const asked = Date.now();
  await c.symbols('file:///not/open.txt');  // answered while the big one is read
  const waited = Date.now() - asked;
  assert.ok(waited < 1000, `a request waited ${waited} ms`);
  assert.ok(!(c.diagnostics.get(u) || []).length, 'the reading was over before the request was answered');
  const diags = await c.diagnosticsOf(u, 2, 120000);
  assert.deepStrictEqual(diags.map((d) => [d.range.start.line, d.severity]), [[1, 1]]);
  assert.ok(!(c.diagnostics.get(u) || []).some((p) => p.version === 1), 'the first reading was not cancelled');
  await c.stop();
});

test('code actions: bad parameters get the protocol\'s error, and the work is bounded', { timeout: 120000 }, async () => {
  const s = raw();
  const caps = { textDocument: { codeAction: { codeActionLiteralSupport: { codeActionKind: { valueSet: ['quickfix'] } } } } };
  s.send({ jsonrpc: '2.0', id: 1, method: 'initialize', params: { capabilities: caps } });
  await s.reply(1);
  const td = { uri: 'file:///NEData_1_a.txt' };
  const range = { start: { line: 0, character: 0 }, end: { line: 0, character: 1 } };
  const bad = [
    {},
    { textDocument: td, range },                                            // no context
    { textDocument: td, range: { start: { line: 0 } }, context: { diagnostics: [] } },
    { textDocument: td, range: { start: { line: -1, character: 0 }, end: range.end }, context: { diagnostics: [] } },
    { textDocument: td, range: { start: { line: 0.5, character: 0 }, end: range.end }, context: { diagnostics: [] } },
    { textDocument: td, range: { start: range.end, end: range.start }, context: { diagnostics: [] } },
    { textDocument: td, range, context: { diagnostics: {} } },
    { textDocument: td, range, context: { diagnostics: [7] } },
    { textDocument: td, range, context: { diagnostics: [], only: 'quickfix' } },
    { textDocument: { uri: 3 }, range, context: { diagnostics: [] } },
  ];
  bad.forEach((params, i) => s.send({ jsonrpc: '2.0', id: 10 + i, method: 'textDocument/codeAction', params }));
  for (let i = 0; i < bad.length; ++i) assert.strictEqual((await s.reply(10 + i)).error.code, -32602, JSON.stringify(bad[i]));
  // A document never opened: no actions.
  s.send({ jsonrpc: '2.0', id: 30, method: 'textDocument/codeAction', params: { textDocument: td, range, context: { diagnostics: [] } } });
  assert.deepStrictEqual((await s.reply(30)).result, []);
  s.send({ jsonrpc: '2.0', id: 31, method: 'shutdown' });
  await s.reply(31);
  s.send({ jsonrpc: '2.0', method: 'exit' });
  assert.deepStrictEqual(await s.exited(), { code: 0, signal: null });

  // Thousands of fixable findings: 1000 diagnostics, actions for at most 100 of them.
  const c = start(tool, undefined, { capabilities: caps });
  await c.initialize();
  const u = 'file:///NEData_1_many.txt';
  c.open(u, head + ':cfg-board:{neid=1, admstate=lockd, bdtype=lin};\n'.repeat(3000), 1);
  const diags = await c.diagnosticsOf(u, 1);
  assert.strictEqual(diags.length, 1001);
  const actions = await c.codeActions(u, { start: { line: 0, character: 0 }, end: { line: 5000, character: 0 } }, []);
  const fixed = new Set(actions.map((a) => JSON.stringify(a.diagnostics[0].range)));
  assert.strictEqual(fixed.size, 100);
  assert.ok(actions.length <= 1000);
  await c.stop();
});
