// The API's own behaviour: helpers, errors, bad input, and the memory of a disposed parser.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  parse, check, Parser, SsParserError, getParam, escapeParam, match, builtinPatterns, catalog,
  maxScriptLength, memoryInUse, decode, encode, formOf, parseCompact, ParsedScript, elementKinds,
} from 'ssparser';

test('the helpers work on strings as the engine does on bytes', () => {
  assert.equal(getParam('\\q[a\\]b,c][second]', 1), 'a]b,c');
  assert.equal(getParam('\\q[a][second]', 2), 'second');
  assert.equal(getParam('\\q[a]', 3), '');
  assert.equal(escapeParam('a]b\\c'), 'a\\]b\\\\c');
  assert.equal(match('\\s[10]x', '\\s%b'), 6);
  assert.equal(match('ソ[1]', 'ソ%b'), 4);
  assert.equal(match('abc', '\\s%b'), 0);
  assert.ok(builtinPatterns.tags.includes('\\s%b'));
  assert.ok(catalog.some((f) => f.tag === '\\s' && f.summary.length > 0));
});

// "表" is 0x95 0x5C in code page 932: its second byte is a backslash only to a single-byte scan.
test('each call steps with its own code page, whatever the call before it used', () => {
  const wide = new Parser();
  const narrow = new Parser({ codePage: 'none' });
  const script = '表\\h';
  const asWide = wide.parse(script);
  assert.notDeepEqual(narrow.parse(script), asWide);
  assert.deepEqual(wide.parse(script), asWide);
  wide.dispose();
  narrow.dispose();
  assert.equal(getParam('\\q[表]', 1, 'none'), '');
  assert.equal(escapeParam('表]'), '表\\]');
  assert.equal(getParam('\\q[表]', 1), '表');
});

// "表" is 0x95 0x5C in code page 932; "〓" is the placeholder of a character it has no form for.
test('files are read as ssparse reads them and written back in their own encoding', () => {
  const cp932 = new Uint8Array([0x5c, 0x68, 0x95, 0x5c, 0x0d, 0x0a]);
  assert.deepEqual(decode(cp932), { text: '\\h表\r\n', encoding: 'cp932', bom: false });
  assert.deepEqual(encode('\\h表\r\n', 'cp932'), cp932);
  assert.deepEqual(encode('😀', 'cp932'), new Uint8Array([0x81, 0xac]));
  const withBom = new Uint8Array([0xef, 0xbb, 0xbf, 0xe8, 0xa1, 0xa8]);
  assert.deepEqual(decode(withBom), { text: '表', encoding: 'utf-8', bom: true });
  assert.deepEqual(encode('表', 'utf-8', true), withBom);
  assert.deepEqual(decode(new Uint8Array([0xe8, 0xa1, 0xa8]), 'cp932').encoding, 'cp932');
  assert.equal(decode(new Uint8Array([0x95])).text, '\ufffd');
});

test('formOf finds the catalog line of a tag as the checker reads it', () => {
  assert.equal(formOf('\\s[5]').tag, '\\s');
  assert.equal(formOf('\\f[bold,1]').syntax, '\\f[bold,<on:flag>]');
  assert.equal(formOf('%username').tag, '%username');
  assert.equal(formOf('\\y'), null);
});

test('a tag line the engine refuses raises SsParserError with its message and bytes', () => {
  let error;
  try {
    parse('\\h', { tags: ['q%b'] });
  } catch (e) {
    error = e;
  }
  assert.ok(error instanceof SsParserError && error instanceof Error);
  // The engine's own words (in Japanese) name the faulty line.
  assert.match(error.message, /TagPattern.* 1 /);
  assert.ok(error.bytes instanceof Uint8Array && error.bytes.length > 0);
  assert.equal(error.engineMessage, error.message);
});

function caught(work) {
  try {
    work();
  } catch (e) {
    return e;
  }
  assert.fail('it did not throw');
}

