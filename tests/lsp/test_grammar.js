// The TextMate grammar, loaded by the engine editors use (vscode-textmate over the Oniguruma
// regular expressions), highlights every example, and gives the words of a command their scopes.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const oniguruma = require('vscode-oniguruma');
const textmate = require('vscode-textmate');

const grammarFile = process.env.XQ_GRAMMAR;
const examples = process.env.XQ_EXAMPLES;

async function loadGrammar() {
  const wasm = fs.readFileSync(path.join(path.dirname(require.resolve('vscode-oniguruma')), 'onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer);
  const registry = new textmate.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (s) => new oniguruma.OnigString(s),
    }),
    loadGrammar: async (scope) => (scope === 'source.xqscript'
      ? textmate.parseRawGrammar(fs.readFileSync(grammarFile, 'utf8'), grammarFile) : null),
  });
  return registry.loadGrammar('source.xqscript');
}

// [text, innermost scope] of every token of `text`.
function tokens(grammar, text) {
  let state = textmate.INITIAL;
  const out = [];
  for (const line of text.split('\n')) {
    const r = grammar.tokenizeLine(line, state);
    for (const t of r.tokens) out.push([line.slice(t.startIndex, t.endIndex), t.scopes[t.scopes.length - 1]]);
    state = r.ruleStack;
  }
  return out;
}

test('every example is highlighted, with its words in their scopes', { timeout: 60000 }, async () => {
  const grammar = await loadGrammar();
  assert.ok(grammar, 'the grammar loads');
  for (const name of fs.readdirSync(examples).filter((n) => n.endsWith('.txt'))) {
    const toks = tokens(grammar, fs.readFileSync(path.join(examples, name), 'latin1'));
    assert.ok(toks.length > 0, name);
  }
  const scopeOf = (toks, text) => (toks.find(([t]) => t === text) || [])[1];
  const text = '// SlotFlagVer=1.1\n// encoding="UTF-8"\n// a note\n' +
    ':cfg-board:{neid=1, slot=1&&4, name="a // b \\" c", admstate=lock /* aside */};\n' +
    ':cfg-service:{route={slot=1}&{slot=2},\n  d=0x1f};\n// FileCheckCode = 0123abcd';
  const toks = tokens(grammar, text);
  const expect = [
    ['SlotFlagVer', 'keyword.other.header.xqscript'],
    ['// a note', 'comment.line.double-slash.xqscript'],
    ['cfg-board', 'entity.name.function.command.xqscript'],
    ['neid', 'variable.parameter.name.xqscript'],
    ['&&', 'keyword.operator.xqscript'],
    ['\\"', 'constant.character.escape.xqscript'],
    ['lock', 'constant.other.enum.xqscript'],
    [' aside ', 'comment.block.xqscript'],
    ['cfg-service', 'entity.name.function.command.xqscript'],
    ['route', 'variable.parameter.name.xqscript'],
    ['0x1f', 'constant.numeric.xqscript'],
    ['0123abcd', 'constant.numeric.hex.xqscript'],
  ];
  for (const [word, scope] of expect) assert.strictEqual(scopeOf(toks, word), scope, word);
  assert.ok(toks.some(([t, s]) => t.includes('a // b') && s === 'string.quoted.double.xqscript'));
});
