// The editor's view of a script, all from the package: token classes from the parser's elements,
// diagnostics from the checker, the catalog's line on hover, and the catalog's tags and meta
// words as completions. The script is parsed once per change; every extension reads that parse.
// The check runs in the page's worker, so typing never waits for it; the last findings stay (moved
// with the edits) until the next ones come.
import { catalog, parse, type Element, type Finding } from 'ssparser';
import { formOfTag } from './forms.js';
import type { Work } from './work/client.js';
import { StateField, type EditorState, type Extension, RangeSetBuilder, type Text, type Transaction } from '@codemirror/state';
import { Decoration, EditorView, hoverTooltip, type DecorationSet } from '@codemirror/view';
import { linter, setDiagnostics, type Diagnostic } from '@codemirror/lint';
import { autocompletion, type CompletionContext, type CompletionResult } from '@codemirror/autocomplete';

/** A script as parsed: what highlighting, hover and the preview read. */
export interface Reading {
  elements: Element[];
}

/** The checker's findings for a script, and how long the check took. */
export interface Checked {
  findings: Finding[];
  elements: Element[];
  milliseconds: number;
  /** What the package raised instead of checking, if it did; else ''. */
  failure: string;
}

// The engine stops reading at a zero byte; ssparse gives it a space there, and so does the page.
function scriptOf(doc: Text): string {
  return doc.toString().replace(/\0/g, ' ');
}

// A script the package refuses (one with a lone surrogate) has no elements; the check says why.
function read(state: EditorState): Reading {
  try {
    return { elements: parse(scriptOf(state.doc)) };
  } catch {
    return { elements: [] };
  }
}

/** The parse of the editor's script, kept up to date with every change. */
export const reading = StateField.define<Reading>({
  create: read,
  update: (value, tr) => (tr.docChanged ? read(tr.state) : value),
});

// The last findings, for hover; the linter renews them.
let lastFindings: Finding[] = [];

const marks: Record<string, Decoration> = {
  tag: Decoration.mark({ class: 'ss-tag' }),
  meta: Decoration.mark({ class: 'ss-meta' }),
  error: Decoration.mark({ class: 'ss-error' }),
};

// Tags get a class of their catalog family too, so scopes, waits and choices stand apart.
const familyClass: Record<string, string> = {
  Scope: 'ss-scope',
  'Wait and timing': 'ss-wait',
  Choice: 'ss-choice',
  'Surface, animation and window': 'ss-surface',
};
const familyMarks = new Map<string, Decoration>();

function markOf(e: Element): Decoration | undefined {
  if (e.kind !== 'tag') return marks[e.kind];
  const cls = familyClass[formOfTag(e.text)?.family ?? ''];
  if (!cls) return marks.tag;
  let m = familyMarks.get(cls);
  if (!m) familyMarks.set(cls, (m = Decoration.mark({ class: `ss-tag ${cls}` })));
  return m;
}

const tokens = EditorView.decorations.compute([reading], (state) => {
  const builder = new RangeSetBuilder<Decoration>();
  for (const e of state.field(reading).elements) {
    const m = markOf(e);
    if (m && e.length > 0) builder.add(e.offset, e.offset + e.length, m);
  }
  return builder.finish() as DecorationSet;
});

function diagnosticsOf(findings: Finding[]): Diagnostic[] {
  return findings.map((f) => ({
    from: f.offset,
    to: f.offset + f.length,
    severity: f.severity,
    source: f.rule,
    message: f.message,
    actions: f.fix
      ? [
          {
            name: 'Fix',
            apply: (v: EditorView) =>
              v.dispatch({ changes: { from: f.fix!.offset, to: f.fix!.offset + f.fix!.length, insert: f.fix!.replacement } }),
          },
        ]
      : [],
  }));
}

// The element under pos: the last one that begins at or before it.
export function elementAt(elements: Element[], pos: number): Element | undefined {
  let lo = 0;
  let hi = elements.length - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (elements[mid].offset <= pos) lo = mid + 1;
    else hi = mid - 1;
  }
  const e = elements[hi];
  return e && pos < e.offset + e.length ? e : undefined;
}

