// readGhost: a ghost given as files read into what a player draws and plays, by the core's ghost
// model; the module's memory given back after each read.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { memoryInUse, placeholder, readGhost } from 'ssparser';

const ghost = {
  'ghost/master/descript.txt': 'charset,UTF-8\r\nname,Tester\r\nshiori,yaya.dll\r\n',
  'ghost/master/yaya.txt': 'charset, UTF-8\r\ndic, boot.dic\r\n',
  'ghost/master/boot.dic': 'OnBoot\r\n{\r\n  "\\0\\s[5]Hi, %(user).\\e"\r\n}\r\n',
  'shell/master/descript.txt': 'charset,UTF-8\r\nname,Master\r\n',
  'shell/master/surface0.png': new Uint8Array([1]),
  'shell/master/surfaces.txt':
    'charset,UTF-8\r\nsurface5\r\n{\r\nelement0,base,surface0.png,0,0\r\n' +
    'animation1.interval,sometimes\r\nanimation1.pattern0,overlay,0,100,2,3\r\n}\r\n',
};

test('the shells, surfaces, elements and animations of a ghost', () => {
  const view = readGhost(ghost);
  assert.equal(view.name, 'Tester');
  assert.equal(view.dialect, 'yaya');
  assert.deepEqual(view.shells.map((s) => s.name), ['Master']);
  const five = view.shells[0].surfaces.find((s) => s.id === 5);
  assert.deepEqual(five.elements.map((e) => [e.method, e.picture.path, e.x, e.y]),
                   [['base', 'shell/master/surface0.png', 0, 0]]);
  assert.deepEqual(five.animations[0].patterns[0],
                   { method: 'overlay', surface: 0, wait: 100, x: 2, y: 3, animations: [] });
  assert.equal(five.animations[0].interval, 'sometimes');
});

test('the scripts, each with its function and line, computed parts as the placeholder', () => {
  const { scripts } = readGhost(new Map(Object.entries(ghost)));
  assert.equal(scripts.length, 1);
  assert.deepEqual({ ...scripts[0], text: undefined },
                   { dictionary: 'ghost/master/boot.dic', name: 'OnBoot', line: 3, column: 4,
                     text: undefined, doubt: false });
  assert.equal(scripts[0].text, `\\0\\s[5]Hi, ${placeholder}.\\e`);
});

test('a read keeps no memory of the module', () => {
  readGhost(ghost);
  const before = memoryInUse();
  for (let i = 0; i < 20; i++) readGhost(ghost);
  assert.equal(memoryInUse(), before);
  assert.throws(() => readGhost(ghost, { maxSurfaces: -1 }), /maxSurfaces/);
  assert.throws(() => readGhost({ a: 5 }), /the file a must be/);
});
