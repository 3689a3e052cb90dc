// xqscript lsp through the reference client: what `check` says is what the editor shows, on
// open and after full and incremental changes; hover, completion, symbols, folding; positions
// in UTF-16 and UTF-8 over UTF-8 and GBK scripts.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const cp = require('child_process');
const fs = require('fs');
const path = require('path');
const { start, killAll } = require('./client');

const tool = process.env.XQSCRIPT;
test.after(killAll);
const examples = process.env.XQ_EXAMPLES;
const damaged = path.join(examples, 'NEData_65539_ne-damaged-03.txt');
const uri = (name) => `file:///scripts/${name}`;
const head = '// encoding="UTF-8"\n';

// check's findings of a file as [line, column, severity, message], 0-based like the protocol.
function checkFindings(file) {
  const run = cp.spawnSync(tool, ['--no-progress', 'check', file], { encoding: 'utf8' });
  return run.stdout.trim().split('\n').filter(Boolean).map((l) => {
    const m = /^.*?:(\d+):(\d+): (error|warning): (.*)$/.exec(l);
    return [Number(m[1]) - 1, Number(m[2]) - 1, m[3] === 'error' ? 1 : 2, m[4]];
  });
}

const asFindings = (diags) => diags.map((d) => [d.range.start.line, d.range.start.character, d.severity, d.message]);

test('diagnostics are check\'s findings, on open and on every change', { timeout: 120000 }, async () => {
  const c = start(tool);
  const init = await c.initialize();
  assert.strictEqual(init.capabilities.positionEncoding, 'utf-16');
  assert.deepStrictEqual(init.capabilities.textDocumentSync, { openClose: true, change: 2 });
  const text = fs.readFileSync(damaged, 'utf8');
  c.open(uri('NEData_65539_ne-damaged-03.txt'), text, 1);
  const first = await c.diagnosticsOf(uri('NEData_65539_ne-damaged-03.txt'), 1);
  assert.deepStrictEqual(asFindings(first), checkFindings(damaged));
  assert.ok(first.every((d) => d.source === 'xqscript'));
  // Incremental: the missing comma of line 10 put in; the refusal there goes.
  c.change(uri('NEData_65539_ne-damaged-03.txt'), 2,
           [{ range: { start: { line: 9, character: 22 }, end: { line: 9, character: 22 } }, text: ',' }]);
  const second = await c.diagnosticsOf(uri('NEData_65539_ne-damaged-03.txt'), 2);
  assert.strictEqual(second.length, first.length - 1);
  assert.ok(!second.some((d) => d.range.start.line === 9));
  // Full: a new text replaces all.
  c.change(uri('NEData_65539_ne-damaged-03.txt'), 3, [{ text: head + ':cfg-board:{neid=1, admstate=lockd};\n' }]);
  const third = await c.diagnosticsOf(uri('NEData_65539_ne-damaged-03.txt'), 3);
  assert.deepStrictEqual(asFindings(third), [[1, 29, 2,
    '"lockd" is not a text of parameter admstate of cfg-board in the enumeration table (allowed: unlock, lock, shutdown)']]);
  assert.deepStrictEqual(third[0].range.end, { line: 1, character: 34 });
  // Unknown command, a string that never closes, a stale check code, a number beyond 32 bits:
  // the same messages as check.
  const dir = fs.mkdtempSync('/tmp/xqlsp-');
  const sealedText = fs.readFileSync(path.join(examples, 'NEData_65537_ne-shanghai-01.txt'), 'utf8')
    .replace('state=online', 'state=offline');
  for (const [name, body] of [['unknown.txt', head + ':cfg-bogus:{a=1};\n:cfg-board:{name="open;\n'],
                              ['NEData_65537_stale.txt', sealedText],
                              ['wide.txt', head + ':cfg-board:{neid=4294967297};\n']]) {
    fs.writeFileSync(path.join(dir, name), body);
    c.open(uri(name), body, 1);
    assert.deepStrictEqual(asFindings(await c.diagnosticsOf(uri(name), 1)), checkFindings(path.join(dir, name)));
  }
  fs.rmSync(dir, { recursive: true });
  assert.deepStrictEqual(await c.stop(), { code: 0, signal: null });
});

