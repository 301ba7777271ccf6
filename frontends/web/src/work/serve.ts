// The work that the page hands off its main thread: checking the editor's script, unpacking and
// reading a ghost, checking a whole ghost. The worker runs it; so does the page itself where it
// can start no worker. It keeps the open ghost's files, so a check of one of its dictionaries
// does not send them again with every keystroke.
import { check, checkGhost, readGhost } from 'ssparser';
import { OpenError, readNar } from '../ghost/open.js';
import type { Answers, CheckAnswer, CheckGhostAnswer, OpenAnswer, Request } from './protocol.js';

let ghostFiles = new Map<string, Uint8Array>();
// The files that a check of a dictionary reads beside it: those below ghost/.
let besideDictionary = new Map<string, Uint8Array>();

function checkScript(text: string, path: string | undefined, withGhost: boolean): CheckAnswer {
  const started = performance.now();
  try {
    const findings = check(text, withGhost ? { path, ghost: besideDictionary } : undefined);
    return { findings, failure: '', milliseconds: performance.now() - started };
  } catch (e) {
    return { findings: [], failure: e instanceof Error ? e.message : String(e), milliseconds: performance.now() - started };
  }
}

// Opens files as the ghost that checks read from now on; raises OpenError, and keeps the ghost
// that was open, when they hold none.
function open(name: string, given: Map<string, Uint8Array> | undefined, nar: Uint8Array | undefined): OpenAnswer {
  const files = given ?? readNar(name, nar ?? new Uint8Array());
  const view = readGhost(files);
  if (view.shells.length === 0 && view.scripts.length === 0 && view.name === '')
    throw new OpenError(`${name} holds no ghost: no ghost/master/descript.txt and no shell/ folder`);
  ghostFiles = files;
  besideDictionary = new Map([...files].filter(([p]) => /^ghost\//i.test(p)));
  return { view, files: given ? undefined : files };
}

function checkOpenGhost(): CheckGhostAnswer {
  const checked = checkGhost(ghostFiles);
  return { files: [...checked.files], problems: checked.problems };
}

/** The answer to request; raises what the package or the archive reader raised. */
export function serve(request: Request): Answers[keyof Answers] {
  switch (request.op) {
    case 'check':
      return checkScript(request.text, request.path, request.ghost);
    case 'open':
      return open(request.name, request.files, request.nar);
    case 'checkGhost':
      return checkOpenGhost();
  }
}
