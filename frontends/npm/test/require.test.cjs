// The package through CommonJS: `require` gives the same API as the ES module, working as soon as
// it returns, with no await.
const { test } = require('node:test');
const assert = require('node:assert/strict');

const script = '\\h\\s[5]こんにちは、%username。\\y\\e';

test('require gives the API, usable at once', () => {
  const ssparser = require('ssparser');
  assert.deepEqual(ssparser.parse(script).map((e) => e.kind), ['tag', 'tag', 'text', 'meta', 'text', 'error', 'tag']);
  assert.equal(ssparser.check(script)[0].rule, 'unknown-tag');
  const parser = new ssparser.Parser();
  assert.equal(parser.parseCompact(script).length, 7);
  parser.dispose();
  assert.ok(ssparser.catalog.length > 0 && ssparser.builtinPatterns.tags.length > 0);
});

test('require and import give the same results', async () => {
  const required = require('ssparser');
  const imported = await import('ssparser');
  assert.deepEqual(required.parse(script), imported.parse(script));
  assert.deepEqual(required.check(script), imported.check(script));
  assert.deepEqual(Object.keys(required).sort(), Object.keys(imported).sort());
});
