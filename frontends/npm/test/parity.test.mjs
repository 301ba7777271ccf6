// The package against the native ssparse on the same bytes: every element and every finding the
// same, on the example, a generated script and hostile shapes, under both code pages and every
// combination of the switches. SSPARSE names the native tool, SSP_ROOT the source tree.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parse, check } from 'ssparser';

const ssparse = process.env.SSPARSE;
const root = process.env.SSP_ROOT;
const work = mkdtempSync(join(tmpdir(), 'ssparser-parity-'));

const kindOf = { tag: 'tag', metachar: 'meta', error: 'error', string: 'text' };

// What ssparse prints; null when it refuses the file (exit status 2), as `ssparse parse` does a
// UTF-8 file with characters that code page 932 cannot hold.
function nativeOutput(args) {
  const run = spawnSync(ssparse, args, { maxBuffer: 1 << 30 });
  if (run.status === 2) return null;
  assert.ok(run.status === 0 || run.status === 1, `${args.join(' ')}: ${run.stderr}`);
  return run.stdout.toString('utf8');
}

// The jsonl lines of ssparse, or null.
function native(args) {
  return nativeOutput(args)?.split('\n').filter((l) => l !== '').map((l) => JSON.parse(l)) ?? null;
}

// The findings of `ssparse check` as the package gives them: the fields of its jsonl lines, and
// the fix of each from its SARIF results (which jsonl leaves out).
function nativeFindings(file, before, after) {
  const args = [...before, 'check', file, '--max-per-file', '0', ...after];
  const lines = native([...args, '--format', 'jsonl']);
  const results = JSON.parse(nativeOutput([...args, '--format', 'sarif'])).runs[0].results;
  assert.equal(results.length, lines.length);
  return lines.map((f, i) => {
    const fix = results[i].fixes?.[0];
    const edit = fix?.artifactChanges[0].replacements[0];
    return {
      rule: f.rule, severity: f.severity, message: f.message, offset: f.offset, length: f.length,
      line: f.line, column: f.column, endLine: f.end_line, endColumn: f.end_column, text: f.text,
      fix: fix ? { offset: edit.deletedRegion.byteOffset, length: edit.deletedRegion.byteLength,
                   replacement: edit.insertedContent.text,
                   safe: fix.description.text === 'applied by --fix' } : null,
    };
  });
}

function switchArgs(codePage, leaveEscape, escapeInvalidMeta) {
  return {
    before: ['--codepage', String(codePage)],
    after: [...(leaveEscape ? [] : ['--no-leave-escape']),
            ...(escapeInvalidMeta ? ['--escape-invalid-meta'] : [])],
  };
}

// The first size bytes of bytes, cut after a line end.
function head(bytes, size) {
  const end = bytes.indexOf(0x0a, size);
  return end < 0 ? bytes : bytes.subarray(0, end + 1);
}

const repeat = (unit, n) => Buffer.from(unit.repeat(n), 'latin1');
const generated = head(readFileSync(process.env.SSP_GENERATED), 64 * 1024);
const scripts = {
  example: readFileSync(join(root, 'examples/ghost.txt')),
  generated,
  realistic_utf8: readFileSync(join(root, 'tests/fixtures/realistic_utf8.txt')),
  unclosed_q: repeat('\\q[', 300),
  unclosed_command: repeat('\\![raise,', 200),
  lead_before_brackets: repeat('\\q\x81[\x81]\\q[\x83\x5c', 200),
  backslash_run: repeat('\\', 999),
  percent_run: repeat('%%%%%%%\\%', 100),
  near_prefixes: repeat('\\_\\__\\_w\\!\\_a\\__q\\_s', 100),
  no_characters: Buffer.from([0x5c, 0x68, 0x80, 0xa0, 0xfd, 0x41, 0x81, 0x0a, 0x5c, 0x6e, 0x83]),
  utf8_beyond_cp932: Buffer.from('\\h\\s[0]絵文字😀は\\n%username\\e\r\n¥ 〜', 'utf8'),
  utf8_findings: Buffer.from('絵😀\\y 〜 😀%usernam 😀\\q[a\r\n\\s[0\n😀\\ ', 'utf8'),
  stray_backslashes: Buffer.from('\\h\\真热 \\あ \\é \\① \\😀\\e', 'utf8'),
  stray_backslash_cp932: Buffer.from([0x5c, 0x68, 0x5c, 0x82, 0xa0, 0x5c, 0x65]),
};