test('hover, completion, symbols and folding', { timeout: 120000 }, async () => {
  const c = start(tool);
  await c.initialize();
  const u = uri('NEData_65537_ne-shanghai-01.txt');
  const text = fs.readFileSync(path.join(examples, 'NEData_65537_ne-shanghai-01.txt'), 'utf8');
  c.open(u, text, 1);
  await c.diagnosticsOf(u, 1);
  const lines = text.split('\n');
  const onName = await c.hover(u, 7, 3);  // :cfg-nepara:
  assert.match(onName.contents.value, /\*\*cfg-nepara\*\*: command code 0x10001 \(65537\)/);
  assert.match(onName.contents.value, /catalogue: `cfg-nepara = 65537`/);
  assert.deepStrictEqual(onName.range, { start: { line: 7, character: 1 }, end: { line: 7, character: 11 } });
  const onValue = await c.hover(u, 7, lines[7].indexOf('state=online') + 8);
  assert.match(onValue.contents.value, /`online` converts to code \*\*1\*\* \(parameter state\)/);
  assert.match(onValue.contents.value, /other texts: `offline` \(0\), `maintenance` \(2\)/);
  const onHeader = await c.hover(u, 0, 4);
  assert.match(onHeader.contents.value, /encoding: UTF-8 \(declared\)/);
  assert.match(onHeader.contents.value, /script version: 2\.1\.3\.2 \(header line: 3\.8\.0\.0\)/);
  assert.match(onHeader.contents.value, /slot flag: 1\.1/);
  assert.strictEqual(await c.hover(u, 7, 14), null);  // neid: no enumeration
  assert.strictEqual(await c.hover(u, 6, 0), null);  // a blank line

  const edit = head + ':cfg-board:{neid=1, admstate=};\n:cfg-nepara:{neid=1, };\n:cfg-b';
  const bare = head + ':cfg-board:{neid=1};\ncfg-p';
  c.change(u, 2, [{ text: edit }]);
  await c.diagnosticsOf(u, 2);
  const labels = (items) => items.map((i) => i.label);
  assert.deepStrictEqual(labels(await c.completion(u, 1, 29)), ['unlock', 'lock', 'shutdown']);
  assert.ok(labels(await c.completion(u, 2, 21)).includes('alarmreport'));
  assert.deepStrictEqual(labels(await c.completion(u, 1, 31)), []);  // after "}": no word fits
  const names = labels(await c.completion(u, 3, 6));
  assert.ok(names.includes('cfg-board') && names.includes('cfg-nepara'), names.join());
  c.change(u, 3, [{ text: bare }]);
  await c.diagnosticsOf(u, 3);
  const opening = (await c.completion(u, 2, 5)).find((i) => i.label === 'cfg-port');
  assert.strictEqual(opening && opening.insertText, ':cfg-port:{');

  c.change(u, 4, [{ text }]);
  await c.diagnosticsOf(u, 4);
  const symbols = await c.symbols(u);
  assert.deepStrictEqual(symbols.map((s) => [s.name, s.range.start.line]),
                         [['cfg-nepara', 7], ['cfg-board', 9], ['cfg-board', 11], ['cfg-port', 14], ['cfg-service', 17]]);
  assert.deepStrictEqual(await c.folding(u), [{ startLine: 14, endLine: 15 }]);
  await c.stop();
});

// A line with characters outside the BMP, GBK's double-byte characters or Latin-1's upper half
// before the error.
test('positions in UTF-16 and UTF-8 over UTF-8 and GBK scripts', { timeout: 120000 }, async () => {
  const cases = [
    ['utf8', head + ':cfg-board:{name="\u{1F600}\u5317", slot=1 x=2};\n'],
    ['gbk', '// encoding="GBK"\n:cfg-board:{name="\u5317\u4EAC", slot=1 x=2};\n'],
    ['latin1', '// encoding="ISO8859-1"\n:cfg-board:{name="caf\u00E9 \u00FF", slot=1 x=2};\n'],
  ];
  for (const enc of ['utf-16', 'utf-8']) {
    const c = start(tool, enc === 'utf-8' ? ['utf-8', 'utf-16'] : undefined);
    const init = await c.initialize();
    assert.strictEqual(init.capabilities.positionEncoding, enc);
    for (const [name, text] of cases) {
      c.open(uri(`${name}.txt`), text, 1);
      const diags = await c.diagnosticsOf(uri(`${name}.txt`), 1);
      assert.strictEqual(diags.length, 1, JSON.stringify(diags));
      const line = text.split('\n')[1];
      const before = line.slice(0, line.indexOf(' x=2') + 1);
      const expected = enc === 'utf-16' ? before.length : Buffer.byteLength(before, 'utf8');
      assert.deepStrictEqual(diags[0].range.start, { line: 1, character: expected }, `${name} ${enc}`);
      assert.match(diags[0].message, /^unexpected "x"/);
    }
    await c.stop();
  }
});

