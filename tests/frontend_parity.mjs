// The three front ends on the same inputs: `ssparse check --format jsonl`, `ssparse lsp` (a
// scripted session over pipes) and the npm package (given the files as a map) must report the
// same findings at the same places: line, column (each front end's unit turned into characters),
// rule and severity. Run by `./build.sh npm-test`, where the package is installed.
// Usage: node frontend_parity.mjs   (SSPARSE: the native tool; SSP_ROOT: the source tree)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { appendFileSync, cpSync, mkdtempSync, readFileSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { pathToFileURL } from 'node:url';
import { check, checkGhost, decode } from 'ssparser';

const ssparse = process.env.SSPARSE;
const root = process.env.SSP_ROOT;

const key = (f) => `${f.line}:${f.column} ${f.severity} ${f.rule}`;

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

// ssparse check's findings of path, by file (absolute), in characters.
function cliFindings(path) {
  const run = spawnSync(ssparse, ['check', path, '--format', 'jsonl', '--max-per-file', '0'],
                        { maxBuffer: 1 << 30 });
  assert.ok(run.status === 0 || run.status === 1, run.stderr.toString());
  const byFile = new Map();
  for (const line of run.stdout.toString('utf8').split('\n').filter((l) => l !== '')) {
    const f = JSON.parse(line);
    if (!byFile.has(f.path)) byFile.set(f.path, []);
    byFile.get(f.path).push(key(f));
  }
  return byFile;
}

// A language server session: each file opened as an editor opens it (its text decoded), and the
// diagnostics published for it, columns turned from UTF-16 units into characters.
async function lspFindings(paths) {
  const server = spawn(ssparse, ['lsp'], { stdio: ['pipe', 'pipe', 'inherit'] });
  let buffer = Buffer.alloc(0);
  const waiting = new Map();  // uri -> resolve
  const published = new Map();
  server.stdout.on('data', (chunk) => {
    buffer = Buffer.concat([buffer, chunk]);
    for (;;) {
      const end = buffer.indexOf('\r\n\r\n');
      if (end < 0) return;
      const length = Number(/Content-Length: (\d+)/.exec(buffer.subarray(0, end).toString())[1]);
      if (buffer.length < end + 4 + length) return;
      const message = JSON.parse(buffer.subarray(end + 4, end + 4 + length).toString('utf8'));
      buffer = buffer.subarray(end + 4 + length);
      if (message.method === 'textDocument/publishDiagnostics') {
        published.set(message.params.uri, message.params.diagnostics);
        waiting.get(message.params.uri)?.();
      } else if (message.id === 1) {
        waiting.get('initialize')?.();
      }
    }
  });
  const send = (message) => {
    const body = Buffer.from(JSON.stringify({ jsonrpc: '2.0', ...message }), 'utf8');
    server.stdin.write(`Content-Length: ${body.length}\r\n\r\n`);
    server.stdin.write(body);
  };
  const answer = (what) => new Promise((resolve) => waiting.set(what, resolve));
  const initialized = answer('initialize');
  send({ id: 1, method: 'initialize', params: { processId: null, rootUri: null, capabilities: {} } });
  await initialized;
  send({ method: 'initialized', params: {} });
  const byFile = new Map();
  for (const path of paths) {
    const uri = pathToFileURL(path).href;
    const text = decode(new Uint8Array(readFileSync(path))).text;
    const done = answer(uri);
    send({ method: 'textDocument/didOpen',
           params: { textDocument: { uri, languageId: 'sakura-script', version: 1, text } } });
    await done;
    const lines = text.split(/\r\n|\n|\r/);
    byFile.set(path, published.get(uri).map((d) => key({
      line: d.range.start.line + 1,
      column: [...lines[d.range.start.line].slice(0, d.range.start.character)].length + 1,
      severity: d.severity === 1 ? 'error' : 'warning',
      rule: d.code,
    })));
  }
  send({ id: 2, method: 'shutdown' });
  send({ method: 'exit' });
  await new Promise((resolve) => server.on('close', resolve));
  return byFile;
}

const work = mkdtempSync(join(tmpdir(), 'ssparser-front-ends-'));
const generated = join(work, 'generated');
spawnSync(join(root, 'build/release/bin/ssp_make_script'), ['yaya', '0.05', generated, '3']);
// The generated dialogue has no mistakes; an event with some is added to its first dictionary.
appendFileSync(join(generated, 'dic/talk.dic'),
               '\r\nOnPlanted\r\n{\r\n\t"\\h\\y%usernam\\s[0\\_a[x"\r\n}\r\n');

// The events fixture without its ssparse.toml, which the package (given files, not a folder)
// does not read: its [events] table would leave out findings there only.
const targets = join(work, 'targets');
cpSync(join(root, 'tests/fixtures/targets/ghost'), join(targets, 'ghost'), { recursive: true });

// Each input: the files checked, and the ghost folder they are in (null: none).
const inputs = [
  { name: 'examples/ghost.txt', files: [join(root, 'examples/ghost.txt')], ghost: null },
  { name: 'tests/fixtures/planted.txt', files: [join(root, 'tests/fixtures/planted.txt')], ghost: null },
  { name: 'a dictionary of tests/fixtures/yaya/ghost', ghost: join(root, 'tests/fixtures/yaya/ghost'),
    files: [join(root, 'tests/fixtures/yaya/ghost/master/talk/planted.dic')] },
  { name: 'a generated ghost', ghost: generated, files: null },
  { name: 'a Satori dictionary in code page 932', ghost: join(root, 'tests/fixtures/satori/ghost'),
    files: [join(root, 'tests/fixtures/satori/ghost/master/dic/dic_main.txt')] },
  { name: 'an Aosora source file', ghost: join(root, 'tests/fixtures/aosora/ghost'),
    files: [join(root, 'tests/fixtures/aosora/ghost/master/talk.as')] },
  { name: 'a dictionary of a ghost with two shells', ghost: join(root, 'tests/fixtures/shells'),
    files: [join(root, 'tests/fixtures/shells/ghost/master/talk.dic')] },
  { name: 'a ghost that raises events it does not define', ghost: targets, files: null },
];

for (const input of inputs) {
  test(`${input.name}: the same findings at the same places in every front end`, async () => {
    const cli = cliFindings(input.files?.[0] ?? input.ghost);
    const paths = input.files ?? [...cli.keys()];
    assert.ok(paths.length > 0);
    let npm;
    if (input.ghost === null) {
      npm = new Map(paths.map((p) => [p, check(new Uint8Array(readFileSync(p))).map(key)]));
    } else {
      const files = filesOf(input.ghost);
      npm = new Map();
      if (input.files) {
        for (const p of paths) {
          const path = relative(input.ghost, p);
          npm.set(p, check(files.get(path), { path, ghost: files }).map(key));
        }
      } else {
        for (const [path, findings] of checkGhost(files).files)
          if (findings.length > 0) npm.set(join(input.ghost, path), findings.map(key));
      }
    }
    const lsp = await lspFindings(paths);
    let total = 0;
    for (const p of paths) {
      const expected = cli.get(p) ?? [];
      total += expected.length;
      assert.deepEqual(npm.get(p) ?? [], expected, `npm ${p}`);
      // An editor holds text, so bytes that are no character of the file's encoding never reach
      // the language server: it has no encoding findings of that kind to give.
      assert.deepEqual(lsp.get(p), expected.filter((f) => !f.endsWith(' encoding')), `lsp ${p}`);
    }
    assert.ok(total > 0, 'the input has findings to compare');
  });
}
