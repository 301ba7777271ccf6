// The page's fixture ghost, written by the test: a YAYA ghost of our own with two shells whose
// pictures are made here (PNGs with and without alpha, one with a .pna mask, a surface composed
// of elements, a blinking animation), and the zip archives (.nar) the test opens, hostile ones
// among them.
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { crc32, deflateRawSync, deflateSync } from 'node:zlib';

// A PNG of width x height: colour type 2 (RGB), 6 (RGBA) or 0 (grey); pixel(x, y) gives the
// channels of one pixel.
export function png(width, height, colourType, pixel) {
  const channels = { 0: 1, 2: 3, 6: 4 }[colourType];
  const raw = Buffer.alloc((width * channels + 1) * height);
  for (let y = 0, at = 0; y < height; y++) {
    raw[at++] = 0;  // no filter
    for (let x = 0; x < width; x++) for (const c of pixel(x, y).slice(0, channels)) raw[at++] = c;
  }
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length);
    head.write(type, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])));
    return Buffer.concat([head, data, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;
  ihdr[9] = colourType;
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr),
                        chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

// The colours the test reads back from the canvas.
export const colours = {
  key: [255, 0, 255],  // the top-left colour: transparent in a picture without alpha
  body0: [200, 30, 30],
  body5: [30, 30, 200],
  body10: [30, 160, 60],
  eyes: [0, 0, 0],
  other: [220, 200, 40],
};

const inBody = (x, y) => x >= 10 && x < 30 && y >= 10 && y < 50;
const keyed = (body) => (x, y) => (inBody(x, y) ? body : colours.key);

const dictionary = [
  'OnBoot',
  '{',
  '  "\\0\\s[0]Hello, I am Hana.\\w9\\s[5]Nice to meet you.\\1\\s[10]I am Mochi.\\0\\s[3]Shall we talk?\\n\\q[Talk,OnTalk]\\q[Later,OnLater]\\e"',
  '}',
  '',
  'OnTalk',
  '{',
  '  "\\0\\s[5]Let us talk, %(username).\\e"',
  '}',
  '',
  'OnLater',
  '{',
  '  "\\0\\s[0]Later, then.\\y\\e"',
  '}',
  '',
].join('\r\n');

/** The fixture's files by their paths. */
export function fixtureFiles() {
  return new Map([
    ['ghost/master/descript.txt', 'charset,UTF-8\r\nname,Fixture\r\nsakura.name,Hana\r\nkero.name,Mochi\r\nshiori,yaya.dll\r\n'],
    ['ghost/master/yaya.txt', 'charset, UTF-8\r\ndic, talk.dic\r\n'],
    ['ghost/master/talk.dic', dictionary],
    ['shell/master/descript.txt', 'charset,UTF-8\r\nname,Master\r\n'],
    ['shell/master/surface0.png', png(40, 60, 2, keyed(colours.body0))],
    ['shell/master/surface5.png', png(40, 60, 6, (x, y) => (inBody(x, y) ? [...colours.body5, 255] : [0, 0, 0, 0]))],
    ['shell/master/surface10.png', png(40, 60, 2, (x, y) => (inBody(x, y) ? colours.body10 : [90, 90, 90]))],
    ['shell/master/surface10.pna', png(40, 60, 0, (x, y) => (inBody(x, y) ? [255] : [0]))],
    ['shell/master/surface100.png', png(20, 4, 6, () => [...colours.eyes, 255])],
    ['shell/master/surfaces.txt', [
      'charset,UTF-8', 'descript', '{', 'version,1', '}',
      'surface0', '{',
      'animation1.interval,sometimes',
      'animation1.pattern0,overlay,100,150,10,20',
      'animation1.pattern1,overlay,-1,100,0,0',
      'animation2.interval,talk,1',
      'animation2.pattern0,overlay,100,100,0,0',
      '}',
      'surface3', '{',
      'element0,base,surface0.png,0,0',
      'element1,overlay,surface100.png,10,20',
      '}', ''].join('\r\n')],
    ['shell/second/descript.txt', 'charset,UTF-8\r\nname,Second\r\n'],
    ['shell/second/surface0.png', png(40, 60, 2, keyed(colours.other))],
    ['shell/second/surface10.png', png(40, 60, 2, keyed(colours.other))],
  ]);
}

/** Writes files below folder. */
export function writeFiles(folder, files) {
  for (const [path, bytes] of files) {
    mkdirSync(dirname(join(folder, path)), { recursive: true });
    writeFileSync(join(folder, path), bytes);
  }
}

/** A zip archive of entries [name, bytes, declared size (default: the true one)], deflated. */
export function zip(entries) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const [name, content, declared] of entries) {
    const data = Buffer.from(content);
    const packed = deflateRawSync(data);
    const nameBytes = Buffer.from(name, 'utf8');
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(0x0800, 6);  // names in UTF-8
    local.writeUInt16LE(8, 8);       // deflated
    local.writeUInt32LE(crc32(data), 14);
    local.writeUInt32LE(packed.length, 18);
    local.writeUInt32LE(declared ?? data.length, 22);
    local.writeUInt16LE(nameBytes.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 4);
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(0x0800, 8);
    central.writeUInt16LE(8, 10);
    central.writeUInt32LE(crc32(data), 16);
    central.writeUInt32LE(packed.length, 20);
    central.writeUInt32LE(declared ?? data.length, 24);
    central.writeUInt16LE(nameBytes.length, 28);
    central.writeUInt32LE(offset, 42);
    locals.push(local, nameBytes, packed);
    centrals.push(central, nameBytes);
    offset += local.length + nameBytes.length + packed.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

// As a script: node fixture-ghost.mjs FOLDER writes the ghost into FOLDER/Fixture and its .nar
// beside it as FOLDER/fixture.nar.
if (import.meta.url === `file://${process.argv[1]}`) {
  const [out] = process.argv.slice(2);
  writeFiles(join(out, 'Fixture'), fixtureFiles());
  writeFileSync(join(out, 'fixture.nar'), zip([...fixtureFiles()]));
  console.log(`${join(out, 'Fixture')}, ${join(out, 'fixture.nar')}`);
}