// Code actions: a client that takes code actions with edits (as Neovim and VS Code do).
const actionCaps = { textDocument: { codeAction: { codeActionLiteralSupport: { codeActionKind: { valueSet: ['quickfix'] } } } } };
// The string index of a protocol position in `text`, counted in the position encoding.
function indexOf(text, pos, enc) {
  let at = 0;
  for (let l = 0; l < pos.line; ++l) at = text.indexOf('\n', at) + 1;
  for (let units = 0; units < pos.character && at < text.length && text[at] !== '\n';) {
    const ch = String.fromCodePoint(text.codePointAt(at));
    units += enc === 'utf-8' ? Buffer.byteLength(ch, 'utf8') : ch.length;
    at += ch.length;
  }
  return at;
}
function applyEdit(text, edit, enc) {
  const from = indexOf(text, edit.range.start, enc);
  return text.slice(0, from) + edit.newText + text.slice(indexOf(text, edit.range.end, enc));
}
// The position of `word`'s first character on `line` of `text`, in the position encoding.
function positionOf(text, line, word, enc) {
  const l = text.split('\n')[line];
  const before = l.slice(0, l.indexOf(word));
  return { line, character: enc === 'utf-8' ? Buffer.byteLength(before, 'utf8') : before.length };
}

test('code actions replace an enumerated text or a command name, in both position encodings', { timeout: 120000 }, async () => {
  // [name, text, the word the fix replaces (on line 1), the texts offered, nearest first]
  const cases = [
    ['enum', head + ':cfg-board:{neid=1, admstate=lockd};\n', 'lockd', ['lock', 'unlock', 'shutdown']],
    ['quoted', head + ':cfg-nepara:{neid=1, state="onlin"};\n', '"onlin"', ['"online"', '"offline"', '"maintenance"']],
    ['command', head + ':cfg-bord:{neid=1};\n', 'cfg-bord', ['cfg-board', 'cfg-port']],
    ['capitals', head + ':CFG-BORD:{neid=1};\n', 'CFG-BORD', ['cfg-board', 'cfg-port']],
    ['astral', head + ':cfg-nepara:{name="\u{1F600}\u5317", state=onlin};\n', 'onlin', ['online', 'offline', 'maintenance']],
    ['gbk', '// encoding="GBK"\n:cfg-nepara:{name="\u5317\u4EAC", state=onlin};\n', 'onlin', ['online', 'offline', 'maintenance']],
  ];
  const dir = fs.mkdtempSync('/tmp/xqlsp-');
  for (const enc of ['utf-16', 'utf-8']) {
    const c = start(tool, enc === 'utf-8' ? ['utf-8'] : undefined, { capabilities: actionCaps });
    const init = await c.initialize();
    assert.deepStrictEqual(init.capabilities.codeActionProvider, { codeActionKinds: ['quickfix'] });
    for (const [name, text, word, offered] of cases) {
      const u = uri(`fix-${name}.txt`);
      c.open(u, text, 1);
      const diags = await c.diagnosticsOf(u, 1);
      assert.strictEqual(diags.length, 1, `${name}: ${JSON.stringify(diags)}`);
      const start = positionOf(text, 1, word, enc);
      const end = { line: 1, character: start.character + word.length };  // ASCII words
      const actions = await c.codeActions(u, { start, end: start }, diags);
      const where = `${name} ${enc}`;
      assert.deepStrictEqual(actions.map((a) => a.edit.changes[u][0].newText), offered, where);
      assert.deepStrictEqual(actions.map((a) => a.isPreferred === true), offered.map((_, i) => i === 0), where);
      for (const a of actions) {
        assert.strictEqual(a.kind, 'quickfix');
        assert.deepStrictEqual(a.diagnostics, [diags[0]]);
        assert.deepStrictEqual(a.edit.changes[u][0].range, { start, end }, where);
      }
      // The preferred edit applied (as an incremental change): nothing is left to say.
      const fixed = applyEdit(text, actions[0].edit.changes[u][0], enc);
      c.change(u, 2, [{ range: actions[0].edit.changes[u][0].range, text: actions[0].edit.changes[u][0].newText }]);
      assert.deepStrictEqual(await c.diagnosticsOf(u, 2), [], where);
      if (name !== 'gbk') {
        fs.writeFileSync(path.join(dir, `fix-${name}.txt`), fixed);
        assert.deepStrictEqual(checkFindings(path.join(dir, `fix-${name}.txt`)), [], where);
      }
    }
    await c.stop();
  }
  fs.rmSync(dir, { recursive: true });
});

