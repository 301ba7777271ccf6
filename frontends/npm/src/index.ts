// The package's API over the WebAssembly engine: JavaScript values in, the engine's and the
// checker's results out. Every rule of the language is the engine's; this file only checks
// arguments, moves bytes in and out of the module's memory and builds plain objects.
import { native } from './native.js';

export * from './ghost.js';

// The names that the API gives to the module's numbers, each list in the order of the engine's
// enum (ElementKind in language/element_kinds.h, Severity in the checker): the one place where
// a number from the module becomes a name.
const kinds = ['tag', 'meta', 'error', 'text'] as const;
const severities = ['error', 'warning'] as const;

/** The kind of a parsed element. */
export type ElementKind = (typeof kinds)[number];

/** The kinds of element in the order of ParsedScript.kindCodes. */
export const elementKinds: readonly ElementKind[] = Object.freeze([...kinds]);

declare global {
  interface SymbolConstructor {
    /** The method that a `using` declaration calls at the end of its block (Node 18.18 and
     * 20.4 have it; declared here so that the types need no lib that declares it). */
    readonly dispose: unique symbol;
  }
}

/** One element of a parsed script. */
export interface Element {
  kind: ElementKind;
  /** The element's text, decoded; the script's own characters where it has them. */
  text: string;
  /** Where it begins: UTF-16 units of a string script, bytes of a Uint8Array script. */
  offset: number;
  /** How much of the script it covers, in the same units as offset. */
  length: number;
  /** The line, from 1 (CR LF, LF and a lone CR end a line). */
  line: number;
  /** The column, from 1, in characters. */
  column: number;
}

/** An edit that mends a finding: replace length units at offset by replacement. */
export interface Fix {
  offset: number;
  length: number;
  replacement: string;
  /** Whether `ssparse check --fix` applies it; an unsafe fix is only offered. */
  safe: boolean;
}

/** One thing that the checker found, as `ssparse check --format jsonl` writes it. */
export interface Finding {
  rule: RuleName;
  severity: (typeof severities)[number];
  /** What is wrong and how to fix it, in English. */
  message: string;
  /** Where it begins, in the units of Element.offset. */
  offset: number;
  length: number;
  /** Line and column (from 1) of its first character. */
  line: number;
  column: number;
  /** Line and column just after it. */
  endLine: number;
  endColumn: number;
  /** The script's text at the place. */
  text: string;
  /** The edit that mends it, when the checker knows one for certain; else null. */
  fix: Fix | null;
}

/** Pattern lines: 'builtin' (the default), a text of lines, or the lines one by one. */
export type Patterns = 'builtin' | string | readonly string[];

/** How a Uint8Array script is encoded; 'auto' tells UTF-8 from code page 932 by the bytes. */
export type Encoding = 'auto' | 'cp932' | 'utf-8';

export interface ParserOptions {
  /** Tag pattern lines (default 'builtin'). */
  tags?: Patterns;
  /** Meta pattern lines (default 'builtin'). */
  metas?: Patterns;
  /** Keep the backslash of "\\\\" and "\\%" in text (default true). */
  leaveEscape?: boolean;
  /** Write a "%" that begins no meta word as "\\%" (default false). */
  escapeInvalidMeta?: boolean;
  /** 932: double-byte characters are stepped over whole (default); 'none': every byte alone. */
  codePage?: 932 | 'none';
}

export interface ScriptOptions {
  /** The encoding of a Uint8Array script (default 'auto'); a string needs none. */
  encoding?: Encoding;
}

export type ParseOptions = ParserOptions & ScriptOptions;

/** The name of each rule of `ssparse check`, in the order of its table (`ssparse check
 * --explain all`); the package's tests hold this list to that table. */
export const ruleNames = Object.freeze([
  'unknown-tag', 'zero-byte', 'encoding', 'unclosed-parameter', 'tag-shape', 'empty-choice',
  'unknown-command', 'one-digit', 'fullwidth-character', 'missing-bracket',
  'fullwidth-backslash', 'unknown-meta', 'verbatim-expression', 'choice-label', 'unclosed-call',
  'open-section', 'pattern-syntax', 'pattern-blank', 'pattern-empty', 'pattern-code',
  'pattern-meta-percent', 'pattern-unreachable', 'surfaces-unclosed-block',
  'surfaces-brace-on-name-line', 'surfaces-missing-picture', 'surfaces-unknown-reference',
  'surfaces-mixed-animation-forms', 'surfaces-unknown-word', 'surfaces-duplicate-surface',
  'unknown-surface', 'unknown-animation', 'unknown-bind-part', 'unknown-shell', 'unknown-event',
] as const);

/** A rule of `ssparse check`, by the name users write. */
export type RuleName = (typeof ruleNames)[number];

/** How a rule is reported: at this severity, or not at all. */
export type RuleLevel = 'error' | 'warning' | 'off';

