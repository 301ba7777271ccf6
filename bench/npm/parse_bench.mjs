// The npm package on a generated ghost script in Node: parse and check times, the module's size
// and the start-up cost of the import and the first parse; with SSPARSE set, the native ssparse
// on the same bytes, for comparison.
//   node parse_bench.mjs SCRIPT
// SCRIPT: a code page 932 script (ssp_make_script 1 SCRIPT writes 1 MiB of the ghost corpus).
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

const [scriptFile] = process.argv.slice(2);
if (scriptFile === undefined) {
  console.error('usage: node parse_bench.mjs SCRIPT');
  process.exit(2);
}
const bytes = new Uint8Array(readFileSync(scriptFile));
const text = new TextDecoder('shift_jis').decode(bytes);

const startAt = performance.now();
const { parse, parseCompact, check, Parser, builtinPatterns } = await import('ssparser');
const loaded = performance.now();
parse('\\h\\s[0]hello\\e');
const firstParse = performance.now();

function median(times) {
  const sorted = [...times].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// The median and the least of runs timings of work, after one run to warm up.
function time(runs, work) {
  let result = work();
  const times = [];
  for (let i = 0; i < runs; ++i) {
    const t = performance.now();
    result = work();
    times.push(performance.now() - t);
  }
  return { ms: median(times), min: Math.min(...times), result };
}

const mib = bytes.length / (1 << 20);
const rows = [];
const report = (name, { ms, min, result }) =>
  rows.push({ name, 'median ms': ms.toFixed(1), 'min ms': min.toFixed(1),
              'MiB/s': (mib / (ms / 1000)).toFixed(1), results: result });

const parser = new Parser();
report('ssparser: Parser.parse(Uint8Array cp932)', time(15, () => parser.parse(bytes).length));
report('ssparser: Parser.parse(string)', time(15, () => parser.parse(text).length));
report('ssparser: parse(Uint8Array) with a new parser', time(15, () => parse(bytes).length));
report('ssparser: check(Uint8Array)', time(5, () => check(bytes).length));
// The same size of a script with a finding every 6 bytes or so: what the findings cost to cross
// from the module and become objects.
const findingsUnit = '\\y\\s[0 %usernam \\_a[x\r\n';
const findingsBytes = new Uint8Array(Buffer.from(
  findingsUnit.repeat(Math.ceil(bytes.length / findingsUnit.length)), 'latin1')
  .subarray(0, bytes.length));
report('ssparser: check(Uint8Array), a finding every 6 bytes',
       time(5, () => check(findingsBytes).length));

// The floor that no parser beats: one plain JavaScript loop over the same string that finds
// every backslash and bracket.
function markCount(s) {
  let marks = 0;
  for (let i = 0; i < s.length; ++i) {
    const c = s.charCodeAt(i);
    if (c === 0x5c || c === 0x5b || c === 0x5d) ++marks;
  }
  return marks;
}
report('floor: a JavaScript loop finding every \\, [ and ] (string)', time(15, () => markCount(text)));
report('ssparser: Parser.parseCompact(string)', time(15, () => parser.parseCompact(text).length));
report('ssparser: Parser.parseCompact(Uint8Array cp932)', time(15, () => parser.parseCompact(bytes).length));
report('ssparser: parseCompact(string), the default parser', time(15, () => parseCompact(text).length));

// The module's own parse call on the string's UTF-8 bytes, as parseCompact makes it, with no
// JavaScript around it: what the package's API is measured against.
const nativeModule = {};
const createModule = (await import(new URL('./ssparser.mjs', import.meta.resolve('ssparser')).href)).default;
void createModule(nativeModule);
const utf8 = new TextEncoder().encode(text);
const nativeParser = (() => {
  const t = new TextEncoder().encode(parserPatterns().tags), m = new TextEncoder().encode(parserPatterns().metas);
  const tp = nativeModule._malloc(t.length + 1), mp = nativeModule._malloc(m.length + 1);
  nativeModule.HEAPU8.set(t, tp);
  nativeModule.HEAPU8.set(m, mp);
  return nativeModule._ssp_parser_new(tp, t.length, mp, m.length, 1 | 4);
})();
const input = nativeModule._malloc(utf8.length + 1);
nativeModule.HEAPU8.set(utf8, input);
report('module: ssp_parse of the string\'s UTF-8, no JavaScript around it', time(15, () => {
  nativeModule._ssp_parse(nativeParser, input, utf8.length, 2, 1);
  return nativeModule._ssp_record_count(nativeParser);
}));
function parserPatterns() {
  const lines = (l) => l.map((x) => x + '\r\n').join('');
  return { tags: lines(builtinPatterns.tags), metas: lines(builtinPatterns.metas) };
}

// A short script, many times: what a call costs beside its bytes (microseconds a call).
const short = '\\h\\s[0]こんにちは、%username。\\w9\\n\\u\\s[10]ご機嫌いかが？\\e'.padEnd(100, 'あ').slice(0, 100);
const calls = 20000;
const perCall = (name, work) => {
  const { ms, min } = time(9, () => { for (let i = 0; i < calls; ++i) work(); return calls; });
  shortRows.push({ name, 'median µs': (ms * 1000 / calls).toFixed(2), 'min µs': (min * 1000 / calls).toFixed(2) });
};
const shortRows = [];
perCall('floor: the JavaScript loop', () => markCount(short));
perCall('Parser.parseCompact(string)', () => parser.parseCompact(short));
perCall('Parser.parse(string)', () => parser.parse(short));
perCall('parseCompact(string), the default parser', () => parseCompact(short));
perCall('parse(string), the default parser', () => parse(short));
perCall('parse(string), a parser made and disposed for the call', () => {
  const p = new Parser();
  p.parse(short);
  p.dispose();
});
parser.dispose();

// The native tool in a process of its own: its start, the plug-in's load and its output count.
const ssparse = process.env.SSPARSE;
if (ssparse) {
  const run = (args) => () => {
    const r = spawnSync(ssparse, args, { maxBuffer: 1 << 30 });
    if (r.status !== 0 && r.status !== 1) throw new Error(`${ssparse} ${args.join(' ')}: ${r.stderr}`);
    return r.stdout.toString().split('\n').length - 1;
  };
  report('native: ssparse parse --format summary', time(5, run(['parse', scriptFile, '--format', 'summary'])));
  report('native: ssparse parse --format jsonl', time(5, run(['parse', scriptFile, '--format', 'jsonl'])));
  report('native: ssparse check --format jsonl', time(5, run(['check', scriptFile, '--format', 'jsonl',
                                                              '--max-per-file', '0'])));
}

const moduleFile = fileURLToPath(new URL('./ssparser.mjs', import.meta.resolve('ssparser')));
const module = readFileSync(moduleFile);
const base64 = /data:application\/octet-stream;base64,([A-Za-z0-9+/=]+)/.exec(module.toString('latin1'));
const wasm = Buffer.from(base64[1], 'base64');
const gzipped = (b) => gzipSync(b, { level: 9 }).length;
console.log(`script: ${bytes.length} bytes (${mib.toFixed(2)} MiB), ${text.length} UTF-16 units`);
console.log(`.wasm: ${wasm.length} bytes, ${gzipped(wasm)} gzipped; dist/ssparser.mjs (the .wasm ` +
            `embedded as base64): ${module.length} bytes, ${gzipped(module)} gzipped`);
console.log(`start-up: import ${(loaded - startAt).toFixed(1)} ms, first parse ` +
            `${(firstParse - loaded).toFixed(1)} ms`);
console.table(rows);
console.log(`a short script: ${new TextEncoder().encode(short).length} bytes of UTF-8, ${short.length} UTF-16 units`);
console.table(shortRows);