const hover = hoverTooltip((view, pos, side) => {
  const { elements } = view.state.field(reading);
  const findings = lastFindings;
  const e = elementAt(elements, side < 0 ? pos - 1 : pos);
  if (!e || e.kind === 'text') return null;
  const form = formOfTag(e.text);
  const finding = findings.find((f) => f.offset <= e.offset && e.offset < f.offset + Math.max(f.length, 1));
  return {
    pos: e.offset,
    end: e.offset + e.length,
    create() {
      const dom = document.createElement('div');
      dom.className = 'ss-hover';
      const syntax = document.createElement('code');
      syntax.textContent = form ? form.syntax : e.text;
      const summary = document.createElement('div');
      summary.textContent = form ? `${form.summary} (${form.family})` : 'Not in the catalog.';
      dom.append(syntax, summary);
      if (finding) {
        const problem = document.createElement('div');
        problem.className = `ss-hover-${finding.severity}`;
        problem.textContent = finding.message;
        dom.append(problem);
      }
      return { dom };
    },
  };
});

// One completion per name, with its forms' syntax as the detail.
const completions = (() => {
  const byName = new Map<string, { label: string; detail: string; info: string; type: string }>();
  for (const f of catalog) {
    const c = byName.get(f.tag);
    if (c) c.info += `\n${f.syntax} — ${f.summary}`;
    else
      byName.set(f.tag, {
        label: f.tag,
        detail: f.family,
        info: `${f.syntax} — ${f.summary}`,
        type: f.tag.startsWith('%') ? 'variable' : 'keyword',
      });
  }
  return [...byName.values()];
})();

function complete(context: CompletionContext): CompletionResult | null {
  const word = context.matchBefore(/[\\%][\w!*&?+\-_]*/);
  if (!word || (word.from === word.to && !context.explicit)) return null;
  const sign = word.text[0];
  return { from: word.from, options: completions.filter((c) => c.label.startsWith(sign)), validFor: /^[\\%][\w!*&?+\-_]*$/ };
}

/** Where the editor's script is checked: as a file of the open ghost (at its path), or alone. */
export interface CheckPlace {
  path?: string;
  ghost: boolean;
}

/** The editor's checks: each new text is sent to the worker as the editor receives it, before
 * the page parses it for highlighting, so the check and the parse run side by side and no
 * pause comes before a check (the worker checks the newest text after the one in flight, and
 * skips those between). The last findings stay, moved with the edits, until the next come. */
export class Checks {
  readonly #onChecked: (c: Checked) => void;
  readonly #work: Work;
  readonly #place: () => CheckPlace;

  constructor(onChecked: (c: Checked) => void, work: Work, place: () => CheckPlace = () => ({ ghost: false })) {
    this.#onChecked = onChecked;
    this.#work = work;
    this.#place = place;
  }

  /** The view's dispatch: a changed text goes to the check, then the view takes the changes. */
  readonly dispatch = (trs: readonly Transaction[], view: EditorView): void => {
    const last = trs[trs.length - 1];
    if (last && trs.some((t) => t.docChanged)) void this.#check(view, last.newDoc);
    view.update(trs);
  };

  /** Checks the view's text as it is now. */
  now(view: EditorView): void {
    void this.#check(view, view.state.doc);
  }

  async #check(view: EditorView, doc: Text): Promise<void> {
    const { path, ghost } = this.#place();
    const answer = await this.#work.check(scriptOf(doc), path, ghost);
    // Findings of a text that the editor no longer shows are dropped; its newer one is checked.
    if (!answer || view.state.doc !== doc) return;
    const { findings, failure, milliseconds } = answer;
    lastFindings = findings;
    this.#onChecked({ findings, elements: view.state.field(reading).elements, milliseconds, failure });
    const refused: Diagnostic[] = failure ? [{ from: 0, to: 0, severity: 'error', message: failure }] : [];
    view.dispatch(setDiagnostics(view.state, [...refused, ...diagnosticsOf(findings)]));
  }
}

/** Every extension of the script editor; its diagnostics come from Checks. */
export function scriptEditing(): Extension {
  return [
    reading,
    tokens,
    linter(null),
    hover,
    autocompletion({ override: [complete] }),
  ];
}
