// A script file as opened and as saved back: read as ssparse reads it (the package's decode),
// written in its own encoding, with every line the author did not touch kept as the bytes it was.
import { decode, encode } from 'ssparser';

export interface OpenedFile {
  name: string;
  bytes: Uint8Array;
  text: string;
  encoding: 'cp932' | 'utf-8';
  bom: boolean;
  /** The line end that new lines get: the file's first, else CR LF. */
  lineEnd: string;
}

export function openFile(name: string, bytes: Uint8Array): OpenedFile {
  const { text, encoding, bom } = decode(bytes);
  const first = /\r\n|\r|\n/.exec(text);
  return { name, bytes, text, encoding, bom, lineEnd: first ? first[0] : '\r\n' };
}

// Where each line of the file's bytes begins, its line end included in the line before. CR and
// LF are never the second byte of a code page 932 character, so this splits as the text does.
function lineStarts(body: Uint8Array): number[] {
  const starts = [0];
  for (let i = 0; i < body.length; i++) {
    const b = body[i];
    if (b === 0x0a || (b === 0x0d && body[i + 1] !== 0x0a)) starts.push(i + 1);
  }
  return starts;
}

/** The bytes to save for lines (the editor's, without line ends) of a file opened as file. */
export function saveFile(file: OpenedFile, lines: string[]): Uint8Array {
  const body = file.bytes.subarray(file.bom ? 3 : 0);
  const oldLines = file.text.split(/\r\n|\r|\n/);
  const starts = lineStarts(body);
  if (starts.length !== oldLines.length) return encode(lines.join(file.lineEnd), file.encoding, file.bom);
  let same = 0;
  const shorter = Math.min(lines.length, oldLines.length);
  while (same < shorter && lines[same] === oldLines[same]) same++;
  if (same === lines.length && same === oldLines.length) return file.bytes;
  let sameAtEnd = 0;
  while (
    sameAtEnd < shorter - same &&
    lines[lines.length - 1 - sameAtEnd] === oldLines[oldLines.length - 1 - sameAtEnd]
  )
    sameAtEnd++;
  const changed = lines.slice(same, lines.length - sameAtEnd);
  const tail = sameAtEnd === 0 ? new Uint8Array() : body.subarray(starts[oldLines.length - sameAtEnd]);
  let head = body.subarray(0, same < starts.length ? starts[same] : body.length);
  // The kept lines at the start end as they did, but the file's last line has no line end, and
  // the editor's last line gets none.
  let middleText = changed.join(file.lineEnd) + (sameAtEnd > 0 && changed.length > 0 ? file.lineEnd : '');
  if (same === oldLines.length && changed.length > 0) middleText = file.lineEnd + middleText;
  if (same === lines.length && sameAtEnd === 0) head = trimLineEnd(head);
  return joined([file.bom ? bomBytes : new Uint8Array(), head, encode(middleText, file.encoding), tail]);
}

const bomBytes = new Uint8Array([0xef, 0xbb, 0xbf]);

function joined(parts: Uint8Array[]): Uint8Array {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

function trimLineEnd(bytes: Uint8Array): Uint8Array {
  let end = bytes.length;
  if (end > 0 && bytes[end - 1] === 0x0a) end--;
  if (end > 0 && bytes[end - 1] === 0x0d) end--;
  return bytes.subarray(0, end);
}
