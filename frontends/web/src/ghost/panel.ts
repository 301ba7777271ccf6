// The ghost's side of the page: opening one (a folder or a .nar), its shell picker, the list of
// its scripts (searchable, each one a click from playing) and its whole-ghost findings, each a
// link to its place. What the ghost holds comes from the package (readGhost, checkGhost), which
// the page's worker runs: the stage is drawn as soon as the ghost is read, its findings listed
// when its check is done.
import { placeholder, type Finding, type GhostScript, type GhostView } from 'ssparser';
import { OpenError, readDropped, readNarBytes, readPickedFolder, type GhostSource } from './open.js';
import { Stage } from './stage.js';
import type { Work } from '../work/client.js';

const byId = <T extends HTMLElement>(id: string) => document.getElementById(id) as T;

/** What the page does with what the panel offers. */
export interface PanelActions {
  /** Plays a script of the ghost. */
  play(script: GhostScript): void;
  /** Opens a file of the ghost in the editor at line and column. */
  openAt(path: string, bytes: Uint8Array, line: number, column: number): void;
  /** The ghost was opened, or its shell changed: the preview is drawn again. */
  changed(): void;
}

// The most scripts the list shows at once; the search narrows the rest.
const listed = 400;

export class GhostPanel {
  view: GhostView | undefined;
  files: Map<string, Uint8Array> = new Map();
  stage: Stage | undefined;
  readonly #actions: PanelActions;
  readonly #work: Work;
  #findings: [string, Finding][] = [];
  // Counts the ghosts opened, so that a check of one opened before the last is dropped.
  #opened = 0;

  constructor(actions: PanelActions, work: Work) {
    this.#actions = actions;
    this.#work = work;
    byId<HTMLInputElement>('open-ghost').addEventListener('change', (ev) => {
      const input = ev.target as HTMLInputElement;
      const list = input.files;
      if (list && list.length > 0) {
        const name = list[0].webkitRelativePath.split('/')[0] || 'folder';
        void this.#opening(name, async () => ({ files: await readPickedFolder(list) }));
      }
      input.value = '';
    });
    byId<HTMLInputElement>('open-nar').addEventListener('change', (ev) => {
      const input = ev.target as HTMLInputElement;
      const f = input.files?.[0];
      if (f) void this.#opening(f.name, async () => ({ nar: await readNarBytes(f) }));
      input.value = '';
    });
    byId<HTMLInputElement>('script-search').addEventListener('input', () => this.#renderScripts());
    byId<HTMLSelectElement>('shell-picker').addEventListener('change', (ev) => {
      this.#useShell(Number((ev.target as HTMLSelectElement).value));
      this.#actions.changed();
    });
  }

  /** Opens what was dropped when it is a folder or a .nar; false for anything else. */
  async drop(data: DataTransfer): Promise<boolean> {
    try {
      const dropped = await readDropped(data);
      if (!dropped) return false;
      await this.#opening(dropped.name, async () => dropped.source);
    } catch (e) {
      this.#fail(e);
    }
    return true;
  }

  async #opening(name: string, read: () => Promise<GhostSource>): Promise<void> {
    byId('ghost-message').className = 'note';
    byId('ghost-message').textContent = `Reading ${name}…`;
    try {
      await this.open(name, await read());
    } catch (e) {
      this.#fail(e);
    }
  }