/** A ghost's files: each relative path ("/" or "\\" between names) and its bytes as on disk, or
 * its text (taken as its UTF-8 bytes). */
export type GhostFiles =
  | ReadonlyMap<string, Uint8Array | string>
  | Readonly<Record<string, Uint8Array | string>>;

/** What a check takes beside the parser's options, as `ssparse check` takes it. */
export interface RuleOptions {
  /** Each rule's level by its name ('all' for every rule), applied in the object's order, so
   * that the last word on a rule wins, as `--rule NAME=LEVEL` given in that order. */
  rules?: Readonly<Partial<Record<RuleName | 'all', RuleLevel>>>;
  /** How files hold scripts: 'auto' (the default: as its ghost holds it, else one script),
   * 'plain', or a dialect's name ('yaya'), as `--dialect`. */
  dialect?: string;
}

export interface CheckOptions extends ScriptOptions, RuleOptions {
  /** The script's path, relative to the ghost's files: where it stands among them. */
  path?: string;
  /** The files around the script: a dictionary at path is read with the ghost's other
   * dictionaries, as `ssparse check --stdin-filename PATH` reads it. */
  ghost?: GhostFiles;
}

/** What checkGhost found: each checked file's findings, by its path as given, in path order. */
export interface GhostCheck {
  files: Map<string, Finding[]>;
  /** What kept the check from being whole (a dictionary the configuration loads that is not
   * among the files), one English sentence each. */
  problems: string[];
}

/** The error that the engine raised: its message as it wrote it (in Japanese, as the plug-in
 * gives it to a host script) and what that says in English. */
export class SsParserError extends Error {
  /** The message in code page 932, as the engine raised it. */
  readonly bytes: Uint8Array;
  /** The engine's message, decoded; the same as message. */
  readonly engineMessage: string;
  /** What is wrong, in English: for a faulty tag line, which line, its text and what a tag line
   * begins with. */
  readonly reason: string;
  constructor(message: string, bytes: Uint8Array, reason: string = message) {
    super(message);
    this.name = 'SsParserError';
    this.bytes = bytes;
    this.engineMessage = message;
    this.reason = reason;
  }
}

/** The longest script, in bytes (or UTF-16 units), that a call takes. */
export const maxScriptLength = 256 * 1024 * 1024;

const encodings: Record<Encoding, number> = { auto: 0, cp932: 1, 'utf-8': 2 };
// The fields of a record of the module's parse and of its check (glue/ssparser_glue.cpp).
// The columns of a parse's records (ssp_columns): kinds, offsets, lengths, lines, columns, text
// ends.
const parsedColumns = 6;
const findingFields = 15;
const utf8Decoder = new TextDecoder('utf-8');
const utf8Encoder = new TextEncoder();

enum Status {
  Ok = 0,
  EngineError = 1,
  OutOfMemory = 2,
  Internal = 3,
  BadOption = 4,
}

function heapText(pointer: number, length: number): string {
  return utf8Decoder.decode(native.HEAPU8.subarray(pointer, pointer + length));
}

function helperText(length: number): string {
  return heapText(native._ssp_helper_text(), length);
}

// A block of the module's memory holding bytes, freed by free().
class Block {
  readonly pointer: number;
  readonly length: number;
  constructor(bytes: Uint8Array) {
    this.length = bytes.length;
    // One byte more, so that an empty text still has a block of its own.
    this.pointer = native._malloc(bytes.length + 1);
    if (this.pointer === 0) throw new RangeError('ssparser: out of memory for the script');
    native.HEAPU8.set(bytes, this.pointer);
    native.HEAPU8[this.pointer + bytes.length] = 0;
  }
  free(): void {
    native._free(this.pointer);
  }
}

function withBlocks<T>(texts: Uint8Array[], work: (blocks: Block[]) => T): T {
  const blocks: Block[] = [];
  try {
    for (const t of texts) blocks.push(new Block(t));
    return work(blocks);
  } finally {
    for (const b of blocks) b.free();
  }
}

function hasLoneSurrogate(text: string): boolean {
  const wellFormed = (text as { isWellFormed?: () => boolean }).isWellFormed;
  if (typeof wellFormed === 'function') return !wellFormed.call(text);
  return /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/.test(text);
}

// Refuses a string that is too long or has no UTF-8 form, rather than changing it.
function checkEncodable(text: string, what: string): void {
  if (text.length > maxScriptLength)
    throw new RangeError(`ssparser: ${what} is ${text.length} UTF-16 units long; at most ` +
                         `${maxScriptLength} are taken`);
  if (hasLoneSurrogate(text))
    throw new TypeError(`ssparser: ${what} holds a lone surrogate, which no encoding can ` +
                        'write; pair it or remove it');
}

// A string as UTF-8; a string that has no UTF-8 form is refused rather than changed.
function utf8Of(text: string, what: string): Uint8Array {
  checkEncodable(text, what);
  return utf8Encoder.encode(text);
}

