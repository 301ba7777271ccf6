// The page: the script editor on the left, the script playing in balloons on the right, a file
// opened from disk and saved back in its own encoding.
import { EditorState } from '@codemirror/state';
import { EditorView, keymap, lineNumbers, highlightActiveLine, drawSelection } from '@codemirror/view';
import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import { lintKeymap } from '@codemirror/lint';
import { completionKeymap } from '@codemirror/autocomplete';
import { reading, scriptEditing, type Checked } from './editor.js';
import { buildShow, choiceTarget, type Words } from './show.js';
import { Player } from './player.js';
import { openFile, saveFile, type OpenedFile } from './files.js';
import { highlightSpecialChars } from '@codemirror/view';
import { placeholder } from 'ssparser';
import { GhostPanel, type PanelActions } from './ghost/panel.js';
import { Work } from './work/client.js';
import { Checks, type CheckPlace } from './editor.js';
import { loadSettings, saveSettings, scriptFromHash, linkWithScript } from './keep.js';

const sample = [
  '\\0\\s[0]Hello, %username.\\w9 It is %month/%day today.\\n',
  '\\1\\s[10]Took you long enough.\\w5\\0\\s[5]\\f[bold,1]Be nice\\f[default], \\f[color,200,40,40]please\\f[default].\\n[half]',
  '\\_w[600]Shall we talk?\\n\\q[Yes,OnTalk]\\q[No,OnBye]\\q[Tell me later,"script:\\0\\s[3\\]Later, then.\\e"]',
  '\\1\\![raise,OnWave]\\_q(All at once.)\\_q\\y\\e',
].join('\n');

const byId = <T extends HTMLElement>(id: string) => document.getElementById(id) as T;

// What the meta words stand for: the author's names, and the clock.
const wordFields: [string, string][] = [
  ['username', 'User'],
  ['selfname', 'Sakura'],
  ['selfname2', 'Sakura'],
  ['keroname', 'Unyuu'],
];

function words(): Words {
  const now = new Date();
  const w: Record<string, string> = {
    month: String(now.getMonth() + 1),
    day: String(now.getDate()),
    hour: String(now.getHours()),
    minute: String(now.getMinutes()),
    second: String(now.getSeconds()),
    screenwidth: String(screen.width),
    screenheight: String(screen.height),
  };
  for (const [word] of wordFields) w[word] = (byId<HTMLInputElement>(`word-${word}`)).value;
  return w;
}

function buildWordFields(onChange: () => void): void {
  const box = byId('words');
  for (const [word, value] of wordFields) {
    const label = document.createElement('label');
    label.htmlFor = `word-${word}`;
    label.textContent = `%${word}`;
    const input = document.createElement('input');
    input.id = `word-${word}`;
    input.value = value;
    input.addEventListener('input', onChange);
    box.append(label, input);
  }
}

let player: Player | undefined;
let lastChecked: Checked = { findings: [], elements: [], milliseconds: 0, failure: '' };

function showPlayState(p: Player): void {
  byId('play').textContent = p.state === 'playing' ? 'Pause' : 'Play';
  byId('play-status').textContent = `${p.state} · step ${p.at} of ${p.length}`;
}

// Text that the ghost computes when the script runs is marked where the preview shows it.
function markPlaceholders(root: HTMLElement): void {
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  const found: Text[] = [];
  for (let n = walker.nextNode(); n; n = walker.nextNode()) if (n.nodeValue?.includes(placeholder)) found.push(n as Text);
  for (const t of found) {
    const parts = t.nodeValue!.split(placeholder);
    const nodes: Node[] = [];
    parts.forEach((part, i) => {
      if (i > 0) {
        const mark = document.createElement('span');
        mark.className = 'placeholder';
        mark.textContent = '…';
        mark.title = 'computed by the ghost when the script runs';
        nodes.push(mark);
      }
      if (part) nodes.push(document.createTextNode(part));
    });
    t.replaceWith(...nodes);
  }
}