  #fail(e: unknown): void {
    const message = e instanceof OpenError ? e.message : `the ghost could not be read: ${(e as Error).message}`;
    byId('ghost-message').textContent = message;
    byId('ghost-message').className = 'note error';
  }

  /** Opens a ghost given as its files or its .nar; raises OpenError when they hold none. */
  async open(name: string, source: GhostSource): Promise<void> {
    const started = performance.now();
    const opened = ++this.#opened;
    const { view, files } = await this.#work.open(name, source);
    if (opened !== this.#opened) return;
    this.view = view;
    this.files = files;
    const picker = byId<HTMLSelectElement>('shell-picker');
    picker.replaceChildren(...view.shells.map((s, i) => new Option(s.name || s.folder, String(i))));
    picker.hidden = view.shells.length < 2;
    byId('shell-picker-label').hidden = picker.hidden;
    this.#useShell(0);
    this.#findings = [];
    byId('ghost-problem-count').textContent = '(checking…)';
    byId('ghost-diagnostics').replaceChildren();
    this.#renderScripts();
    byId('ghost-pane').hidden = false;
    const shells = view.shells.length === 1 ? '1 shell' : `${view.shells.length} shells`;
    byId('ghost-message').className = 'note';
    byId('ghost-message').textContent =
      `${view.name || name}: ${view.scripts.length} scripts (${view.dialect || 'no known SHIORI'}), ${shells}` +
      (view.notes.length ? ` · ${view.notes.join(' ')}` : '');
    document.body.dataset.ghostOpenedMs = (performance.now() - started).toFixed(1);
    this.#actions.changed();
    const checked = await this.#work.checkGhost();
    if (opened !== this.#opened) return;
    this.#findings = checked.files.flatMap(([path, fs]) => fs.map((f) => [path, f] as [string, Finding]));
    this.#renderFindings(checked.problems);
  }

  #useShell(index: number): void {
    this.stage?.dispose();
    this.stage = undefined;
    if (this.view && this.view.shells.length > 0) this.stage = new Stage(byId('stage'), this.view, index, this.files);
    const shell = this.view?.shells[index];
    const left = shell?.surfacesLeftOut ?? 0;
    const blocks = shell?.blocksLeftOut ?? 0;
    byId('stage-note').textContent = (left > 0 ? `${left} more surfaces of this shell are not drawn. ` : '') +
      (blocks > 0 ? `${blocks} blocks of its surfaces*.txt are not composed: the shell has too many parts.` : '');
  }

  /** The script of the ghost that answers event, when there is one. */
  scriptOf(event: string): GhostScript | undefined {
    return this.view?.scripts.find((s) => s.name === event);
  }

  #renderScripts(): void {
    const scripts = this.view?.scripts ?? [];
    const words = byId<HTMLInputElement>('script-search').value.trim().toLowerCase();
    const found = words === '' ? scripts : scripts.filter((s) =>
      `${s.name} ${s.dictionary}:${s.line}`.toLowerCase().includes(words));
    byId('script-count').textContent = found.length === scripts.length ? `${scripts.length} scripts` :
      `${found.length} of ${scripts.length} scripts`;
    byId('script-list').replaceChildren(...found.slice(0, listed).map((s) => {
      const li = document.createElement('li');
      const b = document.createElement('button');
      b.type = 'button';
      b.className = 'script';
      const name = document.createElement('span');
      name.className = 'script-name';
      name.textContent = s.name || '(no name)';
      const at = document.createElement('span');
      at.className = 'script-at';
      at.textContent = `${s.dictionary}:${s.line}`;
      const text = document.createElement('span');
      text.className = 'script-text';
      text.textContent = s.text.slice(0, 80).replaceAll(placeholder, '…');
      b.append(name, at, text);
      if (s.doubt) b.title = 'may be data rather than a script';
      b.addEventListener('click', () => this.#actions.play(s));
      li.append(b);
      return li;
    }));
    if (found.length > listed) {
      const li = document.createElement('li');
      li.className = 'note';
      li.textContent = `${found.length - listed} more; search to narrow the list.`;
      byId('script-list').append(li);
    }
  }

  #renderFindings(problems: string[]): void {
    byId('ghost-problem-count').textContent = `(${this.#findings.length + problems.length})`;
    byId('ghost-diagnostics').replaceChildren(
      ...problems.map((p) => Object.assign(document.createElement('li'), { className: 'error', textContent: p })),
      ...this.#findings.map(([path, f]) => {
        const li = document.createElement('li');
        li.className = f.severity;
        const b = document.createElement('button');
        b.type = 'button';
        b.dataset.path = path;
        b.dataset.line = String(f.line);
        b.textContent = `${path}:${f.line}:${f.column}: ${f.severity}: ${f.message} [${f.rule}]`;
        b.addEventListener('click', () => this.#actions.openAt(path, this.files.get(path)!, f.line, f.column));
        li.append(b);
        return li;
      }),
    );
  }
}