// The longest string that is encoded straight into the module's memory, into room for three
// bytes a UTF-16 unit; a longer one is encoded first, so that its room is no larger than it.
const encodedInPlace = 16 * 1024;

// Writes script as UTF-8 into the parser's room for the next call's script (ssp_input) and
// returns how many bytes it takes there.
function writeScriptString(handle: number, script: string): number {
  if (script.length <= encodedInPlace) {
    const room = script.length * 3;
    const at = inputRoom(handle, room);
    return utf8Encoder.encodeInto(script, native.HEAPU8.subarray(at, at + room)).written;
  }
  return writeScriptBytes(handle, utf8Encoder.encode(script));
}

// Copies bytes into the parser's room for the next call's script.
function writeScriptBytes(handle: number, bytes: Uint8Array): number {
  native.HEAPU8.set(bytes, inputRoom(handle, bytes.length));
  return bytes.length;
}

// Where the parser's room for length bytes of the next call's script begins.
function inputRoom(handle: number, length: number): number {
  const at = native._ssp_input(handle, length);
  if (at === 0) throw new RangeError('ssparser: out of memory for the script');
  return at;
}

// The module's memory as 32-bit integers, made again when the memory grows.
let heap32 = new Int32Array(native.HEAPU8.buffer);
function heapInt32(): Int32Array {
  if (heap32.buffer !== native.HEAPU8.buffer) heap32 = new Int32Array(native.HEAPU8.buffer);
  return heap32;
}

interface ScriptBytes {
  bytes: Uint8Array;
  encoding: number;
  utf16: boolean;
}

function refuseZeroByte(at: number): never {
  throw new TypeError(`ssparser: the script holds a zero byte at byte ${at}, where the ` +
                      'engine would stop reading; remove it or use check()');
}

function scriptBytes(script: unknown, options: ScriptOptions): ScriptBytes {
  if (typeof script === 'string') {
    return { bytes: utf8Of(script, 'the script'), encoding: encodings['utf-8'], utf16: true };
  }
  if (script instanceof Uint8Array) {
    if (script.length > maxScriptLength)
      throw new RangeError(`ssparser: the script is ${script.length} bytes long; at most ` +
                           `${maxScriptLength} are taken`);
    const encoding = options.encoding ?? 'auto';
    return { bytes: script, encoding: encodings[encoding], utf16: false };
  }
  throw new TypeError(`ssparser: the script must be a string or a Uint8Array, not ${typeName(script)}`);
}

function typeName(value: unknown): string {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'an array';
  return typeof value === 'object' ? 'an object' : `a ${typeof value}`;
}

function optionObject<T extends object>(options: unknown, what: string): Partial<T> {
  if (options === undefined) return {};
  if (typeof options !== 'object' || options === null || Array.isArray(options))
    throw new TypeError(`ssparser: ${what} must be an object, not ${typeName(options)}`);
  return options as Partial<T>;
}

function checkBoolean(value: unknown, name: string): void {
  if (value !== undefined && typeof value !== 'boolean')
    throw new TypeError(`ssparser: option ${name} must be true or false, not ${typeName(value)}`);
}

function checkScriptOptions(o: Partial<ScriptOptions>): void {
  if (o.encoding !== undefined && !Object.hasOwn(encodings, o.encoding as string)) {
    if (typeof o.encoding !== 'string')
      throw new TypeError(`ssparser: option encoding must be a string, not ${typeName(o.encoding)}`);
    throw new RangeError(`ssparser: option encoding is '${o.encoding}'; use 'auto', 'cp932' or 'utf-8'`);
  }
}

function patternText(patterns: unknown, builtin: string, name: string): string {
  if (patterns === undefined || patterns === 'builtin') return builtin;
  if (typeof patterns === 'string') return patterns;
  if (Array.isArray(patterns) && patterns.every((l) => typeof l === 'string'))
    return patterns.map((l) => l + '\r\n').join('');
  throw new TypeError(`ssparser: option ${name} must be 'builtin', a string of lines or an ` +
                      `array of strings, not ${typeName(patterns)}`);
}

/** The built-in pattern sets, one line an entry. */
export const builtinPatterns: { readonly tags: readonly string[]; readonly metas: readonly string[] } = {
  tags: Object.freeze(lines(helperText(native._ssp_builtin(0)))),
  metas: Object.freeze(lines(helperText(native._ssp_builtin(1)))),
};

function lines(text: string): string[] {
  const all = text.split(/\r\n|\n|\r/);
  if (all.length > 0 && all[all.length - 1] === '') all.pop();
  return all;
}

const builtinTagText = builtinPatterns.tags.map((l) => l + '\r\n').join('');
const builtinMetaText = builtinPatterns.metas.map((l) => l + '\r\n').join('');

// Frees the module's parser of a Parser that was dropped without dispose().
const finalizer =
  typeof FinalizationRegistry === 'function'
    ? new FinalizationRegistry<number>((handle) => native._ssp_parser_delete(handle))
    : undefined;

