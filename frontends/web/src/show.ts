// What a script shows, worked out from the parser's elements: the balloons of the characters
// that speak, and the steps in which their content appears, each with the time it takes. The
// names and shapes of the tags are the catalog's (formOf, remembered in forms.ts), their
// parameters the engine's (getParam); this file only decides how each one is drawn. It builds
// DOM nodes but starts nothing: the player (player.ts) reveals the steps.
import { getParam, type CatalogForm, type Element, type Finding } from 'ssparser';
import { formOfTag } from './forms.js';

/** What the meta words stand for, from the settings panel. */
export type Words = Readonly<Record<string, string>>;

/** How a piece of text is drawn: what \f[...] set. */
interface Font {
  bold: boolean;
  italic: boolean;
  underline: boolean;
  strike: boolean;
  color: string;
  height: string;
}

const plainFont: Font = { bold: false, italic: false, underline: false, strike: false, color: '', height: '' };

/** A character's balloon: its scope, its nodes, and the surface and balloon it shows. */
export interface Balloon {
  scope: number;
  root: HTMLElement;
  body: HTMLElement;
  label: HTMLElement;
}

/** One step of the show: the nodes it reveals, what it changes, and the time it takes. */
export interface Step {
  nodes: HTMLElement[];
  /** Milliseconds after this step before the next one, at speed 1. */
  after: number;
  /** The player stops after this step until it is told to go on (\x). */
  waitForClick: boolean;
  /** Nodes that this step hides again (\c, \x). */
  clears: HTMLElement[];
  /** What this step changes in a balloon's label (\s, \b): which balloon, what, and to what. */
  labels: [Balloon, 'surface' | 'balloon', string][];
}

export interface Show {
  balloons: Balloon[];
  steps: Step[];
  /** How many elements came after \e and are not shown. */
  afterEnd: number;
}

// Milliseconds that a character of text takes to appear, as the baseware types it.
const charMilliseconds = 50;

const characterNames = ['main character', 'partner'];

function scopeName(scope: number): string {
  return characterNames[scope] ?? `character ${scope}`;
}

// The parameters of a tag written in its form: each bracket that the form has, split at commas
// outside double quotes.
function parameters(text: string, form: CatalogForm): string[] {
  const out: string[] = [];
  const brackets = form.syntax.split('[').length - 1;
  for (let n = 1; n <= brackets; n++) out.push(...splitCommas(getParam(text, n)));
  return out;
}

function splitCommas(content: string): string[] {
  const out: string[] = [];
  let field = '';
  let quoted = false;
  for (const c of content) {
    if (c === '"') quoted = !quoted;
    else if (c === ',' && !quoted) {
      out.push(field);
      field = '';
      continue;
    }
    field += c;
  }
  out.push(field);
  return out.map((f) => (f.length >= 2 && f.startsWith('"') && f.endsWith('"') ? f.slice(1, -1) : f));
}

// The digits written right after a tag's name: "\s5" gives "5".
function digitsAfter(text: string, form: CatalogForm): string {
  return text.slice(form.tag.length);
}

function isOn(flag: string | undefined): boolean {
  return flag === '1' || flag === 'true';
}

function colorOf(args: string[]): string {
  if (args.length >= 3 && args.every((a) => /^\s*\d+\s*$/.test(a))) return `rgb(${args.join(',')})`;
  const c = args[0] ?? '';
  return c === 'default' || c === 'disable' ? '' : c;
}

function waitMilliseconds(text: string, form: CatalogForm): number {
  if (form.tag === '\\w') return Number(digitsAfter(text, form)) * 50 || 0;
  const ms = Number(parameters(text, form)[0]);
  return Number.isFinite(ms) && ms > 0 ? ms : 0;
}

/** What a choice leads to, as the button says it. */
export function choiceTarget(target: string): string {
  if (target.startsWith('script:')) return `runs ${target}`;
  if (/^On/.test(target)) return `raises ${target}`;
  return `choice ${target}`;
}

// A coordinate of \_l: pixels from the text box's top left, or with "@" pixels from where the
// cursor stands. Null when it is neither.
function coordinate(written: string, from: number): number | null {
  const m = /^\s*(@?)\s*([-+]?\d+(?:\.\d+)?)\s*$/.exec(written);
  if (!m) return null;
  return (m[1] ? from : 0) + Number(m[2]);
}

