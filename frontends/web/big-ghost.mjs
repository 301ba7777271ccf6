// A big ghost of our own for the page's load test: about 10 MB of YAYA dictionaries (in files of
// 512 KiB, UTF-8, CR LF) and a shell of 300 pictures (PNGs made with Node's zlib, as
// fixture-ghost.mjs makes them) whose surfaces.txt gives each surface an animation and some a
// surface of elements; one script in about 500 has an unknown tag. The words come from a fixed seed, so every run opens the same ghost.
//   node big-ghost.mjs FOLDER   writes it into FOLDER/Big and its .nar beside it as FOLDER/big.nar
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { png, writeFiles, zip } from './fixture-ghost.mjs';

/** How big the ghost is. */
export const bigGhost = { dictionaryBytes: 10 * 1024 * 1024, fileBytes: 512 * 1024, pictures: 300 };

// A small linear congruential generator: the same words on every run.
function seeded(seed) {
  let s = seed >>> 0;
  return (n) => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return (s >>> 8) % n;  // the high bits: the low ones of an LCG repeat soon
  };
}

const words = ['Hello', 'weather', 'today', 'tea', 'cat', 'window', 'rain', 'book', 'こんにちは', '今日は', '晴れ',
               'お茶', '猫', '雨', '本', 'ですね', 'かな'];
const tags = ['\\w9', '\\w4', '\\n', '\\n[half]', '\\_w[300]', '\\s[5]', '\\s[3]', '\\1\\s[10]', '\\0\\s[0]'];

function sentence(pick) {
  const parts = [];
  for (let i = 0, n = 4 + pick(8); i < n; i++) parts.push(words[pick(words.length)]);
  return `${parts.join(' ')}.${tags[pick(tags.length)]}`;
}

// One function of a dictionary: an event with a few scripts, one of which YAYA says.
function talk(pick, name) {
  const lines = [name, '{'];
  for (let i = 0, n = 1 + pick(3); i < n; i++) {
    let script = `\\0\\s[${pick(bigGhost.pictures)}]`;
    for (let j = 0, m = 2 + pick(4); j < m; j++) script += sentence(pick);
    // Now and then a tag that no baseware knows, so that the ghost has findings to list.
    if (pick(500) === 0) script += '\\y';
    lines.push(`  "${script}\\e"`);
  }
  lines.push('}', '');
  return lines.join('\r\n');
}

function dictionaries(pick) {
  const files = [];
  let written = 0;
  for (let file = 0, event = 0; written < bigGhost.dictionaryBytes; file++) {
    const parts = [];
    let size = 0;
    while (size < bigGhost.fileBytes) {
      const part = talk(pick, event === 0 ? 'OnBoot' : `OnTalk${event}`);
      event++;
      parts.push(part);
      size += Buffer.byteLength(part);
    }
    files.push([`ghost/master/dic${String(file).padStart(2, '0')}.dic`, parts.join('')]);
    written += size;
  }
  return files;
}

// A picture of 120 x 200 pixels with alpha: a body in a colour of its own on a clear ground.
function picture(index) {
  const body = [40 + (index * 37) % 200, 40 + (index * 91) % 200, 40 + (index * 53) % 200, 255];
  return png(120, 200, 6, (x, y) => (x >= 20 && x < 100 && y >= 20 && y < 190 ? body : [0, 0, 0, 0]));
}

function surfacesTxt() {
  const lines = ['charset,UTF-8', 'descript', '{', 'version,1', '}'];
  for (let id = 0; id < bigGhost.pictures; id++) {
    lines.push(`surface${id}`, '{');
    if (id % 10 === 9) lines.push(`element0,base,surface${id}.png,0,0`, `element1,overlay,surface${id - 1}.png,30,40`);
    lines.push('animation1.interval,sometimes', `animation1.pattern0,overlay,${(id + 1) % bigGhost.pictures},100,10,20`,
               'animation1.pattern1,overlay,-1,100,0,0', '}');
  }
  lines.push('');
  return lines.join('\r\n');
}

/** The big ghost's files by their paths. */
export function bigGhostFiles() {
  const pick = seeded(20240601);
  const dics = dictionaries(pick);
  const files = new Map([
    ['ghost/master/descript.txt', 'charset,UTF-8\r\nname,Big\r\nsakura.name,Ookii\r\nkero.name,Chiisai\r\nshiori,yaya.dll\r\n'],
    ['ghost/master/yaya.txt', `charset, UTF-8\r\n${dics.map(([p]) => `dic, ${p.slice('ghost/master/'.length)}`).join('\r\n')}\r\n`],
    ...dics,
    ['shell/master/descript.txt', 'charset,UTF-8\r\nname,Master\r\n'],
    ['shell/master/surfaces.txt', surfacesTxt()],
  ]);
  for (let id = 0; id < bigGhost.pictures; id++) files.set(`shell/master/surface${id}.png`, picture(id));
  return files;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [out] = process.argv.slice(2);
  const files = bigGhostFiles();
  writeFiles(join(out, 'Big'), files);
  writeFileSync(join(out, 'big.nar'), zip([...files]));
  console.log(`${join(out, 'Big')}, ${join(out, 'big.nar')}`);
}