/** The elements of a parsed script as the module laid them out: each field in a typed array,
 * element i at index i, and the texts decoded when one is first asked for. element(i), the
 * iterator and toArray() make Element objects. */
export class ParsedScript implements Iterable<Element> {
  /** How many elements there are. */
  readonly length: number;
  /** Each element's kind, as its index in elementKinds. */
  readonly kindCodes: Int32Array;
  /** Where each element begins: UTF-16 units of a string script, bytes of a Uint8Array. */
  readonly offsets: Int32Array;
  /** How much of the script each element covers, in the same units. */
  readonly lengths: Int32Array;
  /** Each element's line, from 1. */
  readonly lines: Int32Array;
  /** Each element's column, from 1, in characters. */
  readonly columns: Int32Array;
  // Where each element's text ends in the decoded text, which holds them one after another;
  // or, where the texts are the script's own, in the script.
  readonly #textEnds: Int32Array;
  #utf8: Uint8Array | null;
  #text = '';
  // Whether #text is the script itself, each element's text at its offset.
  readonly #textIsScript: boolean;

  /** Made by parseCompact from the module's columns and the UTF-8 of the texts (or the script
   * string, where every text is the script's own at its offset); not meant to be called
   * otherwise. */
  constructor(count: number, columns: Int32Array, texts: Uint8Array | string) {
    this.length = count;
    // A copy of each column of its own: for a short script, six arrays of a few elements cost
    // less than views into one (bench/npm/README.md), and columns may be the module's memory.
    const column = (c: number) => columns.slice(c * count, (c + 1) * count);
    this.kindCodes = column(0);
    this.offsets = column(1);
    this.lengths = column(2);
    this.lines = column(3);
    this.columns = column(4);
    this.#textEnds = column(5);
    this.#textIsScript = typeof texts === 'string';
    if (typeof texts === 'string') {
      this.#utf8 = null;
      this.#text = texts;
    } else {
      this.#utf8 = texts;
    }
  }

  /** The kind of element i. */
  kind(i: number): ElementKind {
    return kinds[this.kindCodes[this.#index(i)]!]!;
  }

  /** The text of element i, decoded (the texts are decoded together the first time). */
  text(i: number): string {
    this.#index(i);
    return this.#allText().slice(this.#textBegin(i), this.#textEnds[i]);
  }

  /** Element i as an object. */
  element(i: number): Element {
    this.#index(i);
    return this.#element(i, this.#allText());
  }

  /** Every element as an object, as Parser.parse gives them. */
  toArray(): Element[] {
    const text = this.#allText();
    const elements: Element[] = new Array(this.length);
    for (let i = 0; i < this.length; ++i) elements[i] = this.#element(i, text);
    return elements;
  }

  *[Symbol.iterator](): IterableIterator<Element> {
    const text = this.#allText();
    for (let i = 0; i < this.length; ++i) yield this.#element(i, text);
  }

  #element(i: number, text: string): Element {
    return {
      kind: kinds[this.kindCodes[i]!]!,
      text: text.slice(this.#textBegin(i), this.#textEnds[i]),
      offset: this.offsets[i]!,
      length: this.lengths[i]!,
      line: this.lines[i]!,
      column: this.columns[i]!,
    };
  }

  #textBegin(i: number): number {
    if (this.#textIsScript) return this.offsets[i]!;
    return i === 0 ? 0 : this.#textEnds[i - 1]!;
  }

  #allText(): string {
    if (this.#utf8 !== null) {
      this.#text = utf8Decoder.decode(this.#utf8);
      this.#utf8 = null;
    }
    return this.#text;
  }

  #index(i: number): number {
    if (!Number.isInteger(i) || i < 0 || i >= this.length)
      throw new RangeError(`ssparser: element ${String(i)} is not among the ${this.length} elements`);
    return i;
  }
}

// What a parser is made of, its options checked: its pattern lines (null for the built-in
// ones) and the module's flags of its switches.
interface ParserSettings {
  tags: string | null;
  metas: string | null;
  flags: number;
}

function parserSettings(options: unknown): ParserSettings {
  const o = optionObject<ParserOptions>(options, 'the options');
  checkBoolean(o.leaveEscape, 'leaveEscape');
  checkBoolean(o.escapeInvalidMeta, 'escapeInvalidMeta');
  const codePage932 = isCodePage932(o.codePage, 'option codePage');
  checkScriptOptions(o as Partial<ScriptOptions>);
  const builtin = (p: unknown) => p === undefined || p === 'builtin';
  return {
    tags: builtin(o.tags) ? null : patternText(o.tags, builtinTagText, 'tags'),
    metas: builtin(o.metas) ? null : patternText(o.metas, builtinMetaText, 'metas'),
    flags: ((o.leaveEscape ?? true) ? 1 : 0) | (o.escapeInvalidMeta ? 2 : 0) | (codePage932 ? 4 : 0),
  };
}

