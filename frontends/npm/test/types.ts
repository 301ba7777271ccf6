// Uses the API as a TypeScript program would; compiled with tsc --noEmit against the package.
import {
  parse, check, Parser, SsParserError, getParam, escapeParam, match, builtinPatterns, catalog,
  checkGhost, type Element, type ElementKind, type Finding, type Fix, type ParseOptions,
  type CheckOptions, type GhostCheck, type GhostFiles, parseCompact, type ParsedScript, type RuleName,
  ruleNames, elementKinds,
} from 'ssparser';

const options: ParseOptions = { codePage: 932, leaveEscape: false, escapeInvalidMeta: true };
const elements: Element[] = parse('\\h\\s[0]hello\\e', options);
const kinds: ElementKind[] = elements.map((e) => e.kind);
const bytes: Element[] = parse(new Uint8Array([0x5c, 0x68]), { encoding: 'cp932', codePage: 'none' });
const findings: Finding[] = check('\\y', { tags: builtinPatterns.tags });
const fixes: (Fix | null)[] = findings.map((f) => f.fix);
const ends: number[] = findings.map((f) => f.endLine * 1000 + f.endColumn);
const parser = new Parser({ metas: ['username'] });
const offsets: number[] = parser.parse('%username').map((e) => e.offset + e.length);
parser.dispose();
try {
  parse('\\h', { tags: 'q' });
} catch (e) {
  if (e instanceof SsParserError) console.log(e.message, e.bytes.length);
}
const texts: string[] = [getParam('\\q[a]', 1), escapeParam('a]', 'none'), catalog[0]?.syntax ?? ''];
const length: number = match('\\s[1]', '\\s%b');
const ghost: GhostFiles = new Map<string, Uint8Array | string>([['ghost/master/yaya.txt', 'dic, a.dic']]);
const checkOptions: CheckOptions = { rules: { 'unknown-tag': 'off', all: 'warning' }, dialect: 'yaya',
                                     path: 'ghost/master/a.dic', ghost };
const inGhost: Finding[] = check('"\\y"', checkOptions);
const perFile: GhostCheck = checkGhost({ 'ghost/master/a.dic': new Uint8Array() }, { dialect: 'auto' });
const firstFile: Finding[] | undefined = perFile.files.get('ghost/master/a.dic');
console.log(inGhost, firstFile, perFile.problems);
console.log(kinds, bytes, findings, fixes, ends, offsets, texts, length);
const compact: ParsedScript = parseCompact('\\h\\e', { codePage: 932 });
const starts: Int32Array = compact.offsets;
const firstKind: ElementKind = compact.kind(0);
const rule: RuleName = findings[0]?.rule ?? ruleNames[0];
const anyRules: Record<string, 'off'> = { 'unknown-tag': 'off' };
const fromRecord: CheckOptions = { rules: anyRules };
try {
  parse('\\h', { tags: 'q' });
} catch (e) {
  if (e instanceof SsParserError) console.log(e.reason, e.engineMessage);
}
// @ts-expect-error: a misspelt rule's name is no rule.
const misspelt: CheckOptions = { rules: { 'unknown-tags': 'off' } };
console.log(compact.toArray(), starts, firstKind, rule, fromRecord, misspelt, elementKinds);

// readGhost's view, typed.
import { readGhost, type GhostView, type GhostSurface } from 'ssparser';
const viewed: GhostView = readGhost({ 'ghost/master/descript.txt': 'name,x\r\n' }, { maxSurfaces: 16 });
const firstSurface: GhostSurface | undefined = viewed.shells[0]?.surfaces[0];
void firstSurface;
