// A shell's pictures as the baseware shows them: a PNG with alpha as it is; one without alpha
// transparent where it has the colour of its top-left pixel, or, when a .pna lies beside it,
// as opaque as the .pna is bright there. Each picture is decoded once per shell.

/** A decoded picture: its pixels with the baseware's transparency, and as the file has them. */
export interface Picture {
  width: number;
  height: number;
  /** With transparency applied. */
  canvas: HTMLCanvasElement;
  /** As the file has them, for the methods that draw a picture as it is (asis). */
  raw: HTMLCanvasElement;
}

// Whether a PNG carries alpha of its own: a colour type with alpha (4, 6) or a tRNS chunk.
// Walks the chunks up to the first IDAT: a step per chunk, however long the file.
export function pngHasAlpha(bytes: Uint8Array): boolean {
  if (bytes.length < 33) return false;
  const colourType = bytes[25];
  if (colourType === 4 || colourType === 6) return true;
  for (let at = 8; at + 8 <= bytes.length;) {
    const length = ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]) >>> 0;
    const type = String.fromCharCode(bytes[at + 4], bytes[at + 5], bytes[at + 6], bytes[at + 7]);
    if (type === 'tRNS') return true;
    if (type === 'IDAT' || type === 'IEND') return false;
    at += 12 + length;
  }
  return false;
}

function canvasOf(width: number, height: number): HTMLCanvasElement {
  const c = document.createElement('canvas');
  c.width = width;
  c.height = height;
  return c;
}

async function bitmapOf(bytes: Uint8Array): Promise<ImageBitmap> {
  const blob = new Blob([bytes as Uint8Array<ArrayBuffer>], { type: 'image/png' });
  return createImageBitmap(blob, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
}

function pixelsOf(bitmap: ImageBitmap): { canvas: HTMLCanvasElement; data: ImageData } {
  const canvas = canvasOf(bitmap.width, bitmap.height);
  const g = canvas.getContext('2d', { willReadFrequently: true })!;
  g.drawImage(bitmap, 0, 0);
  return { canvas, data: g.getImageData(0, 0, bitmap.width, bitmap.height) };
}

// The most pixels a picture may have: a PNG small on disk can name a size that would take the
// tab gigabytes to decode.
const maxPixels = 4096 * 4096;

// The width and height that a PNG's header names; 0 when it is no PNG.
function pngSize(bytes: Uint8Array): number {
  if (bytes.length < 24) return 0;
  const v = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return v.getUint32(16) * v.getUint32(20);
}

/** The picture of bytes, with its .pna mask when there is one; refuses one of more than
 * 4096 x 4096 pixels. */
export async function decodePicture(bytes: Uint8Array, mask?: Uint8Array): Promise<Picture> {
  if (pngSize(bytes) > maxPixels || (mask && pngSize(mask) > maxPixels))
    throw new RangeError('the picture is larger than 4096 x 4096 pixels');
  const bitmap = await bitmapOf(bytes);
  const { canvas: raw, data } = pixelsOf(bitmap);
  const out = canvasOf(bitmap.width, bitmap.height);
  const p = data.data;
  if (mask) {
    const m = pixelsOf(await bitmapOf(mask)).data;
    for (let y = 0; y < data.height; y++)
      for (let x = 0; x < data.width; x++) {
        const i = (y * data.width + x) * 4;
        p[i + 3] = x < m.width && y < m.height ? m.data[(y * m.width + x) * 4] : 0;
      }
  } else if (!pngHasAlpha(bytes) && p.length >= 4) {
    const [r, g, b] = [p[0], p[1], p[2]];
    for (let i = 0; i < p.length; i += 4) if (p[i] === r && p[i + 1] === g && p[i + 2] === b) p[i + 3] = 0;
  }
  out.getContext('2d')!.putImageData(data, 0, 0);
  bitmap.close();
  return { width: out.width, height: out.height, canvas: out, raw };
}

/** Pictures of one shell by their path, decoded when first asked for. */
export class PictureCache {
  readonly #files: ReadonlyMap<string, Uint8Array>;
  readonly #decoded = new Map<string, Promise<Picture | null>>();

  constructor(files: ReadonlyMap<string, Uint8Array>) {
    this.#files = files;
  }

  get(path: string, mask: string): Promise<Picture | null> {
    if (!path) return Promise.resolve(null);
    let p = this.#decoded.get(path);
    if (!p) {
      const bytes = this.#files.get(path);
      const m = mask ? this.#files.get(mask) : undefined;
      p = bytes ? decodePicture(bytes, m).catch(() => null) : Promise.resolve(null);
      this.#decoded.set(path, p);
    }
    return p;
  }
}