/** A parser that keeps its compiled pattern lists for many parses. Call dispose() when done. */
export class Parser {
  #handle: number;
  /** Frees the parser, as dispose() does, at the end of a `using` block (where the runtime has
   * Symbol.dispose). */
  declare [Symbol.dispose]: () => void;

  constructor(options?: ParserOptions) {
    const settings = parserSettings(options);
    const tags = utf8Of(settings.tags ?? builtinTagText, 'the tag patterns');
    const metas = utf8Of(settings.metas ?? builtinMetaText, 'the meta patterns');
    this.#handle = withBlocks([tags, metas], ([t, m]) =>
      native._ssp_parser_new(t.pointer, t.length, m.pointer, m.length, settings.flags));
    if (this.#handle === 0) throw new RangeError('ssparser: out of memory for a parser');
    finalizer?.register(this, this.#handle, this);
  }

  /** Splits script into elements; raises SsParserError for a tag line the engine refuses. */
  parse(script: string | Uint8Array, options?: ScriptOptions): Element[] {
    return this.parseCompact(script, options).toArray();
  }

  /** Splits script into elements as parse() does, kept in typed arrays (ParsedScript): no object
   * is made for an element until one is asked for. */
  parseCompact(script: string | Uint8Array, options?: ScriptOptions): ParsedScript {
    const handle = this.#live();
    const o = optionObject<ScriptOptions>(options, 'the options');
    checkScriptOptions(o);
    if (typeof script === 'string') {
      checkEncodable(script, 'the script');
      const zero = script.indexOf('\0');
      if (zero >= 0) refuseZeroByte(utf8Encoder.encode(script.slice(0, zero)).length);
      const length = writeScriptString(handle, script);
      this.#result(native._ssp_parse(handle, native._ssp_input(handle, length), length,
                                     encodings['utf-8'], 1));
      return this.#parsed(script);
    }
    const input = scriptBytes(script, o);
    const zero = input.bytes.indexOf(0);
    if (zero >= 0) refuseZeroByte(zero);
    const length = writeScriptBytes(handle, input.bytes);
    this.#result(native._ssp_parse(handle, native._ssp_input(handle, length), length,
                                   input.encoding, 0));
    return this.#parsed(null);
  }

  /** The checker's findings for script, the same as `ssparse check --format jsonl` gives. */
  check(script: string | Uint8Array, options?: CheckOptions): Finding[] {
    const handle = this.#live();
    const o = optionObject<CheckOptions>(options, 'the options');
    checkScriptOptions(o);
    const input = scriptBytes(script, o);
    const request = checkRequest(o, o.path);
    if (o.ghost !== undefined) this.#addFiles(ghostEntries(o.ghost));
    withBlocks([input.bytes, request], ([b, r]) =>
      this.#result(native._ssp_check(handle, b.pointer, b.length, input.encoding,
                                     input.utf16 ? 1 : 0, r.pointer, r.length)));
    return this.#findings(0, native._ssp_record_count(handle), this.#records(findingFields));
  }

  /** The findings of every file of a ghost given as files, the same as `ssparse check FOLDER
   * --format jsonl --max-per-file 0` gives for a folder that holds them. */
  checkGhost(files: GhostFiles, options?: ScriptOptions & RuleOptions): GhostCheck {
    const handle = this.#live();
    const o = optionObject<ScriptOptions & RuleOptions>(options, 'the options');
    checkScriptOptions(o);
    const request = checkRequest(o, undefined);
    const entries = ghostEntries(files);
    const encoding = encodings[o.encoding ?? 'auto'];
    this.#addFiles(entries);
    withBlocks([request], ([r]) =>
      this.#result(native._ssp_check_files(handle, encoding, r.pointer, r.length)));
    const all = this.#records(findingFields);
    const table = new Int32Array(native.HEAPU8.buffer, native._ssp_file_table(handle),
                                 native._ssp_file_count(handle) * 3).slice();
    const checked = new Map<string, Finding[]>();
    for (let t = 0; t < table.length; t += 3)
      checked.set(entries[table[t]!]![0], this.#findings(table[t + 1]!, table[t + 2]!, all));
    return { files: checked, problems: this.#problems() };
  }

  /** Frees the parser's memory in the module; the parser cannot be used afterwards. */
  dispose(): void {
    if (this.#handle === 0) return;
    finalizer?.unregister(this);
    native._ssp_parser_delete(this.#handle);
    this.#handle = 0;
  }

  // Hands the module the files of the next check, which takes them.
  #addFiles(entries: readonly (readonly [string, Uint8Array, boolean])[]): void {
    // Every path is encoded before the first file goes in, so that a path that cannot be
    // leaves none of the files behind for a later check.
    const paths = entries.map(([path]) => utf8Of(path, 'a path of the files'));
    for (const [i, [, bytes, fromString]] of entries.entries()) {
      const status = withBlocks([paths[i]!, bytes], ([p, b]) =>
        native._ssp_add_file(this.#handle, p.pointer, p.length, b.pointer, b.length,
                             fromString ? 1 : 0));
      if (status !== Status.Ok) throw new RangeError('ssparser: out of memory for the files');
    }
  }

  #problems(): string[] {
    const handle = this.#handle;
    return JSON.parse(heapText(native._ssp_problems(handle), native._ssp_problems_length(handle))) as string[];
  }

  #live(): number {
    if (this.#handle === 0) throw new TypeError('ssparser: this parser was disposed');
    return this.#handle;
  }

  #result(status: number): void {
    if (status === Status.Ok) return;
    if (status === Status.OutOfMemory) throw new RangeError('ssparser: out of memory for the script');
    const handle = this.#handle;
    const text = heapText(native._ssp_error_text(handle), native._ssp_error_text_length(handle));
    if (status === Status.BadOption) throw new RangeError(`ssparser: ${text}`);
    if (status !== Status.EngineError) throw new Error(`ssparser: internal error: ${text}`);
    const at = native._ssp_error(handle);
    const bytes = native.HEAPU8.slice(at, at + native._ssp_error_length(handle));
    throw new SsParserError(text, bytes,
                            heapText(native._ssp_error_reason(handle), native._ssp_error_reason_length(handle)));
  }

  // The records of the last call, fields to a record, copied out of the module's memory, and
  // the text that they point into.
  #records(fields: number): { count: number; records: Int32Array; text: string } {
    const handle = this.#handle;
    const count = native._ssp_record_count(handle);
    const records = new Int32Array(native.HEAPU8.buffer, native._ssp_records(handle), count * fields)
      .slice();
    const text = heapText(native._ssp_text(handle), native._ssp_text_length(handle));
    return { count, records, text };
  }

  // The elements of the last parse, copied out of the module's memory as its columns (by
  // ParsedScript), with
  // the UTF-8 text that they point into, or script where the texts are its own.
  #parsed(script: string | null): ParsedScript {
    const handle = this.#handle;
    const count = native._ssp_record_count(handle);
    const at = native._ssp_columns(handle) >> 2;
    // A view: ParsedScript copies each column out of it.
    const columns = heapInt32().subarray(at, at + count * parsedColumns);
    if (script !== null && native._ssp_texts_are_script(handle) !== 0)
      return new ParsedScript(count, columns, script);
    const text = native._ssp_text(handle);
    return new ParsedScript(count, columns,
                            native.HEAPU8.slice(text, text + native._ssp_text_length(handle)));
  }

  /** Frees the memory in the module that the last call's results hold beyond a short
   * script's (they are copied out already), so that a parser kept idle holds little more than
   * its pattern lists. */
  releaseResults(): void {
    if (this.#handle !== 0) native._ssp_release_results(this.#handle);
  }

  // The findings of count records from the first, of the records of the last call.
  #findings(first: number, count: number,
            { records, text }: { records: Int32Array; text: string }): Finding[] {
    const findings: Finding[] = new Array(count);
    for (let i = 0, r = first * findingFields; i < count; ++i, r += findingFields) {
      const fix = records[r + 7]!;
      const texts = r + 10;
      findings[i] = {
        rule: text.slice(records[texts], records[texts + 1]) as RuleName,
        severity: severities[records[r]!]!,
        message: text.slice(records[texts + 1], records[texts + 2]),
        offset: records[r + 1]!,
        length: records[r + 2]!,
        line: records[r + 3]!,
        column: records[r + 4]!,
        endLine: records[r + 5]!,
        endColumn: records[r + 6]!,
        text: text.slice(records[texts + 2], records[texts + 3]),
        fix: fix < 0 ? null : {
          offset: records[r + 8]!,
          length: records[r + 9]!,
          replacement: text.slice(records[texts + 3], records[texts + 4]),
          safe: fix === 1,
        },
      };
    }
    return findings;
  }
}