function renderPreview(): void {
  player?.dispose();
  const show = buildShow(lastChecked.elements, lastChecked.findings, words());
  for (const b of show.balloons) markPlaceholders(b.root);
  const stage = ghost?.stage;
  if (stage) {
    stage.place(show.balloons);
    byId('balloons').replaceChildren();
  } else {
    byId('balloons').replaceChildren(...show.balloons.map((b) => b.root));
  }
  byId('after-end').textContent = show.afterEnd > 0 ? `\\e ends the script; ${show.afterEnd} elements after it are not shown.` : '';
  const speed = Number(byId<HTMLSelectElement>('speed').value);
  player = new Player(show, showPlayState, stage ? {
    label: (scope, what, id) => what === 'surface' && stage.setSurface(scope, id),
    reset: () => stage.reset(),
  } : {});
  player.speed = speed;
  player.showAll();
}

// Counts the checks, so that a reader of the page (its test) can tell a new list from the last.
let checks = 0;

function renderProblems(view: EditorView, { findings, failure }: Checked): void {
  byId('diagnostics').dataset.round = String(++checks);
  byId('problem-count').textContent = findings.length || failure ? `(${findings.length + (failure ? 1 : 0)})` : '(none)';
  const refused = document.createElement('li');
  refused.className = 'error';
  refused.textContent = failure;
  byId('diagnostics').replaceChildren(
    ...(failure ? [refused] : []),
    ...findings.map((f) => {
      const li = document.createElement('li');
      li.className = f.severity;
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = `${f.line}:${f.column}: ${f.severity}: ${f.message} [${f.rule}]`;
      b.addEventListener('click', () => {
        view.dispatch({ selection: { anchor: f.offset, head: f.offset + f.length }, scrollIntoView: true });
        view.focus();
      });
      li.append(b);
      return li;
    }),
  );
}

let file: OpenedFile | undefined;
// Where the editor's text came from: typed (kept across a reload), a file, or a ghost's script.
let source: 'typed' | 'file' | 'ghost' = 'typed';
let ghost: GhostPanel | undefined;
// A ghost's script put in the editor plays once its check is done.
let playWhenChecked = false;

// A dictionary of the open ghost is checked with the ghost's other files, as its dialect reads it
// (the worker holds them).
function checkPlace(): CheckPlace {
  if (source !== 'file' || !file || !ghost?.files.has(file.name)) return { ghost: false };
  return { path: file.name, ghost: true };
}

// The checks and the ghost's reading, off the page's thread.
const work = new Work();

function describe(f: OpenedFile | undefined): string {
  if (!f) return 'new script · UTF-8';
  const ends = f.lineEnd === '\r\n' ? 'CR LF' : f.lineEnd === '\n' ? 'LF' : 'CR';
  return `${f.name} · ${f.encoding === 'cp932' ? 'code page 932' : f.bom ? 'UTF-8 with BOM' : 'UTF-8'} · ${ends}`;
}

