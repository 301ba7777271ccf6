// What the page asks of its worker and what the worker answers: plain objects (structured
// clone), a request's id carried back on its answer.
import type { Finding, GhostView } from 'ssparser';

/** A check of the editor's script; ghost: with the open ghost's files below ghost/ beside it. */
export interface CheckRequest {
  op: 'check';
  text: string;
  path?: string;
  ghost: boolean;
}

/** A ghost to open: its files, or a .nar's bytes to unpack first. It becomes the open ghost. */
export interface OpenRequest {
  op: 'open';
  name: string;
  files?: Map<string, Uint8Array>;
  nar?: Uint8Array;
}

/** The whole-ghost check of the open ghost. */
export interface CheckGhostRequest {
  op: 'checkGhost';
}

export type Request = CheckRequest | OpenRequest | CheckGhostRequest;

export interface CheckAnswer {
  findings: Finding[];
  /** What the package raised instead of checking, if it did; else ''. */
  failure: string;
  milliseconds: number;
}

export interface OpenAnswer {
  view: GhostView;
  /** The files of a .nar, unpacked; absent when the files were given. */
  files?: Map<string, Uint8Array>;
}

export interface CheckGhostAnswer {
  files: [string, Finding[]][];
  problems: string[];
}

/** What a request of each op is answered with. */
export interface Answers {
  check: CheckAnswer;
  open: OpenAnswer;
  checkGhost: CheckGhostAnswer;
}

/** A failure sent back: an OpenError's sentence (opening) or another error's message. */
export interface Failed {
  error: string;
  openError: boolean;
}

export type Reply = { id: number } & ({ answer: Answers[keyof Answers] } | Failed);