// Symbol.dispose, where the runtime has it, frees the parser at the end of a `using` block.
const symbolDispose = (Symbol as { dispose?: symbol }).dispose;
if (symbolDispose !== undefined)
  Object.defineProperty(Parser.prototype, symbolDispose, {
    value(this: Parser) {
      this.dispose();
    },
  });

// The parsers of the one-shot functions, by their options, so that a call does not compile its
// pattern lists again: made per call, parse() of a short script took 5 times a reused parser's
// time (bench/npm). The least recently used goes when there are more than keptParsers.
const defaultParsers = new Map<string, Parser>();
const keptParsers = 8;

function parserKey({ tags, metas, flags }: ParserSettings): string {
  const lines = (p: string | null) => (p === null ? '-' : `${p.length}:${p}`);
  return `${flags}|${lines(tags)}|${lines(metas)}`;
}

function defaultParser(options: ParserOptions | undefined): Parser {
  const key = options === undefined ? '' : parserKey(parserSettings(options));
  let parser = defaultParsers.get(key);
  if (parser !== undefined) {
    defaultParsers.delete(key);
  } else {
    parser = new Parser(options);
    if (defaultParsers.size >= keptParsers) {
      const [oldest, kept] = defaultParsers.entries().next().value!;
      defaultParsers.delete(oldest);
      kept.dispose();
    }
  }
  defaultParsers.set(key, parser);
  return parser;
}

