// Ghosts handed to the package as maps of files, against the native `ssparse check` of the same
// folders on disk: the same files checked and, in each, the same findings in the same order.
// The check's options (rules, dialect, path) as the command line takes them. SSPARSE names the
// native tool, SSP_ROOT the source tree.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { check, checkGhost, Parser, ruleNames } from 'ssparser';

const ssparse = process.env.SSPARSE;
const root = process.env.SSP_ROOT;

// Every file below folder by its path relative to it ("/" between names), as bytes.
function filesOf(folder) {
  const files = new Map();
  const walk = (here) => {
    for (const entry of readdirSync(join(folder, here), { withFileTypes: true })) {
      const path = here === '' ? entry.name : `${here}/${entry.name}`;
      if (entry.isDirectory()) walk(path);
      else files.set(path, new Uint8Array(readFileSync(join(folder, path))));
    }
  };
  walk('');
  return files;
}

// What `ssparse check FOLDER --format jsonl` gives, per file below the folder, in the package's
// form (fix aside: its parity is held by parity.test.mjs).
function nativeByFile(folder, args = []) {
  const run = spawnSync(ssparse, ['check', folder, '--format', 'jsonl', '--max-per-file', '0', ...args],
                        { maxBuffer: 1 << 30 });
  assert.ok(run.status === 0 || run.status === 1, run.stderr.toString());
  const byFile = new Map();
  for (const line of run.stdout.toString('utf8').split('\n').filter((l) => l !== '')) {
    const f = JSON.parse(line);
    const path = f.path.slice(folder.length + 1);
    if (!byFile.has(path)) byFile.set(path, []);
    byFile.get(path).push({ rule: f.rule, severity: f.severity, message: f.message, offset: f.offset,
                            length: f.length, line: f.line, column: f.column, endLine: f.end_line,
                            endColumn: f.end_column, text: f.text });
  }
  return byFile;
}

function withoutFixes(byFile) {
  const out = new Map();
  for (const [path, findings] of byFile)
    if (findings.length > 0) out.set(path, findings.map(({ fix, ...rest }) => rest));
  return out;
}

const ghosts = ['tests/fixtures/yaya/ghost', 'tests/fixtures/yaya_data/ghost_en'];

for (const ghost of ghosts) {
  test(`${ghost} as a map: the findings of ssparse check of the folder`, () => {
    const folder = join(root, ghost);
    const files = filesOf(folder);
    for (const args of [[], ['--dialect', 'plain'], ['--rule', 'unknown-tag=warning']]) {
      const options = { dialect: args[0] === '--dialect' ? args[1] : undefined,
                        rules: args[0] === '--rule' ? { 'unknown-tag': 'warning' } : undefined };
      const given = checkGhost(files, options);
      assert.deepEqual(withoutFixes(given.files), nativeByFile(folder, args), `${ghost} ${args.join(' ')}`);
      assert.deepEqual(given.problems, []);
      // A plain object of paths, with backslashes, is the same ghost.
      const asObject = {};
      for (const [path, bytes] of files) asObject[path.replaceAll('/', '\\')] = bytes;
      const keys = [...checkGhost(asObject, options).files.keys()].map((k) => k.replaceAll('\\', '/'));
      assert.deepEqual(keys, [...given.files.keys()]);
    }
  });
}

test('a dictionary checked at its path among its ghost is read with the other dictionaries', () => {
  const folder = join(root, 'tests/fixtures/yaya/ghost');
  const files = filesOf(folder);
  const path = 'master/talk/planted.dic';
  const expected = withoutFixes(nativeByFile(folder)).get(path);
  const alone = check(files.get(path), { path, ghost: files }).map(({ fix, ...rest }) => rest);
  assert.deepEqual(alone, expected);
  // The same bytes in no ghost are one plain script; under yaya one dictionary on its own.
  const plain = check(files.get(path));
  assert.ok(plain.length > 0 && !plain.some((f) => f.rule === 'verbatim-expression'));
  assert.ok(check(files.get(path), { dialect: 'yaya' }).some((f) => f.rule === 'verbatim-expression'));
  // A file that the ghost does not load is not checked.
  assert.deepEqual(check(files.get('master/more.txt'), { path: 'master/more.txt', ghost: files }), []);
});

