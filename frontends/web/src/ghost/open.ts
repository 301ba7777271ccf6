// A ghost opened in the page: a folder (picked or dropped) or a .nar archive, read into a map of
// relative paths to bytes. Nothing leaves the tab. A .nar is untrusted: its entries' paths and
// sizes are checked before anything is inflated, so a hostile archive costs the tab no more
// than the limits below.
import { unzipSync } from 'fflate';

/** The most that one file, and all of them, may hold; the most entries an archive may have. */
export const limits = { file: 64 * 1024 * 1024, total: 512 * 1024 * 1024, entries: 65536 };

/** Why a ghost could not be opened, in a sentence that says what to do. */
export class OpenError extends Error {}

const mib = (n: number) => `${Math.round(n / 1024 / 1024)} MiB`;

// Whether a path, as an archive or a folder names it, stays inside the ghost: no "..", no root
// or drive letter at its start.
function unsafePath(path: string): boolean {
  const p = path.replace(/\\/g, '/');
  return p.startsWith('/') || /^[A-Za-z]:/.test(p) || p.split('/').includes('..');
}

// The files with their shared top folder taken off, so that a folder picked as "myghost/" and a
// .nar whose entries start at the ghost both give "ghost/master/...".
function rooted(files: Map<string, Uint8Array>): Map<string, Uint8Array> {
  const paths = [...files.keys()];
  if (paths.length === 0) return files;
  const first = paths[0].split('/')[0];
  const shared = paths.every((p) => p.startsWith(`${first}/`));
  if (!shared || /^(ghost|shell|balloon)$/i.test(first)) return files;
  return new Map([...files].map(([p, b]) => [p.slice(first.length + 1), b]));
}

/** The files of a .nar (a zip archive); raises OpenError for an entry that leaves the ghost, a
 * file past the limits (as its header declares it, before inflating) or a broken archive. */
export function readNar(name: string, bytes: Uint8Array): Map<string, Uint8Array> {
  let total = 0;
  let entries = 0;
  let refused = '';
  let unzipped: Record<string, Uint8Array>;
  try {
    unzipped = unzipSync(bytes, {
      filter(entry) {
        if (refused) return false;
        if (++entries > limits.entries) refused = `${name} holds more than ${limits.entries} entries`;
        else if (unsafePath(entry.name))
          refused = `${name} holds the entry "${entry.name}", which would be written outside the ghost's folder; the archive is refused`;
        else if (entry.originalSize > limits.file)
          refused = `${name}: "${entry.name}" inflates to ${mib(entry.originalSize)}, more than the ${mib(limits.file)} a file may have`;
        else if ((total += entry.originalSize) > limits.total)
          refused = `${name} inflates to more than the ${mib(limits.total)} a ghost may have`;
        return !refused && !entry.name.endsWith('/');
      },
    });
  } catch (e) {
    if (refused) throw new OpenError(refused);
    throw new OpenError(`${name} is not a readable .nar (zip) archive: ${(e as Error).message}`);
  }
  if (refused) throw new OpenError(refused);
  const files = new Map<string, Uint8Array>();
  for (const [path, data] of Object.entries(unzipped)) files.set(path.replace(/\\/g, '/'), data);
  return rooted(files);
}

/** The files of a folder picked with <input webkitdirectory>, by their paths below it. */
export async function readPickedFolder(list: FileList): Promise<Map<string, Uint8Array>> {
  return readFiles([...list].map((f) => [f.webkitRelativePath || f.name, f] as [string, File]));
}

async function readFiles(found: [string, File][]): Promise<Map<string, Uint8Array>> {
  let total = 0;
  for (const [path, f] of found) {
    if (f.size > limits.file)
      throw new OpenError(`${path} is ${mib(f.size)}, more than the ${mib(limits.file)} a file may have`);
    if ((total += f.size) > limits.total)
      throw new OpenError(`the folder holds more than the ${mib(limits.total)} a ghost may have`);
  }
  const files = new Map<string, Uint8Array>();
  for (const [path, f] of found) files.set(path, new Uint8Array(await f.arrayBuffer()));
  return rooted(files);
}

// Every file below a dropped folder entry, by its path from the entry's parent.
async function walk(entry: FileSystemEntry, out: [string, File][]): Promise<void> {
  if (out.length > limits.entries) throw new OpenError(`the folder holds more than ${limits.entries} files`);
  if (entry.isFile) {
    const file = await new Promise<File>((ok, fail) => (entry as FileSystemFileEntry).file(ok, fail));
    out.push([entry.fullPath.replace(/^\//, ''), file]);
    return;
  }
  const reader = (entry as FileSystemDirectoryEntry).createReader();
  for (;;) {
    // readEntries gives a folder's entries in batches until it gives none.
    const batch = await new Promise<FileSystemEntry[]>((ok, fail) => reader.readEntries(ok, fail));
    if (batch.length === 0) return;
    for (const e of batch) await walk(e, out);
  }
}

/** A ghost as read from the user's disk: its files, or the bytes of its .nar, which readNar
 * unpacks (off the page's thread). */
export type GhostSource = { files: Map<string, Uint8Array> } | { nar: Uint8Array };

/** What was dropped: a folder (its files), a .nar (its bytes), or null for anything else. */
export async function readDropped(data: DataTransfer): Promise<{ name: string; source: GhostSource } | null> {
  const item = [...data.items].find((i) => i.kind === 'file');
  const entry = item?.webkitGetAsEntry?.();
  if (entry?.isDirectory) {
    const found: [string, File][] = [];
    await walk(entry, found);
    return { name: entry.name, source: { files: await readFiles(found) } };
  }
  const file = data.files[0];
  if (file && /\.(nar|zip)$/i.test(file.name)) return { name: file.name, source: { nar: await readNarBytes(file) } };
  return null;
}

/** The bytes of a .nar picked or dropped: its size checked before it is read at all. */
export async function readNarBytes(file: File): Promise<Uint8Array> {
  if (file.size > limits.total)
    throw new OpenError(`${file.name} is ${mib(file.size)}, more than the ${mib(limits.total)} a ghost may have`);
  return new Uint8Array(await file.arrayBuffer());
}