test('code actions: none for refusals and check codes, nor for an old version or a range without a finding', { timeout: 120000 }, async () => {
  const c = start(tool, undefined, { capabilities: { ...actionCaps, workspace: { workspaceEdit: { documentChanges: true } } } });
  await c.initialize();
  const everything = { start: { line: 0, character: 0 }, end: { line: 999, character: 0 } };
  const damagedText = fs.readFileSync(damaged, 'utf8');
  const stale = fs.readFileSync(path.join(examples, 'NEData_65537_ne-shanghai-01.txt'), 'utf8')
    .replace('state=online', 'state=offline');
  for (const [name, text] of [['NEData_65539_ne-damaged-03.txt', damagedText], ['NEData_65537_stale.txt', stale],
                              ['wide.txt', head + ':cfg-board:{neid=4294967297};\n']]) {
    c.open(uri(name), text, 1);
    const diags = await c.diagnosticsOf(uri(name), 1);
    assert.ok(diags.length > 0 && diags.every((d) => d.data === undefined), name);
    assert.deepStrictEqual(await c.codeActions(uri(name), everything, diags), [], name);
  }
  const u = uri('fix-versions.txt');
  const text = head + ':cfg-board:{neid=1, admstate=lockd};\n:cfg-board:{neid=2, admstate=lock};\n';
  c.open(u, text, 1);
  const first = await c.diagnosticsOf(u, 1);
  const at = { start: { line: 1, character: 29 }, end: { line: 1, character: 29 } };
  const actions = await c.codeActions(u, at, first);
  assert.deepStrictEqual(actions[0].edit.documentChanges,
                         [{ textDocument: { uri: u, version: 1 }, edits: [{ range: first[0].range, newText: 'lock' }] }]);
  assert.deepStrictEqual(await c.codeActions(u, { start: { line: 2, character: 0 }, end: { line: 2, character: 40 } }, []), []);
  assert.deepStrictEqual(await c.codeActions(u, at, first, ['refactor']), []);
  assert.strictEqual((await c.codeActions(u, at, first, ['quickfix'])).length, 3);
  // A change whose second part is no position is dropped whole: the text and its reading stay.
  c.change(u, 2, [{ range: { start: { line: 1, character: 0 }, end: { line: 1, character: 0 } }, text: 'x' },
                  { range: { start: { line: -1, character: 0 }, end: { line: 0, character: 0 } }, text: 'y' }]);
  assert.strictEqual((await c.codeActions(u, at, first)).length, 3);
  // A change (the second command's value made wrong too): the first version's diagnostics are
  // of a text that is gone.
  c.change(u, 2, [{ range: { start: { line: 2, character: 29 }, end: { line: 2, character: 33 } }, text: 'lok' }]);
  const second = await c.diagnosticsOf(u, 2);
  assert.strictEqual(second.length, 2);
  assert.deepStrictEqual(await c.codeActions(u, at, first), []);
  assert.strictEqual((await c.codeActions(u, everything, second)).length, 6);
  await c.stop();
});

// A table whose texts a bare word cannot give: the library's quoted form, and none for a text
// the file's encoding cannot hold.
test('code actions write a table text as the writer would', { timeout: 120000 }, async () => {
  const root = fs.mkdtempSync('/tmp/xqlsp-root-');
  fs.cpSync(process.env.XQ_INSTALLED_ROOT, root, { recursive: true });
  const table = path.join(root, 'cbb/trans/core/conf/xml/script/script_enum.xml');
  fs.writeFileSync(table, fs.readFileSync(table, 'utf8').replace('</ScriptEnum>',
    '<Cmd name="cfg-service" cmdid="196609"><Para name="path" type="enum" extendid="0">' +
    '<Value num="1" str="Primary"/><Value num="2" str="back &quot;up&quot;"/>' +
    '<Value num="3" str="\u5907\u7528"/><Value num="4" str="\u{1F600}x"/></Para></Cmd></ScriptEnum>'));
  const c = start(tool, undefined, { args: ['--root', root], capabilities: actionCaps });
  await c.initialize();
  const cases = [
    ['utf8', head, ['"Primary"', '"\u5907\u7528"', '"\u{1F600}x"', '"back \\"up\\""']],
    ['gbk', '// encoding="GBK"\n', ['"Primary"', '"\u5907\u7528"', '"back \\"up\\""']],
  ];
  for (const [name, header, offered] of cases) {
    const u = uri(`fix-quoting-${name}.txt`);
    c.open(u, header + ':cfg-service:{neid=1, path=primar};\n', 1);
    const diags = await c.diagnosticsOf(u, 1);
    assert.strictEqual(diags.length, 1, JSON.stringify(diags));
    const actions = await c.codeActions(u, diags[0].range, diags);
    assert.deepStrictEqual(actions.map((a) => a.edit.changes[u][0].newText), offered, name);
  }
  await c.stop();
  fs.rmSync(root, { recursive: true });
});