test('an error of the engine says in English what is wrong, naming the faulty tag line', () => {
  const cases = [
    { tags: ['q%b'], reason: 'tag line 1 ("q%b") is faulty: a tag line must begin with a backslash (a tag) or "!" (an error tag)' },
    { tags: '\\h\r\n\\e\r\ns[0]\r\n', reason: 'tag line 3 ("s[0]") is faulty: a tag line must begin with a backslash (a tag) or "!" (an error tag)' },
  ];
  for (const c of cases) {
    const e = caught(() => parse('\\y', { tags: c.tags }));
    assert.ok(e instanceof SsParserError);
    assert.equal(e.reason, c.reason, JSON.stringify(c.tags));
    assert.match(e.engineMessage, /TagPattern/);
  }
});

const badCalls = [
  ['a number as the script', () => parse(42), TypeError],
  ['null as the script', () => parse(null), TypeError],
  ['an array as the script', () => check([1, 2]), TypeError],
  ['a lone high surrogate', () => parse('a\ud800b'), TypeError],
  ['a lone low surrogate', () => check('\udc00'), TypeError],
  ['a zero byte', () => parse(new Uint8Array([0x5c, 0x68, 0, 0x41])), TypeError],
  ['options that are a string', () => parse('a', 'x'), TypeError],
  ['leaveEscape as a string', () => parse('a', { leaveEscape: 'yes' }), TypeError],
  ['codePage 936', () => parse('a', { codePage: 936 }), RangeError],
  ['codePage as an object', () => parse('a', { codePage: {} }), TypeError],
  ['codePage as the string 932', () => parse('a', { codePage: '932' }), RangeError],
  ['getParam with codePage 936', () => getParam('\\q[a]', 1, 936), RangeError],
  ['escapeParam with codePage as an object', () => escapeParam('a', {}), TypeError],
  ['an unknown encoding', () => parse(new Uint8Array([0x41]), { encoding: 'latin1' }), RangeError],
  ['tags as a number', () => new Parser({ tags: 7 }), TypeError],
  ['a pattern line with a lone surrogate', () => new Parser({ metas: ['\ud800'] }), TypeError],
  ['getParam of a number', () => getParam(5, 1), TypeError],
  ['getParam with n a fraction', () => getParam('\\q[a]', 1.5), TypeError],
  ['a string longer than the limit', () => parse('a'.repeat(maxScriptLength + 1)), RangeError],
  ['bytes longer than the limit', () => parse(new Uint8Array(maxScriptLength + 1)), RangeError],
  ['decode of a string', () => decode('a'), TypeError],
  ['decode with an unknown encoding', () => decode(new Uint8Array([0x41]), 'latin1'), RangeError],
  ['encode to an unknown encoding', () => encode('a', 'latin1'), RangeError],
  ['formOf of a number', () => formOf(5), TypeError],
];
for (const [name, call, type] of badCalls)
  test(`bad input: ${name}`, () => assert.throws(call, type));

test('a value out of range is named as it was given', () => {
  assert.throws(() => parse('a', { codePage: '932' }), /codePage is '932'; use 932 or 'none'/);
  assert.throws(() => match('a', 'a', 936), /codePage is 936;/);
});

test('a disposed parser refuses to parse, and disposing twice is harmless', () => {
  const parser = new Parser();
  parser.dispose();
  parser.dispose();
  assert.throws(() => parser.parse('a'), TypeError);
});

test('a parser keeps its settings over many parses, and memory stays flat', () => {
  const script = '\\h\\s[0]こんにちは%username\\e'.repeat(50);
  const parser = new Parser({ leaveEscape: false });
  const first = parser.parse(script);
  parser.dispose();
  const parseMany = (n) => {
    for (let i = 0; i < n; ++i) {
      const p = new Parser();
      p.parse(script);
      p.dispose();
    }
  };
  parseMany(100);
  const before = memoryInUse();
  parseMany(10000);
  assert.equal(memoryInUse(), before);
  const again = new Parser({ leaveEscape: false });
  assert.deepEqual(again.parse(script), first);
  again.dispose();
});