function startPage(): void {
  const kept = loadSettings();
  const shared = scriptFromHash(location.hash);
  const checks = new Checks((checked) => {
    lastChecked = checked;
    renderProblems(view, checked);
    renderPreview();
    document.body.dataset.checkedMs = checked.milliseconds.toFixed(1);
    document.body.dataset.checkedIn = work.where;
    document.body.dataset.checked = 'current';
    if (source === 'typed') keep();
    if (playWhenChecked) {
      playWhenChecked = false;
      player?.play();
    }
  }, work, checkPlace);
  const view = new EditorView({
    parent: byId('editor'),
    // Until its check comes, a changed script's findings are those of the text before (the
    // page's test waits for "current").
    dispatchTransactions: (trs, v) => {
      if (trs.some((t) => t.docChanged)) document.body.dataset.checked = 'stale';
      checks.dispatch(trs, v);
    },
    state: EditorState.create({
      doc: shared ?? kept.script ?? sample,
      extensions: [
        lineNumbers(),
        history(),
        drawSelection(),
        highlightActiveLine(),
        EditorView.lineWrapping,
        highlightSpecialChars({ addSpecialChars: /\uE000/ }),
        EditorView.contentAttributes.of({ 'aria-label': 'Sakura Script' }),
        keymap.of([
          { key: 'Mod-Enter', run: () => (player?.play(), true) },
          ...defaultKeymap,
          ...historyKeymap,
          ...lintKeymap,
          ...completionKeymap,
        ]),
        scriptEditing(),
      ],
    }),
  });
  lastChecked = { findings: [], elements: view.state.field(reading).elements, milliseconds: 0, failure: '' };
  buildWordFields(() => (renderPreview(), keep()));
  for (const [word, value] of Object.entries(kept.words)) {
    const input = document.getElementById(`word-${word}`) as HTMLInputElement | null;
    if (input) input.value = value;
  }
  if (kept.speed) byId<HTMLSelectElement>('speed').value = kept.speed;
  const keep = () => saveSettings({
    script: source === 'typed' ? view.state.doc.toString() : undefined,
    words: Object.fromEntries(wordFields.map(([w]) => [w, byId<HTMLInputElement>(`word-${w}`).value])),
    speed: byId<HTMLSelectElement>('speed').value,
  });
  renderPreview();
  checks.now(view);

  const replaceText = (text: string) => view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
  const actions: PanelActions = {
    play(script) {
      source = 'ghost';
      file = undefined;
      playWhenChecked = true;
      replaceText(script.text);
      byId('file-status').textContent = `${script.name || '(no name)'} · ${script.dictionary}:${script.line} · a script of the ghost`;
    },
    async openAt(path, bytes, line, column) {
      await load(path, bytes.slice().buffer);
      const at = view.state.doc.line(Math.min(line, view.state.doc.lines));
      const pos = Math.min(at.from + column - 1, at.to);
      view.dispatch({ selection: { anchor: pos }, scrollIntoView: true });
      view.focus();
    },
    changed: renderPreview,
  };
  ghost = new GhostPanel(actions, work);
  byId('share').addEventListener('click', () => {
    const link = linkWithScript(location.href, view.state.doc.toString());
    const out = byId<HTMLInputElement>('share-link');
    out.value = link;
    out.hidden = false;
    out.select();
    window.history.replaceState(null, '', link);
  });

  byId('play').addEventListener('click', () => (player?.state === 'playing' ? player.pause() : player?.play()));
  byId('step').addEventListener('click', () => player?.step());
  byId('restart').addEventListener('click', () => player?.restart());
  byId('show-all').addEventListener('click', () => player?.showAll());
  byId<HTMLSelectElement>('speed').addEventListener('change', (ev) => {
    if (player) player.speed = Number((ev.target as HTMLSelectElement).value);
    keep();
  });
  document.querySelector('.preview-pane')!.addEventListener('click', (ev) => {
    const choice = (ev.target as HTMLElement).closest<HTMLElement>('button.choice');
    if (!choice) return;
    const title = choice.querySelector('.choice-title')?.textContent ?? '';
    const target = choice.dataset.target ?? '';
    byId('choice-note').textContent = `“${title}” ${choiceTarget(target)}.`;
    const next = ghost?.scriptOf(target);
    if (next) {
      const play = document.createElement('button');
      play.type = 'button';
      play.id = 'play-next';
      play.textContent = `Play ${target} (${next.dictionary}:${next.line})`;
      play.addEventListener('click', () => actions.play(next));
      byId('choice-note').append(' ', play);
    }
  });

  const load = async (name: string, data: ArrayBuffer) => {
    source = 'file';
    file = openFile(name, new Uint8Array(data));
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: file.text } });
    byId('file-status').textContent = describe(file);
  };
  byId<HTMLInputElement>('open').addEventListener('change', async (ev) => {
    const input = ev.target as HTMLInputElement;
    const f = input.files?.[0];
    if (f) await load(f.name, await f.arrayBuffer());
    // The same file can be opened again.
    input.value = '';
  });
  // A file dropped on the editor is opened, not inserted as the editor itself would.
  const pane = byId('editor');
  pane.addEventListener('dragover', (ev) => ev.preventDefault());
  pane.addEventListener(
    'drop',
    async (ev) => {
      const f = ev.dataTransfer?.files[0];
      if (!f || !ev.dataTransfer) return;
      ev.preventDefault();
      ev.stopPropagation();
      if (await ghost?.drop(ev.dataTransfer)) return;
      await load(f.name, await f.arrayBuffer());
    },
    { capture: true },
  );
  byId('save').addEventListener('click', () => {
    const lines = view.state.doc.toJSON();
    const bytes = file ? saveFile(file, lines) : new TextEncoder().encode(lines.join('\n'));
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: 'application/octet-stream' }));
    a.download = file?.name ?? 'script.txt';
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 10_000);
  });
  // A folder or a .nar dropped anywhere else on the page opens a ghost.
  document.addEventListener('dragover', (ev) => ev.preventDefault());
  document.addEventListener('drop', (ev) => {
    ev.preventDefault();
    if (ev.dataTransfer) void ghost?.drop(ev.dataTransfer);
  });
  document.body.dataset.ready = 'true';
}

startPage();
