// The stage of an open ghost: its characters placed as on a desktop (the main character on the
// right, the partner on its left, further characters further left), each with the balloon of
// what it says beside it, wearing the surfaces that the script asks for.
import type { GhostView } from 'ssparser';
import type { Balloon } from '../show.js';
import { Character } from './character.js';
import { PictureCache } from './pictures.js';

export class Stage {
  readonly root: HTMLElement;
  readonly #view: GhostView;
  readonly #shell: number;
  readonly #pictures: PictureCache;
  readonly #characters = new Map<number, Character>();
  readonly #slots = new Map<number, HTMLElement>();

  constructor(root: HTMLElement, view: GhostView, shell: number, files: ReadonlyMap<string, Uint8Array>) {
    this.root = root;
    this.#view = view;
    this.#shell = shell;
    this.#pictures = new PictureCache(files);
    root.replaceChildren();
    root.hidden = false;
    this.#column(0);
    this.#column(1);
  }

  /** The default surface of a character: descript.txt's, else 0 and 10; none for the others. */
  defaultOf(scope: number): number {
    return scope === 0 ? this.#view.sakuraDefault : scope === 1 ? this.#view.keroDefault : -1;
  }

  character(scope: number): Character {
    return this.#characters.get(scope) ?? this.#column(scope);
  }

  #column(scope: number): Character {
    const column = document.createElement('div');
    column.className = 'stage-column';
    column.dataset.scope = String(scope);
    column.style.order = String(-scope);
    const slot = document.createElement('div');
    slot.className = 'stage-balloon';
    const c = new Character(scope, this.#view.shells[this.#shell], this.#pictures);
    const name = document.createElement('span');
    name.className = 'stage-name';
    name.textContent = scope === 0 ? this.#view.sakuraName : scope === 1 ? this.#view.keroName : `\\p[${scope}]`;
    const figure = document.createElement('div');
    figure.className = 'stage-figure';
    figure.append(c.canvas, name, c.note);
    column.append(slot, figure);
    this.root.append(column);
    this.#characters.set(scope, c);
    this.#slots.set(scope, slot);
    void c.show(this.defaultOf(scope));
    return c;
  }

  /** Puts each balloon beside its character. */
  place(balloons: Balloon[]): void {
    for (const slot of this.#slots.values()) slot.replaceChildren();
    for (const b of balloons) {
      this.character(b.scope);
      this.#slots.get(b.scope)!.append(b.root);
    }
  }

  /** Every character back on its default surface. */
  reset(): void {
    for (const [scope, c] of this.#characters) void c.show(this.defaultOf(scope));
  }

  /** Shows what \s[written] asks for on the character of scope; '' is its default. */
  setSurface(scope: number, written: string): void {
    const c = this.character(scope);
    const id = written === '' ? this.defaultOf(scope) : c.resolve(written);
    if (id !== null) void c.show(id);
  }

  dispose(): void {
    for (const c of this.#characters.values()) c.stop();
    this.root.replaceChildren();
    this.root.hidden = true;
  }
}