// The engine raises a faulty tag line once, when it first compiles the lines, and takes them as
// they are after that: a parser whose lines it refused is dropped, so that each call raises.
function once<T>(options: ParserOptions | undefined, work: (parser: Parser) => T): T {
  const parser = defaultParser(options);
  try {
    return work(parser);
  } catch (e) {
    if (e instanceof SsParserError) dropDefaultParser(parser);
    throw e;
  } finally {
    parser.releaseResults();
  }
}

function dropDefaultParser(parser: Parser): void {
  for (const [key, kept] of defaultParsers)
    if (kept === parser) defaultParsers.delete(key);
  parser.dispose();
}

/** Splits script into elements under options; see Parser. */
export function parse(script: string | Uint8Array, options?: ParseOptions): Element[] {
  return once(options, (p) => p.parse(script, options));
}

/** Splits script into elements kept in typed arrays under options; see Parser.parseCompact. */
export function parseCompact(script: string | Uint8Array, options?: ParseOptions): ParsedScript {
  return once(options, (p) => p.parseCompact(script, options));
}

/** The checker's findings for script under options; see Parser.check. */
export function check(script: string | Uint8Array, options?: ParserOptions & CheckOptions): Finding[] {
  return once(options, (p) => p.check(script, options));
}

/** The findings of every file of a ghost given as files, under options; see Parser.checkGhost. */
export function checkGhost(files: GhostFiles,
                           options?: ParserOptions & ScriptOptions & RuleOptions): GhostCheck {
  return once(options, (p) => p.checkGhost(files, options));
}

const ruleLevels: readonly string[] = ['error', 'warning', 'off'];

// A check's request as the module reads it (glue's ParseRequest): the dialect, the path, then one
// NAME=LEVEL a line. The module says what is wrong with a rule's name or a dialect.
function checkRequest(o: Partial<CheckOptions>, path: unknown): Uint8Array {
  if (o.dialect !== undefined && typeof o.dialect !== 'string')
    throw new TypeError(`ssparser: option dialect must be a string, not ${typeName(o.dialect)}`);
  if (path !== undefined && typeof path !== 'string')
    throw new TypeError(`ssparser: option path must be a string, not ${typeName(path)}`);
  const lines = [o.dialect ?? 'auto', path ?? ''];
  for (const [name, level] of Object.entries(optionObject<Record<string, unknown>>(o.rules, 'option rules'))) {
    if (typeof level !== 'string')
      throw new TypeError(`ssparser: option rules.${name} must be 'error', 'warning' or 'off', not ${typeName(level)}`);
    if (!ruleLevels.includes(level))
      throw new RangeError(`ssparser: option rules.${name} is '${level}'; use 'error', 'warning' or 'off'`);
    lines.push(`${name}=${level}`);
  }
  if (lines.some((l) => /[\r\n]/.test(l)))
    throw new RangeError('ssparser: a dialect, path or rule name holds a line end');
  return utf8Of(lines.join('\n'), 'the options');
}

// The files of a ghost as [path, bytes, whether a string gave them], in the order given.
function ghostEntries(files: unknown): [string, Uint8Array, boolean][] {
  let pairs: [unknown, unknown][];
  if (files instanceof Map) pairs = [...files.entries()];
  else if (typeof files === 'object' && files !== null && !Array.isArray(files) && !(files instanceof Uint8Array))
    pairs = Object.entries(files);
  else
    throw new TypeError(`ssparser: the files must be a Map or an object of paths, not ${typeName(files)}`);
  return pairs.map(([path, value]) => {
    if (typeof path !== 'string')
      throw new TypeError(`ssparser: a path of the files must be a string, not ${typeName(path)}`);
    if (typeof value === 'string') return [path, utf8Of(value, `the file ${path}`), true];
    if (value instanceof Uint8Array) {
      if (value.length > maxScriptLength)
        throw new RangeError(`ssparser: the file ${path} is ${value.length} bytes long; at most ` +
                             `${maxScriptLength} are taken`);
      return [path, value, false];
    }
    throw new TypeError(`ssparser: the file ${path} must be a string or a Uint8Array, not ${typeName(value)}`);
  });
}

function textArgument(value: unknown, name: string): Uint8Array {
  if (typeof value !== 'string')
    throw new TypeError(`ssparser: ${name} must be a string, not ${typeName(value)}`);
  return utf8Of(value, name);
}