function element(tag: string, className: string, text?: string): HTMLElement {
  const e = document.createElement(tag);
  e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

function catalogLine(form: CatalogForm | null, text: string): string {
  return form ? `${form.syntax} — ${form.summary}` : `${text} — not in the catalog`;
}

// Where \_l put a balloon's cursor, and the box that the text after it goes into.
interface Cursor {
  x: number;
  y: number;
  box: HTMLElement;
}

// Builds the show, step by step, as the elements come.
class Builder {
  readonly balloons = new Map<number, Balloon>();
  readonly steps: Step[] = [];
  afterEnd = 0;
  #scope = 0;
  #font: Font = { ...plainFont };
  #quick = false;
  // Where text goes: the balloon's body, or the choice or anchor that \__q[...] or \_a[...] opened.
  #group: HTMLElement | null = null;
  readonly #cursors = new Map<number, Cursor>();
  // Between \_s and \_s: the scopes that say the text together ('all': every balloon seen so far).
  #together: number[] | 'all' | null = null;
  readonly #findings: Finding[];
  readonly #words: Words;

  constructor(findings: Finding[], words: Words) {
    this.#findings = findings;
    this.#words = words;
  }

  balloon(scope = this.#scope): Balloon {
    let b = this.balloons.get(scope);
    if (b) return b;
    const root = element('section', 'balloon');
    root.dataset.scope = String(scope);
    root.setAttribute('aria-label', `\\p[${scope}]: ${scopeName(scope)}`);
    const head = element('header', 'balloon-head');
    head.append(element('span', 'balloon-scope', `\\p[${scope}] ${scopeName(scope)}`));
    const label = element('span', 'balloon-label');
    head.append(label);
    const body = element('div', 'balloon-body');
    root.append(head, body);
    b = { scope, root, body, label };
    this.balloons.set(scope, b);
    return b;
  }

  #step(after = 0): Step {
    const s: Step = { nodes: [], after, waitForClick: false, clears: [], labels: [] };
    this.steps.push(s);
    return s;
  }

  // Where a balloon's text goes when no choice is open: the box of its last \_l, or its body.
  #target(scope: number): HTMLElement {
    return this.#cursors.get(scope)?.box ?? this.balloon(scope).body;
  }

  #put(node: HTMLElement, after = 0): Step {
    (this.#group ?? this.#target(this.#scope)).append(node);
    const s = this.#step(after);
    s.nodes.push(node);
    return s;
  }

  // Puts what the characters say: in a \_s section, a copy in every other balloon that says it
  // too, all in one step, since they say it at once.
  #say(node: HTMLElement, after = 0): Step {
    const s = this.#put(node, after);
    if (this.#together === null) return s;
    node.classList.add('say-together');
    const scopes = this.#together === 'all' ? [...this.balloons.keys()] : this.#together;
    for (const scope of scopes) {
      if (scope === this.#scope) continue;
      const copy = node.cloneNode(true) as HTMLElement;
      this.#target(scope).append(copy);
      s.nodes.push(copy);
    }
    return s;
  }

  #styled(node: HTMLElement): HTMLElement {
    const f = this.#font;
    if (f.bold) node.style.fontWeight = 'bold';
    if (f.italic) node.style.fontStyle = 'italic';
    const lines = [f.underline ? 'underline' : '', f.strike ? 'line-through' : ''].filter(Boolean);
    if (lines.length) node.style.textDecoration = lines.join(' ');
    if (f.color) node.style.color = f.color;
    if (f.height) node.style.fontSize = /^\d+$/.test(f.height) ? `${f.height}px` : f.height;
    return node;
  }

  text(written: string): void {
    // A line end in the file is not shown; only \n breaks a line.
    const text = written.replace(/\r\n|\r|\n/g, '');
    if (text === '') return;
    this.#say(this.#styled(element('span', 'say', text)), this.#quick ? 0 : text.length * charMilliseconds);
  }

  chip(text: string, title: string, className = 'chip'): Step {
    const c = element('span', className, text);
    c.title = title;
    return this.#put(c);
  }

  error(e: Element): void {
    const finding = this.#findings.find((f) => f.offset <= e.offset && e.offset < f.offset + Math.max(f.length, 1));
    const c = element('mark', 'say-error', e.text);
    c.title = finding ? finding.message : `${e.text} is not a tag that the parser knows`;
    this.#put(c);
  }

  meta(e: Element): void {
    const word = e.text.slice(1);
    const value = this.#words[word];
    if (value !== undefined) {
      const w = this.#styled(element('span', 'say say-word', value));
      w.title = `${e.text} — ${formOfTag(e.text)?.summary ?? ''}`;
      this.#say(w, this.#quick ? 0 : value.length * charMilliseconds);
    } else {
      this.chip(e.text, catalogLine(formOfTag(e.text), e.text), 'chip chip-meta');
    }
  }

  tag(e: Element): boolean {
    const form = formOfTag(e.text);
    if (!form) {
      this.chip(e.text, catalogLine(null, e.text));
      return true;
    }
    const args = () => parameters(e.text, form);
    switch (form.tag) {
      case '\\0':
      case '\\h':
        return this.#switchTo(0);
      case '\\1':
      case '\\u':
        return this.#switchTo(1);
      case '\\p':
        return this.#switchTo(Number(form.syntax.includes('[') ? args()[0] : digitsAfter(e.text, form)) || 0);
      case '\\s':
      case '\\b': {
        const id = form.syntax.includes('[') ? args()[0] : digitsAfter(e.text, form);
        const b = this.balloon();
        const what = form.tag === '\\s' ? 'surface' : 'balloon';
        const s = this.chip(`${what} ${id}`, catalogLine(form, e.text), 'chip chip-surface');
        s.labels.push([b, what, id]);
        return true;
      }
      case '\\n': {
        const a = args()[0];
        const br = element('span', a === 'half' ? 'break break-half' : 'break');
        if (a && a !== 'half' && /^\d+$/.test(a)) br.style.height = `${Number(a) / 100}em`;
        this.#say(br);
        return true;
      }
      case '\\c':
        if (form.syntax === '\\c') this.#clear();
        else this.chip(e.text, catalogLine(form, e.text));
        return true;
      case '\\x': {
        const s = this.chip('click', catalogLine(form, e.text), 'chip chip-wait');
        s.waitForClick = true;
        if (!e.text.includes('noclear')) this.#clear();
        return true;
      }
      case '\\e':
        return false;
      case '\\w':
      case '\\_w':
      case '\\__w': {
        const ms = form.syntax.includes('animation') ? 0 : waitMilliseconds(e.text, form);
        const s = this.chip(`${ms} ms`, catalogLine(form, e.text), 'chip chip-wait');
        s.after = ms;
        return true;
      }
      case '\\_l':
        if (!this.#moveCursor(args())) this.chip(e.text, catalogLine(form, e.text));
        return true;
      case '\\_s':
        if (this.#together !== null) this.#together = null;
        else this.#together = form.syntax.includes('[') ? args().map(Number).filter(Number.isInteger) : 'all';
        this.chip(this.#togetherLabel(), catalogLine(form, e.text), 'chip chip-together');
        return true;
      case '\\t':
        this.chip(`\\t: ${form.summary.replace(/\.$/, '')}`, catalogLine(form, e.text), 'chip chip-note');
        return true;
      case '\\_q':
        this.#quick = !this.#quick;
        this.chip(this.#quick ? 'quick' : 'quick end', catalogLine(form, e.text));
        return true;
      case '\\q':
        this.#choice(e, form, args());
        return true;
      case '\\__q':
      case '\\_a':
        this.#group = null;
        if (form.syntax.includes('[')) this.#openGroup(form, args());
        return true;
      case '\\f':
        this.#setFont(args());
        this.chip(e.text, catalogLine(form, e.text), 'chip chip-font');
        return true;
      default:
        this.chip(e.text, catalogLine(form, e.text));
        return true;
    }
  }

  #switchTo(scope: number): boolean {
    this.#scope = scope;
    this.#group = null;
    // The balloon appears when its character first speaks.
    this.balloon();
    return true;
  }

  #clear(): void {
    const s = this.steps[this.steps.length - 1];
    const body = this.balloon().body;
    for (const n of Array.from(body.children) as HTMLElement[]) if (!s.nodes.includes(n)) s.clears.push(n);
    // A cleared balloon writes from its top left again.
    this.#cursors.delete(this.#scope);
  }

  // \_l[x,y]: the text after it starts at x,y in the text box, in a box placed there. The box is
  // out of the flow, so the body keeps room down to the lowest box from the start: nothing moves
  // while the text in it appears. "@" counts from the last \_l of this balloon: the preview does
  // not measure where flowing text ends.
  #moveCursor(args: string[]): boolean {
    const last = this.#cursors.get(this.#scope);
    const x = coordinate(args[0] ?? '', last?.x ?? 0);
    const y = coordinate(args[1] ?? '', last?.y ?? 0);
    if (x === null || y === null) return false;
    const box = element('span', 'at');
    box.style.left = `${x}px`;
    box.style.top = `${y}px`;
    box.dataset.x = String(x);
    box.dataset.y = String(y);
    const body = this.balloon().body;
    body.append(box);
    const lowest = Math.max(y, Number(body.dataset.lowest ?? 0));
    body.dataset.lowest = String(lowest);
    body.style.minHeight = `calc(${lowest}px + 1.7em)`;
    this.#group = null;
    this.#cursors.set(this.#scope, { x, y, box });
    return true;
  }

  #togetherLabel(): string {
    if (this.#together === null) return 'together end';
    if (this.#together === 'all') return 'all together';
    return `together: ${this.#together.map((n) => `\\p[${n}]`).join(' ')}`;
  }

  #choice(e: Element, form: CatalogForm, args: string[]): void {
    const idFirst = form.syntax.startsWith('\\q[<ID') || /^\\q<n/.test(form.syntax);
    const [title, target] = idFirst ? [args[1] ?? '', args[0] ?? ''] : [args[0] ?? '', args[1] ?? ''];
    // A script to run is the rest of the parameter, commas and all.
    if (!idFirst && target.startsWith('script:')) {
      this.#put(this.#button(title, args.slice(1).join(','), e.text));
      return;
    }
    this.#put(this.#button(title, target, e.text));
  }

  #button(title: string, target: string, source: string): HTMLElement {
    const b = this.#styled(element('button', 'choice')) as HTMLButtonElement;
    b.type = 'button';
    b.dataset.target = target;
    b.title = `${source}: ${choiceTarget(target)}`;
    b.append(element('span', 'choice-title', title), element('span', 'choice-target', `→ ${choiceTarget(target)}`));
    return b;
  }

  #openGroup(form: CatalogForm, args: string[]): void {
    const group = this.#button('', args[0] ?? '', form.syntax);
    group.classList.add(form.tag === '\\_a' ? 'anchor' : 'choice-text');
    const title = group.querySelector('.choice-title') as HTMLElement;
    this.#put(group);
    this.#group = title;
  }

  #setFont(args: string[]): void {
    const [what, ...value] = args;
    const f = this.#font;
    if (what === 'default') this.#font = { ...plainFont };
    else if (what === 'bold') f.bold = isOn(value[0]);
    else if (what === 'italic') f.italic = isOn(value[0]);
    else if (what === 'underline') f.underline = isOn(value[0]);
    else if (what === 'strike') f.strike = isOn(value[0]);
    else if (what === 'color') f.color = colorOf(value);
    else if (what === 'height') f.height = value[0] === 'default' ? '' : (value[0] ?? '');
  }
}

/** The show of a script's elements, with the checker's findings for its error elements. */
export function buildShow(elements: Element[], findings: Finding[], words: Words): Show {
  const b = new Builder(findings, words);
  let i = 0;
  for (; i < elements.length; i++) {
    const e = elements[i];
    if (e.kind === 'text') b.text(e.text);
    else if (e.kind === 'meta') b.meta(e);
    else if (e.kind === 'error') b.error(e);
    else if (!b.tag(e)) break;
  }
  b.afterEnd = i < elements.length ? elements.length - i - 1 : 0;
  if (b.balloons.size === 0) b.balloon(0);
  const balloons = [...b.balloons.values()].sort((x, y) => x.scope - y.scope);
  return { balloons, steps: b.steps, afterEnd: b.afterEnd };
}
