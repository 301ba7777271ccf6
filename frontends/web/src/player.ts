// Plays a show: reveals its steps one after another, each after the time the one before it
// takes, stops at a click wait, and can be paused, stepped and sped up. Nodes not yet shown keep
// their room (visibility), so nothing moves while a script plays.
import type { Balloon, Show } from './show.js';

/** What else follows the show: a character's surface or balloon as a step sets it, and the
 * start over. */
export interface PlayerHooks {
  label?(scope: number, what: 'surface' | 'balloon', id: string): void;
  reset?(): void;
}

export type PlayState = 'stopped' | 'playing' | 'waiting for a click' | 'paused' | 'ended';

export class Player {
  readonly #show: Show;
  readonly #onChange: (player: Player) => void;
  #at = -1;
  #timer: ReturnType<typeof setTimeout> | undefined;
  #state: PlayState = 'stopped';
  speed = 1;

  readonly #hooks: PlayerHooks;

  constructor(show: Show, onChange: (player: Player) => void, hooks: PlayerHooks = {}) {
    this.#show = show;
    this.#onChange = onChange;
    this.#hooks = hooks;
  }

  get state(): PlayState {
    return this.#state;
  }

  get at(): number {
    return this.#at + 1;
  }

  get length(): number {
    return this.#show.steps.length;
  }

  /** Everything at once, as it stands at the end: what the page shows while one edits. */
  showAll(): void {
    this.#stopTimer();
    this.#reset();
    while (this.#at + 1 < this.length) this.#reveal();
    this.#set('ended');
  }

  /** Plays from where it stands; from the start when it had ended. */
  play(): void {
    if (this.#state === 'playing') return;
    if (this.#at + 1 >= this.length || this.#state === 'stopped' || this.#state === 'ended') this.#reset();
    this.#set('playing');
    this.#run();
  }

  pause(): void {
    if (this.#state !== 'playing' && this.#state !== 'waiting for a click') return;
    this.#stopTimer();
    this.#set('paused');
  }

  /** Shows the steps up to the next one that takes time, and pauses there. */
  step(): void {
    this.#stopTimer();
    if (this.#state === 'stopped' || this.#state === 'ended') this.#reset();
    while (this.#at + 1 < this.length) {
      const s = this.#reveal();
      if (s.after > 0 || s.waitForClick) break;
    }
    this.#set(this.#at + 1 >= this.length ? 'ended' : 'paused');
  }

  /** Back to the start, nothing shown. */
  restart(): void {
    this.#stopTimer();
    this.#reset();
    this.#set('stopped');
  }

  dispose(): void {
    this.#stopTimer();
  }

  #run(): void {
    while (this.#at + 1 < this.length) {
      const s = this.#reveal();
      if (s.waitForClick) {
        this.#set('waiting for a click');
        return;
      }
      if (s.after > 0) {
        this.#timer = setTimeout(() => this.#run(), s.after / this.speed);
        this.#onChange(this);
        return;
      }
    }
    this.#set('ended');
  }

  #reveal() {
    const s = this.#show.steps[++this.#at];
    for (const n of s.nodes) n.classList.remove('pending');
    for (const n of s.clears) n.classList.add('cleared');
    for (const [b, what, id] of s.labels) {
      setLabel(b, what, id);
      this.#hooks.label?.(b.scope, what, id);
    }
    return s;
  }

  #reset(): void {
    this.#at = -1;
    for (const s of this.#show.steps) {
      for (const n of s.nodes) n.classList.add('pending');
      for (const n of s.clears) n.classList.remove('cleared');
    }
    for (const b of this.#show.balloons) {
      b.label.dataset.surface = '';
      b.label.dataset.balloon = '';
      setLabel(b, 'surface', '');
    }
    this.#hooks.reset?.();
  }

  #stopTimer(): void {
    if (this.#timer !== undefined) clearTimeout(this.#timer);
    this.#timer = undefined;
  }

  #set(state: PlayState): void {
    this.#state = state;
    this.#onChange(this);
  }
}

function setLabel(b: Balloon, what: 'surface' | 'balloon', id: string): void {
  if (id !== '') b.label.dataset[what] = id;
  const surface = b.label.dataset.surface || '—';
  const balloon = b.label.dataset.balloon;
  b.label.textContent = `surface ${surface}` + (balloon ? ` · balloon ${balloon}` : '');
}