// A script with every kind of element, a double-byte character and a line end, as a string and
// as code page 932 bytes.
const compactScripts = [
  ['a string', '\\h\\s[5]こんにちは、%username。\r\n\\![open,x\\e'],
  ['bytes', new Uint8Array([0x5c, 0x68, 0x95, 0x5c, 0x25, 0x6d, 0x6f, 0x6e, 0x74, 0x68, 0x0d, 0x0a, 0x5c, 0x65])],
  ['an empty script', ''],
];
for (const [name, script] of compactScripts)
  test(`parseCompact of ${name} holds what parse gives, field by field`, () => {
    const elements = parse(script);
    const compact = parseCompact(script);
    assert.ok(compact instanceof ParsedScript);
    assert.equal(compact.length, elements.length);
    elements.forEach((e, i) => {
      assert.deepEqual([elementKinds[compact.kindCodes[i]], compact.offsets[i], compact.lengths[i],
                        compact.lines[i], compact.columns[i]],
                       [e.kind, e.offset, e.length, e.line, e.column], `element ${i}`);
      assert.equal(compact.kind(i), e.kind);
    });
    // Texts asked for one by one (the first asked decodes them all), then as objects.
    assert.deepEqual(elements.map((_, i) => compact.text(elements.length - 1 - i)).reverse(),
                     elements.map((e) => e.text));
    assert.deepEqual([...compact], elements);
    assert.deepEqual(compact.toArray(), elements);
    assert.deepEqual(elements.map((_, i) => compact.element(i)), elements);
  });

test('parseCompact refuses an index that is no element', () => {
  const compact = parseCompact('\\h\\e');
  for (const i of [-1, 2, 1.5, NaN, '0'])
    assert.throws(() => compact.text(i), RangeError, String(i));
  assert.throws(() => compact.element(2), /element 2 is not among the 2 elements/);
});

// The one-shot functions keep a parser per set of options: each set must still get its own.
test('one-shot calls under different options each parse as a parser made for them', () => {
  const script = '\\h\\\\%username\\s[0]%month\\e';
  const optionSets = [
    undefined, {}, { leaveEscape: false }, { escapeInvalidMeta: true }, { codePage: 'none' },
    { tags: ['\\h', '\\e'] }, { tags: '\\h\r\n\\e\r\n' }, { tags: ['\\h', '\\e', '\\s%b'] },
    { metas: ['username'] }, { metas: ['month'] }, { tags: 'builtin', metas: 'builtin' },
  ];
  // Twice round, more sets than are kept, so that parsers are also dropped and made again.
  for (let round = 0; round < 2; ++round)
    for (const options of optionSets) {
      const own = new Parser(options);
      assert.deepEqual(parse(script, options), own.parse(script), JSON.stringify(options));
      assert.deepEqual(check(script, options), own.check(script), JSON.stringify(options));
      own.dispose();
    }
  // A wrong option still raises after a parser for the right ones is kept.
  assert.throws(() => parse(script, { leaveEscape: 'false' }), TypeError);
});

test('one-shot calls keep no more memory however many scripts and options they see', () => {
  const script = '\\h\\s[0]こんにちは%username\\e'.repeat(50);
  const big = script.repeat(100);
  const optionSets = Array.from({ length: 12 }, (_, i) => ({ metas: [`meta${i}`] }));
  const run = () => {
    for (const options of optionSets) {
      parse(big, options);
      for (let i = 0; i < 50; ++i) parse(script, options);
      check(script, options);
    }
  };
  run();
  const before = memoryInUse();
  run();
  run();
  // The small results that each kept parser holds vary by a few bytes with the last script it
  // saw; a big script's results (over 100 KB each) kept or leaked would show.
  assert.ok(memoryInUse() - before < 4096, `${memoryInUse() - before} bytes more`);
});

test('a one-shot parse under tag lines the engine refuses raises every time', () => {
  for (let i = 0; i < 3; ++i) assert.throws(() => parse('\\h', { tags: ['q%b'] }), SsParserError);
});