// Whether codePage (932, the default, or 'none') asks for double-byte characters.
function isCodePage932(codePage: unknown, name: string): boolean {
  if (codePage === undefined || codePage === 932) return true;
  if (codePage === 'none') return false;
  if (typeof codePage !== 'number' && typeof codePage !== 'string')
    throw new TypeError(`ssparser: ${name} must be 932 or 'none', not ${typeName(codePage)}`);
  const shown = typeof codePage === 'string' ? `'${codePage}'` : String(codePage);
  throw new RangeError(`ssparser: ${name} is ${shown}; use 932 or 'none'`);
}

function codePageFlag(codePage: unknown): number {
  return isCodePage932(codePage, 'codePage') ? 1 : 0;
}

/** The content of the n-th bracketed parameter (from 1) of text with its escapes undone. */
export function getParam(text: string, n: number, codePage?: 932 | 'none'): string {
  const bytes = textArgument(text, 'the text');
  if (!Number.isInteger(n)) throw new TypeError(`ssparser: n must be an integer, not ${String(n)}`);
  const index = Math.max(-1, Math.min(n, 0x7fffffff));
  const flag = codePageFlag(codePage);
  return withBlocks([bytes], ([b]) => helperText(native._ssp_get_param(b.pointer, b.length, index, flag)));
}

/** text with every backslash doubled and every "]" escaped, ready to be a parameter. */
export function escapeParam(text: string, codePage?: 932 | 'none'): string {
  const bytes = textArgument(text, 'the text');
  const flag = codePageFlag(codePage);
  return withBlocks([bytes], ([b]) => helperText(native._ssp_escape_param(b.pointer, b.length, flag)));
}

/** How many UTF-16 units at the start of subject the whole pattern matches; 0 for none. */
export function match(subject: string, pattern: string, codePage?: 932 | 'none'): number {
  const s = textArgument(subject, 'the subject');
  const p = textArgument(pattern, 'the pattern');
  const flag = codePageFlag(codePage);
  return withBlocks([s, p], ([sb, pb]) =>
    native._ssp_match(sb.pointer, sb.length, pb.pointer, pb.length, flag));
}

/** A file's text and how it was encoded, as `decode` read it. */
export interface DecodedFile {
  text: string;
  encoding: 'cp932' | 'utf-8';
  /** Whether a UTF-8 file began with a byte order mark, which text leaves out. */
  bom: boolean;
}

/** bytes read as `ssparse` reads a file: 'auto' tells UTF-8 from code page 932; what is no
 * character of the encoding becomes U+FFFD. */
export function decode(bytes: Uint8Array, encoding: Encoding = 'auto'): DecodedFile {
  if (!(bytes instanceof Uint8Array))
    throw new TypeError(`ssparser: the bytes must be a Uint8Array, not ${typeName(bytes)}`);
  checkScriptOptions({ encoding });
  const form = withBlocks([bytes], ([b]) => native._ssp_decode(b.pointer, b.length, encodings[encoding]));
  const text = helperText(native._ssp_helper_length());
  return { text, encoding: form === 0 ? 'cp932' : 'utf-8', bom: form === 1 };
}

/** text as the bytes of a file in encoding; in code page 932 a character without a form there
 * becomes the placeholder 〓. */
export function encode(text: string, encoding: 'cp932' | 'utf-8', bom = false): Uint8Array {
  const utf8 = utf8Of(text, 'the text');
  if (encoding === 'utf-8') {
    if (!bom) return utf8;
    const out = new Uint8Array(utf8.length + 3);
    out.set([0xef, 0xbb, 0xbf]);
    out.set(utf8, 3);
    return out;
  }
  if (encoding !== 'cp932') throw new RangeError(`ssparser: encoding is '${String(encoding)}'; use 'cp932' or 'utf-8'`);
  return withBlocks([utf8], ([b]) => {
    const length = native._ssp_encode_cp932(b.pointer, b.length);
    return native.HEAPU8.slice(native._ssp_helper_text(), native._ssp_helper_text() + length);
  });
}

/** One documented form of a tag or meta word. */
export interface CatalogForm {
  tag: string;
  syntax: string;
  summary: string;
  family: string;
}

/** Every documented form of the tags and meta words, sorted by name. */
export const catalog: readonly CatalogForm[] = Object.freeze(
  (JSON.parse(helperText(native._ssp_catalog())) as CatalogForm[]).map((f) => Object.freeze(f)));

/** The catalog's first form that takes the tag or meta word at the start of text, as the
 * checker reads it (the longest name, its digits and the brackets its forms take); null when
 * none does. */
export function formOf(text: string): CatalogForm | null {
  const bytes = textArgument(text, 'the text');
  const index = withBlocks([bytes], ([b]) => native._ssp_form_of(b.pointer, b.length));
  return index < 0 ? null : catalog[index];
}

/** Bytes of the module's memory in use now: what a leak check compares. */
export function memoryInUse(): number {
  return native._ssp_heap_in_use();
}