const combos = [];
for (const codePage of [932, 'none'])
  for (const leaveEscape of [true, false])
    for (const escapeInvalidMeta of [false, true]) combos.push({ codePage, leaveEscape, escapeInvalidMeta });

for (const [name, bytes] of Object.entries(scripts)) {
  const file = join(work, `${name}.txt`);
  writeFileSync(file, bytes);
  test(`${name}: elements and findings as ssparse gives them`, () => {
    for (const options of combos) {
      const { before, after } = switchArgs(options.codePage, options.leaveEscape, options.escapeInvalidMeta);
      const label = JSON.stringify(options);
      const elements = parse(new Uint8Array(bytes), options);
      const expected = native([...before, 'parse', file, '--format', 'jsonl', ...after])?.map((e) => ({
        kind: kindOf[e.kind], text: e.text, offset: e.offset, length: e.length, line: e.line, column: e.column,
      }));
      // Where ssparse refuses the file, the package still parses it (such characters become
      // the placeholder for the engine and keep their own text in the elements).
      if (expected) assert.deepEqual(elements, expected, `parse ${label}`);
      else assert.ok(elements.length > 0, `parse ${label}`);
      // ssparse prints at most 200 findings of a file unless told otherwise.
      const findings = nativeFindings(file, before, after);
      assert.deepEqual(check(new Uint8Array(bytes), options), findings, `check ${label}`);
    }
  });
}

// Where each byte offset of UTF-8 bytes stands in UTF-16 units.
function utf16Units(bytes) {
  const units = new Array(bytes.length + 1).fill(0);
  for (let i = 0, u = 0; i <= bytes.length; ++i) {
    units[i] = u;
    const b = bytes[i];
    if (b !== undefined && (b & 0xc0) !== 0x80) u += b >= 0xf0 ? 2 : 1;
  }
  return units;
}

function inUnits(units, range) {
  return { ...range, offset: units[range.offset],
           length: units[range.offset + range.length] - units[range.offset] };
}

// A string gives the elements and findings of its UTF-8 bytes, with offsets in UTF-16 units.
test('a string script is placed in UTF-16 units', () => {
  const scriptsOfText = [scripts.utf8_beyond_cp932, scripts.utf8_findings, scripts.stray_backslashes];
  for (const bytes of scriptsOfText) {
    const text = bytes.toString('utf8');
    const units = utf16Units(bytes);
    for (const options of combos) {
      const label = `${JSON.stringify(text)} ${JSON.stringify(options)}`;
      const asBytes = { ...options, encoding: 'utf-8' };
      const elements = parse(text, options);
      assert.deepEqual(elements, parse(new Uint8Array(bytes), asBytes).map((e) => inUnits(units, e)),
                       label);
      if (options.codePage === 932)
        for (const e of elements) assert.equal(text.slice(e.offset, e.offset + e.length).length, e.length);
      const expected = check(new Uint8Array(bytes), asBytes).map((f) =>
        ({ ...inUnits(units, f), fix: f.fix && inUnits(units, f.fix) }));
      assert.deepEqual(check(text, options), expected, label);
    }
  }
  assert.ok(check(scriptsOfText[1]).some((f) => f.fix !== null));
});

// A stray backslash before a character covers the backslash and the whole character.
test('a backslash before a character covers it whole', () => {
  const [first] = check('\\h\\真热');
  assert.deepEqual([first.rule, first.offset, first.length, first.text], ['unknown-tag', 2, 2, '\\真']);
  const [inBytes] = check(new Uint8Array(Buffer.from('\\h\\真热', 'utf8')));
  assert.deepEqual([inBytes.offset, inBytes.length, inBytes.endColumn], [2, 4, 5]);
  const [emoji] = check('\\😀');
  assert.deepEqual([emoji.offset, emoji.length], [0, 3]);
});
