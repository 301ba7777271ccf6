// readGhost: a ghost given as its files, read by the core's ghost model into what a player draws
// and plays (its shells' surfaces, elements and animations, and its dictionaries' scripts). Every
// rule is the core's (authoring/ghost/ghost_view.h); this file moves the files in and the JSON out.
import { native } from './native.js';

/** A picture of a shell: its path among the files given ('' when the shell names a file that
 * is not there), the .pna mask beside it ('' for none) and the name as the shell wrote it. */
export interface GhostPicture {
  path: string;
  mask: string;
  written: string;
}

/** elementN,method,file,x,y of a surface. */
export interface GhostElement {
  index: number;
  /** Without case: 'base', 'overlay', 'overlayfast', 'replace', 'interpolate', 'reduce', ... */
  method: string;
  picture: GhostPicture;
  x: number;
  y: number;
}

/** One pattern of an animation, either form of its line read the same. */
export interface GhostPattern {
  method: string;
  /** The surface it shows (-1 hides the layer); null where the line names none. */
  surface: number | null;
  /** Milliseconds (the old form's tens already multiplied). */
  wait: number;
  x: number;
  y: number;
  /** The animations that start, stop, alternativestart, insert and the like name. */
  animations: number[];
}

export interface GhostAnimation {
  id: number;
  /** Its interval's first word without case: 'sometimes', 'rarely', 'random', 'always', ... */
  interval: string;
  /** The number after it (random,N; periodic,N); 0 for none. */
  intervalNumber: number;
  patterns: GhostPattern[];
}

export interface GhostSurface {
  id: number;
  /** surfaceN.png; path '' when there is none. */
  picture: GhostPicture;
  /** By index; when element 0 is there it replaces the picture. */
  elements: GhostElement[];
  animations: GhostAnimation[];
}

export interface GhostShell {
  name: string;
  folder: string;
  surfaces: GhostSurface[];
  /** How many IDs the shell defines beyond those listed (see maxSurfaces). */
  surfacesLeftOut: number;
  /** Blocks of surfaces*.txt whose elements and animations are left out: a shell's view holds
   * at most 262,144 of them over all its surfaces. */
  blocksLeftOut: number;
  /** Each character's aliases: scope (0 sakura, 1 kero, N charN), name and the IDs it shows. */
  aliases: { scope: number; name: string; ids: number[] }[];
}

/** A script as the ghost's SHIORI would hand it to the baseware. */
export interface GhostScript {
  /** Its dictionary's path among the files given. */
  dictionary: string;
  /** The function, talk or event that holds it; '' where none is known. */
  name: string;
  /** Line and column (in bytes) of its first character in the dictionary, from 1. */
  line: number;
  column: number;
  /** Its text; what is computed when it runs is the placeholder U+E000. */
  text: string;
  /** Taken for a script although it may be data. */
  doubt: boolean;
}

export interface GhostView {
  name: string;
  sakuraName: string;
  keroName: string;
  /** 'yaya', 'satori', 'aosora'; '' when no reader knows the ghost's SHIORI. */
  dialect: string;
  sakuraDefault: number;
  keroDefault: number;
  shells: GhostShell[];
  scripts: GhostScript[];
  /** What could not be read, one English sentence each. */
  notes: string[];
}

/** What stands in a script for a part computed when it runs. */
export const placeholder = '\uE000';

const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8');

function copyIn(bytes: Uint8Array): number {
  const pointer = native._malloc(bytes.length + 1);
  if (pointer === 0) throw new RangeError('ssparser: out of memory for the files');
  native.HEAPU8.set(bytes, pointer);
  return pointer;
}

function addFile(path: string, bytes: Uint8Array): void {
  const p = encoder.encode(path);
  const pp = copyIn(p);
  let bp = 0;
  try {
    bp = copyIn(bytes);
    if (native._ssp_ghost_add_file(pp, p.length, bp, bytes.length) !== 0)
      throw new RangeError('ssparser: out of memory for the files');
  } finally {
    native._free(pp);
    if (bp !== 0) native._free(bp);
  }
}

/** The ghost in files (a Map or an object of relative paths to bytes, or text taken as UTF-8) as
 * a player shows it: its names, its shells with each surface's pictures, elements and
 * animations, and the scripts of its dictionaries. At most maxSurfaces (default 4096) surfaces
 * of a shell are listed, the lowest IDs first. */
export function readGhost(files: ReadonlyMap<string, Uint8Array | string> |
                                 Readonly<Record<string, Uint8Array | string>>,
                          options: { maxSurfaces?: number } = {}): GhostView {
  const entries = files instanceof Map ? [...files.entries()] : Object.entries(files);
  const max = options.maxSurfaces ?? 4096;
  if (!Number.isInteger(max) || max < 0 || max > 0x7fffffff)
    throw new RangeError(`ssparser: option maxSurfaces must be a whole number from 0, not ${String(max)}`);
  try {
    for (const [path, value] of entries) {
      if (typeof path !== 'string')
        throw new TypeError('ssparser: a path of the files must be a string');
      if (typeof value === 'string') addFile(path, encoder.encode(value));
      else if (value instanceof Uint8Array) addFile(path, value);
      else throw new TypeError(`ssparser: the file ${path} must be a string or a Uint8Array`);
    }
    const length = native._ssp_ghost_view(max);
    if (length < 0) throw new RangeError('ssparser: out of memory for the ghost');
    const at = native._ssp_ghost_json();
    return JSON.parse(decoder.decode(native.HEAPU8.subarray(at, at + length))) as GhostView;
  } finally {
    native._ssp_ghost_clear();
  }
}
