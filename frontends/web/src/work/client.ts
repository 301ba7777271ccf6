// The page's side of its worker: requests sent in order and answered by promise. The worker is
// started from a Blob URL of its bundled code (built into the page by build.mjs), which works
// from file:// too, where a worker from a file does not. Where no worker can be started the
// same work runs on the page's own thread.
import { OpenError } from '../ghost/open.js';
import type { Answers, Reply, Request } from './protocol.js';
import { serve } from './serve.js';

/** The worker's bundled code, put in by the page's build. */
declare const WORKER_CODE: string;

type Pending = { request: Request; ok: (a: never) => void; fail: (e: Error) => void };

function failure({ error, openError }: { error: string; openError: boolean }): Error {
  return openError ? new OpenError(error) : new Error(error);
}

export class Work {
  #worker: Worker | undefined;
  #next = 0;
  readonly #pending = new Map<number, Pending>();
  // The check in flight, and the one that waits for it: a newer check takes the waiting one's
  // place, whose promise then resolves to null, so a burst of keystrokes costs one check more
  // than the one in flight, not one each.
  #checking = false;
  #waiting: { request: Request & { op: 'check' }; ok: (a: Answers['check'] | null) => void } | undefined;

  constructor() {
    try {
      const url = URL.createObjectURL(new Blob([WORKER_CODE], { type: 'text/javascript' }));
      this.#worker = new Worker(url);
      this.#worker.onmessage = (ev: MessageEvent<Reply>) => this.#settle(ev.data);
      this.#worker.onerror = () => this.#withoutWorker();
    } catch {
      this.#worker = undefined;
    }
  }

  // A worker that could not run its code: what it was asked is done on this thread instead.
  #withoutWorker(): void {
    this.#worker?.terminate();
    this.#worker = undefined;
    const pending = [...this.#pending.values()];
    this.#pending.clear();
    for (const p of pending) this.#inPage(p.request).then(p.ok as (a: unknown) => void, p.fail);
  }

  #settle(reply: Reply): void {
    const p = this.#pending.get(reply.id);
    this.#pending.delete(reply.id);
    if (!p) return;
    if ('answer' in reply) p.ok(reply.answer as never);
    else p.fail(failure(reply));
  }

  // Sends request, handing over the buffers of transfer rather than copying them.
  #send<K extends keyof Answers>(request: Request & { op: K }, transfer: ArrayBuffer[] = []): Promise<Answers[K]> {
    if (!this.#worker) return this.#inPage(request) as Promise<Answers[K]>;
    const id = this.#next++;
    return new Promise<Answers[K]>((ok, fail) => {
      this.#pending.set(id, { request, ok: ok as (a: never) => void, fail });
      this.#worker!.postMessage({ id, request }, transfer);
    });
  }

  // The same work on this thread, after the caller's task, as the worker would answer it.
  async #inPage(request: Request): Promise<Answers[keyof Answers]> {
    await new Promise((r) => setTimeout(r, 0));
    return serve(request);
  }

  /** Where the work runs: 'worker', or 'page' where no worker could start. */
  get where(): 'worker' | 'page' {
    return this.#worker ? 'worker' : 'page';
  }

  /** Checks a script; null when a newer check took its place before it started. */
  check(text: string, path: string | undefined, ghost: boolean): Promise<Answers['check'] | null> {
    const request = { op: 'check' as const, text, path, ghost };
    if (!this.#checking) return this.#run(request);
    this.#waiting?.ok(null);
    return new Promise((ok) => (this.#waiting = { request, ok }));
  }

  async #run(request: Request & { op: 'check' }): Promise<Answers['check']> {
    this.#checking = true;
    try {
      return await this.#send(request);
    } finally {
      this.#checking = false;
      const next = this.#waiting;
      this.#waiting = undefined;
      if (next) void this.#run(next.request).then(next.ok);
    }
  }

  /** Opens a ghost from its files or a .nar's bytes (handed over, not copied): its view, and
   * the files (a .nar's unpacked). Raises OpenError for a .nar refused. */
  async open(name: string, given: { files: Map<string, Uint8Array> } | { nar: Uint8Array }):
      Promise<Required<Answers['open']>> {
    if ('nar' in given) {
      const request = { op: 'open' as const, name, nar: given.nar };
      const answer = await this.#send(request, [given.nar.buffer as ArrayBuffer]);
      return { view: answer.view, files: answer.files! };
    }
    const answer = await this.#send({ op: 'open', name, files: given.files });
    return { view: answer.view, files: given.files };
  }

  /** The whole-ghost check of the ghost opened last. */
  checkGhost(): Promise<Answers['checkGhost']> {
    return this.#send({ op: 'checkGhost' });
  }
}