test('rules take the levels of --rule, the last word on a rule winning', () => {
  const script = '\\h\\y %usernam\\e';
  const rules = (findings) => findings.map((f) => `${f.rule}:${f.severity}`);
  const cases = [
    { rules: undefined, expected: ['unknown-tag:error', 'unknown-meta:warning'] },
    { rules: { 'unknown-tag': 'off' }, expected: ['unknown-meta:warning'] },
    { rules: { all: 'off', 'unknown-meta': 'error' }, expected: ['unknown-meta:error'] },
    { rules: { 'unknown-meta': 'error', all: 'warning' }, expected: ['unknown-tag:warning', 'unknown-meta:warning'] },
  ];
  for (const c of cases) assert.deepEqual(rules(check(script, { rules: c.rules })), c.expected, JSON.stringify(c.rules));
});

test('wrong check options raise at once', () => {
  const cases = [
    [{ dialect: 'satori-ish' }, RangeError, /option dialect is 'satori-ish'; use auto, plain(, | or )yaya/],
    [{ dialect: 3 }, TypeError, /option dialect must be a string/],
    [{ rules: { 'unknown-tags': 'off' } }, RangeError, /unknown rule "unknown-tags"; did you mean "unknown-tag"/],
    [{ rules: { 'unknown-tag': 'loud' } }, RangeError, /rules.unknown-tag is 'loud'/],
    [{ rules: { 'unknown-tag': false } }, TypeError, /must be 'error', 'warning' or 'off'/],
    [{ rules: 'unknown-tag=off' }, TypeError, /option rules must be an object/],
    [{ path: 7 }, TypeError, /option path must be a string/],
    [{ ghost: 'folder' }, TypeError, /the files must be a Map or an object/],
    [{ ghost: { 'a.dic': 5 } }, TypeError, /the file a.dic must be a string or a Uint8Array/],
  ];
  for (const [options, type, message] of cases)
    assert.throws(() => check('\\h', options), (e) => e instanceof type && message.test(e.message), JSON.stringify(options));
  assert.throws(() => checkGhost(null), TypeError);
});

// A check takes the files handed in with it, also when it fails, so that a parser used again
// (a Parser, or the one that the one-shot check keeps) does not read them in the next check.
test('the files of a check that failed are not read by the next check', () => {
  const files = filesOf(join(root, 'tests/fixtures/yaya/ghost'));
  const path = 'master/talk/planted.dic';
  const asYaya = (findings) => findings.some((f) => f.rule === 'verbatim-expression');
  assert.ok(asYaya(check(files.get(path), { path, ghost: files })));
  const failures = [
    ['an unknown rule', { path, ghost: files, rules: { 'no-such-rule': 'off' } }, RangeError],
    ['a path with a lone surrogate', { path, ghost: new Map([...files, ['a\ud800', 'x']]) }, TypeError],
  ];
  for (const [name, options, type] of failures) {
    const parser = new Parser();
    assert.throws(() => parser.check(files.get(path), options), type, name);
    assert.ok(!asYaya(parser.check(files.get(path), { path })), `${name}: a Parser`);
    parser.dispose();
    assert.throws(() => check(files.get(path), options), type, name);
    assert.ok(!asYaya(check(files.get(path), { path })), `${name}: check()`);
  }
});

test('ruleNames are the rules of ssparse check --explain all, in its order', () => {
  const run = spawnSync(ssparse, ['check', '--explain', 'all']);
  assert.equal(run.status, 0, run.stderr.toString());
  const names = run.stdout.toString('utf8').split('\n')
    .map((l) => /^([a-z0-9-]+) \((?:error|warning)\)$/.exec(l)?.[1]).filter((n) => n !== undefined);
  assert.deepEqual([...ruleNames], names);
});
