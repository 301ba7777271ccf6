// A character on the stage: one canvas that shows a surface of the shell as the shell composes
// it (its picture or its elements, each drawn by its method) and plays the surface's animations
// whose intervals the page knows (sometimes, rarely, random, always, runonce); the others are
// listed as not played. What a surface is made of comes from the package's readGhost.
import type { GhostAnimation, GhostShell, GhostSurface } from 'ssparser';
import type { Picture, PictureCache } from './pictures.js';

/** The intervals that the page plays. */
export const playedIntervals = ['sometimes', 'rarely', 'random', 'always', 'runonce'];

// The chance per second that an interval starts its animation.
function chancePerSecond(a: GhostAnimation): number {
  if (a.interval === 'sometimes') return 1 / 2;
  if (a.interval === 'rarely') return 1 / 4;
  if (a.interval === 'random') return a.intervalNumber > 0 ? 1 / a.intervalNumber : 0;
  return 0;
}

// What an animation shows now: a surface drawn by a method at x, y; or nothing.
interface Layer {
  method: string;
  surface: number;
  x: number;
  y: number;
}

const maxSide = 4096;

export class Character {
  readonly canvas: HTMLCanvasElement;
  readonly scope: number;
  #shell: GhostShell;
  #pictures: PictureCache;
  #surfaces = new Map<number, GhostSurface>();
  #current: GhostSurface | undefined;
  #layers = new Map<number, Layer>();
  #timers: ReturnType<typeof setTimeout>[] = [];
  #round = 0;
  #composed = new Map<number, Promise<HTMLCanvasElement>>();
  /** Says which animations of the surface shown the page does not play. */
  readonly note: HTMLElement;

  constructor(scope: number, shell: GhostShell, pictures: PictureCache) {
    this.scope = scope;
    this.canvas = document.createElement('canvas');
    this.canvas.className = 'character';
    this.canvas.dataset.scope = String(scope);
    this.note = document.createElement('span');
    this.note.className = 'stage-animations';
    this.#shell = shell;
    this.#pictures = pictures;
    for (const s of shell.surfaces) this.#surfaces.set(s.id, s);
  }

  /** The ID that a written surface names for this character: an alias of its scope (one of its
   * IDs at random), else the number; null when it is neither. */
  resolve(written: string): number | null {
    const alias = this.#shell.aliases.find((a) => a.scope === this.scope && a.name === written);
    if (alias && alias.ids.length > 0) return alias.ids[Math.floor(Math.random() * alias.ids.length)];
    const n = Number(written);
    return written.trim() !== '' && Number.isInteger(n) ? n : null;
  }

  /** Shows surface id (-1 hides the character) and starts its animations. */
  async show(id: number): Promise<void> {
    this.stop();
    const round = this.#round;
    this.#current = this.#surfaces.get(id);
    this.canvas.dataset.surface = String(id);
    this.canvas.hidden = id === -1;
    this.canvas.classList.toggle('unknown-surface', id !== -1 && !this.#current);
    this.canvas.title = id === -1 ? '' : this.#current ? `surface ${id}` : `surface ${id} is not in this shell`;
    const notPlayed = (this.#current?.animations ?? [])
      .filter((a) => !playedIntervals.includes(a.interval))
      .map((a) => `${a.id} (${a.interval || 'no interval'})`);
    this.note.textContent = notPlayed.length ? `not played: animation ${notPlayed.join(', ')}` : '';
    await this.#draw(round);
    if (round !== this.#round || !this.#current) return;
    for (const a of this.#current.animations) this.#start(a, round);
    this.canvas.dataset.drawn = String(id);
  }

  /** Stops every animation. */
  stop(): void {
    this.#round++;
    for (const t of this.#timers) clearTimeout(t);
    this.#timers = [];
    this.#layers.clear();
  }

  #later(ms: number, round: number, work: () => void): void {
    this.#timers.push(setTimeout(() => round === this.#round && work(), ms));
  }

  #start(a: GhostAnimation, round: number): void {
    if (a.patterns.length === 0) return;
    if (a.interval === 'runonce') return this.#play(a, round);
    if (a.interval === 'always') {
      const loop = () => this.#play(a, round, () => this.#later(0, round, loop));
      return loop();
    }
    const chance = chancePerSecond(a);
    if (chance === 0) return;
    // Once a second the interval's chance is rolled; while the animation plays, it is not.
    const roll = () => {
      if (Math.random() < chance) this.#play(a, round, () => this.#later(1000, round, roll));
      else this.#later(1000, round, roll);
    };
    this.#later(1000, round, roll);
  }

  // Plays the patterns of a in turn, each shown for its wait, then calls then.
  #play(a: GhostAnimation, round: number, then?: () => void): void {
    const step = (i: number) => {
      if (i >= a.patterns.length) return then?.();
      const p = a.patterns[i];
      if (p.surface === null || p.surface === -1) this.#layers.delete(a.id);
      else this.#layers.set(a.id, { method: p.method, surface: p.surface, x: p.x, y: p.y });
      void this.#draw(round).then(() => this.#later(Math.max(p.wait, 16), round, () => step(i + 1)));
    };
    step(0);
  }

  async #draw(round: number): Promise<void> {
    const base = this.#current;
    if (!base) {
      this.canvas.width = 1;
      this.canvas.height = 1;
      return;
    }
    // A layer of method base shows its surface in place of the surface's own.
    let shown: GhostSurface = base;
    let dx = 0;
    let dy = 0;
    for (const [, l] of [...this.#layers].sort(([a], [b]) => a - b)) {
      if (l.method === 'base') shown = this.#surfaces.get(l.surface) ?? shown;
      if (l.method === 'move') (dx += l.x), (dy += l.y);
    }
    const composed = await this.#composedOf(shown);
    if (round !== this.#round) return;
    const layers: [Layer, HTMLCanvasElement | null][] = [];
    for (const [, l] of [...this.#layers].sort(([a], [b]) => a - b)) {
      if (l.method === 'base' || l.method === 'move') continue;
      const s = this.#surfaces.get(l.surface);
      layers.push([l, s ? await this.#composedOf(s) : null]);
    }
    const c = this.canvas;
    if (c.width !== composed.width || c.height !== composed.height) {
      c.width = composed.width;
      c.height = composed.height;
    }
    const g = c.getContext('2d')!;
    g.clearRect(0, 0, c.width, c.height);
    g.drawImage(composed, dx, dy);
    for (const [l, picture] of layers) if (picture) drawBy(g, l.method, picture, l.x, l.y);
  }

  #composedOf(s: GhostSurface): Promise<HTMLCanvasElement> {
    let c = this.#composed.get(s.id);
    if (!c) this.#composed.set(s.id, (c = this.compose(s)));
    return c;
  }

  /** A surface composed as the shell defines it, without its animations. */
  async compose(s: GhostSurface): Promise<HTMLCanvasElement> {
    const parts: [string, Picture, number, number, boolean][] = [];
    const ownElementZero = s.elements.some((e) => e.index === 0);
    if (!ownElementZero) {
      const p = await this.#pictures.get(s.picture.path, s.picture.mask);
      if (p) parts.push(['base', p, 0, 0, false]);
    }
    for (const e of s.elements) {
      const p = await this.#pictures.get(e.picture.path, e.picture.mask);
      if (p) parts.push([e.method, p, e.x, e.y, e.method === 'asis']);
    }
    let width = 1;
    let height = 1;
    for (const [, p, x, y] of parts) {
      width = Math.max(width, Math.min(maxSide, x + p.width));
      height = Math.max(height, Math.min(maxSide, y + p.height));
    }
    const out = document.createElement('canvas');
    out.width = width;
    out.height = height;
    const g = out.getContext('2d')!;
    for (const [method, p, x, y, asis] of parts) drawBy(g, method, asis ? p.raw : p.canvas, x, y);
    return out;
  }
}

// Draws picture at x, y of g by a shell's method: base, overlay and overlayfast over what is
// there; replace in place of what is there; interpolate under it; reduce keeps of what is there
// only as much as the picture is opaque; asis over it, the picture's own pixels.
function drawBy(g: CanvasRenderingContext2D, method: string, picture: CanvasImageSource & { width: number; height: number },
                x: number, y: number): void {
  g.save();
  if (method === 'replace') {
    g.clearRect(x, y, picture.width, picture.height);
  } else if (method === 'interpolate') {
    g.globalCompositeOperation = 'destination-over';
  } else if (method === 'reduce') {
    // destination-in over the whole canvas, with the picture's rectangle the only place cut.
    const mask = document.createElement('canvas');
    mask.width = g.canvas.width;
    mask.height = g.canvas.height;
    const m = mask.getContext('2d')!;
    m.fillRect(0, 0, mask.width, mask.height);
    m.clearRect(x, y, picture.width, picture.height);
    m.drawImage(picture, x, y);
    g.globalCompositeOperation = 'destination-in';
    g.drawImage(mask, 0, 0);
    g.restore();
    return;
  }
  g.drawImage(picture, x, y);
  g.restore();
}
