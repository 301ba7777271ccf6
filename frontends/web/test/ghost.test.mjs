// A ghost in the page, in Debian's Chromium headless: the fixture ghost (fixture-ghost.mjs, its
// pictures made there) opened as a folder and as a .nar, its surfaces read back from the canvas,
// its scripts listed and played with their faces and a choice, a finding opened at its line;
// hostile archives refused with their message; the typed script kept across a reload and carried
// by a link. Environment: SSP_WEB (the built page's folder), CHROMIUM.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import puppeteer from 'puppeteer-core';
import { headlessChromium } from '../headless.mjs';
import { colours, fixtureFiles, writeFiles, zip } from '../fixture-ghost.mjs';

const site = resolve(process.env.SSP_WEB ?? 'build/web');
const screens = join(site, 'screens');
const work = mkdtempSync(join(tmpdir(), 'ssp-ghost-'));
const folder = join(work, 'Fixture');
const nar = join(work, 'fixture.nar');

let server;
let browser;
let page;
let url;

before(async () => {
  writeFiles(folder, fixtureFiles());
  writeFileSync(nar, zip([...fixtureFiles()]));
  server = createServer((req, res) => {
    const path = new URL(req.url, 'http://x').pathname;
    const file = join(site, path === '/' ? 'index.html' : path);
    if (!file.startsWith(site) || !existsSync(file)) return res.writeHead(404).end();
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    res.end(readFileSync(file));
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  url = `http://127.0.0.1:${server.address().port}/`;
  browser = await puppeteer.launch(headlessChromium());
  page = await fresh();
  mkdirSync(screens, { recursive: true });
});

after(async () => {
  await browser?.close();
  server?.close();
  rmSync(work, { recursive: true, force: true });
});

async function fresh() {
  const p = await browser.newPage();
  p.errors = [];
  p.on('pageerror', (e) => p.errors.push(e));
  await p.setViewport({ width: 1280, height: 900 });
  await p.goto(url);
  await p.waitForSelector('body[data-ready="true"]', { timeout: 30_000 });
  return p;
}

// The colour and alpha of a pixel of a character's canvas.
function pixel(scope, x, y) {
  return page.$eval(`canvas.character[data-scope="${scope}"]`, (c, x, y) =>
    [...c.getContext('2d').getImageData(x, y, 1, 1).data], x, y);
}

const opaque = (rgb) => [...rgb, 255];

// Waits until the character of scope has drawn surface id (any surface when id is omitted).
async function drawn(scope, id) {
  const which = id === undefined ? '[data-drawn]' : `[data-drawn="${id}"]`;
  await page.waitForSelector(`canvas.character[data-scope="${scope}"]${which}`, { timeout: 10_000 });
}

async function openFolder() {
  const started = Date.now();
  const input = await page.$('#open-ghost');
  await input.uploadFile(folder);
  await drawn(0);
  return Date.now() - started;
}

test('a ghost folder opened: its surfaces drawn with the transparency of each picture', async () => {
  const ms = await openFolder();
  console.log(`# folder picked to first drawn surface: ${ms} ms`);
  // The editor's script (the page's sample) ends on \s[5] and \s[10]: surface5.png has alpha.
  await drawn(0, 5);
  await drawn(1, 10);
  assert.deepEqual(await pixel(0, 20, 30), opaque(colours.body5));
  assert.equal((await pixel(0, 2, 2))[3], 0);
  // surface10.png beside surface10.pna: the mask's black is transparent.
  assert.deepEqual(await pixel(1, 20, 30), opaque(colours.body10));
  assert.equal((await pixel(1, 2, 2))[3], 0);
  // The main character on the right of the partner.
  const [sakura, kero] = await page.$$eval('canvas.character', (cs) => cs.map((c) => c.getBoundingClientRect().left));
  assert.ok(sakura > kero, `sakura at ${sakura}, kero at ${kero}`);
  assert.match(await page.$eval('#ghost-message', (e) => e.textContent), /Fixture: 3 scripts \(yaya\), 2 shells/);
  assert.deepEqual(page.errors, []);
});

test('the scripts listed by event with file and line, and searched', async () => {
  const listed = await page.$$eval('#script-list .script', (bs) =>
    bs.map((b) => `${b.querySelector('.script-name').textContent} ${b.querySelector('.script-at').textContent}`));
  assert.deepEqual(listed, ['OnBoot ghost/master/talk.dic:3', 'OnTalk ghost/master/talk.dic:8',
                            'OnLater ghost/master/talk.dic:13']);
  await page.type('#script-search', 'later');
  assert.equal(await page.$$eval('#script-list .script', (bs) => bs.length), 1);
  assert.equal(await page.$eval('#script-count', (e) => e.textContent), '1 of 3 scripts');
  await page.$eval('#script-search', (e) => { e.value = ''; e.dispatchEvent(new Event('input')); });
});

test('a script played with its faces; a choice that raises an event offers its script', async () => {
  await page.select('#speed', '16');
  await page.evaluate(() => {
    window.faces = [];
    new MutationObserver((records) => {
      for (const r of records) window.faces.push(`${r.target.dataset.scope}:${r.target.dataset.surface}`);
    }).observe(document.getElementById('stage'), { subtree: true, attributes: true, attributeFilter: ['data-surface'] });
  });
  await page.click('#script-list .script');  // OnBoot
  await page.waitForFunction(() => document.getElementById('play-status').textContent.startsWith('playing'), { timeout: 10_000 });
  await page.waitForFunction(() => document.getElementById('play-status').textContent.startsWith('ended'), { timeout: 10_000 });
  const faces = await page.evaluate(() => window.faces);
  for (const face of ['0:0', '0:5', '1:10', '0:3'])
    assert.ok(faces.includes(face), `${face} in ${faces}`);
  assert.ok(faces.indexOf('0:5') < faces.indexOf('0:3'));
  await drawn(0, 3);
  // Surface 3 is composed of elements: the body of surface0.png and surface100.png over it.
  assert.deepEqual(await pixel(0, 15, 22), opaque(colours.eyes));
  assert.deepEqual(await pixel(0, 20, 40), opaque(colours.body0));
  // Each balloon beside its character.
  const slots = await page.$$eval('.stage-column', (cs) => cs.map((c) => `${c.dataset.scope}:${c.querySelector('.balloon') ? 'balloon' : ''}`));
  assert.deepEqual(slots.sort(), ['0:balloon', '1:balloon']);
  await page.screenshot({ path: join(screens, 'ghost-playing.png') });

  const talk = await page.$$('.stage-column button.choice');
  await talk[0].click();
  await page.waitForSelector('#play-next');
  assert.equal(await page.$eval('#play-next', (b) => b.textContent), 'Play OnTalk (ghost/master/talk.dic:8)');
  await page.screenshot({ path: join(screens, 'ghost-choice.png') });
  await page.click('#play-next');
  await page.waitForFunction(() => document.getElementById('file-status').textContent.startsWith('OnTalk'));
  // %(username) is computed by the ghost: a marked placeholder.
  await page.waitForSelector('.stage-column .placeholder');
  await drawn(0, 5);
  assert.deepEqual(await pixel(0, 20, 30), opaque(colours.body5));
});

test('an animation that plays sometimes blinks; one it does not play is listed', async () => {
  await page.evaluate(() => { Math.random = () => 0; });
  await page.click('#script-list li:nth-child(3) .script');  // OnLater: \s[0]
  await drawn(0, 0);
  // surface0.png has no alpha: its top-left colour is transparent.
  assert.deepEqual(await pixel(0, 20, 30), opaque(colours.body0));
  assert.equal((await pixel(0, 2, 2))[3], 0);
  assert.match(await page.$eval('.stage-column[data-scope="0"] .stage-animations', (e) => e.textContent), /not played: animation 2 \(talk\)/);
  await page.waitForFunction(() => {
    const c = document.querySelector('canvas.character[data-scope="0"]');
    const [r, g, b] = c.getContext('2d').getImageData(15, 22, 1, 1).data;
    return r + g + b === 0;
  }, { timeout: 5000, polling: 20 });
  await page.waitForFunction(() => {
    const c = document.querySelector('canvas.character[data-scope="0"]');
    return c.getContext('2d').getImageData(15, 22, 1, 1).data[0] === 200;
  }, { timeout: 5000, polling: 20 });
});

test('a finding of the ghost opens its dictionary at its line', async () => {
  const finding = await page.$('#ghost-diagnostics button[data-path="ghost/master/talk.dic"][data-line="13"]');
  assert.ok(finding, 'the \\y of OnLater is a finding at line 13');
  assert.match(await finding.evaluate((b) => b.textContent), /^ghost\/master\/talk\.dic:13:\d+: error: .*\[unknown-tag\]/);
  await finding.click();
  await page.waitForFunction(() => document.getElementById('file-status').textContent.startsWith('ghost/master/talk.dic'));
  assert.match(await page.$eval('.cm-activeLine', (l) => l.textContent), /Later, then\./);
});

test('the shell picker draws the other shell', async () => {
  // OnLater ends on \s[0], a surface that both shells have.
  await page.click('#script-list li:nth-child(3) .script');
  await page.waitForFunction(() => document.getElementById('file-status').textContent.startsWith('OnLater'));
  await drawn(0, 0);
  await page.select('#shell-picker', '1');
  await drawn(0, 0);
  assert.deepEqual(await pixel(0, 20, 30), opaque(colours.other));
});

test('a .nar opened: the same ghost', async () => {
  page = await fresh();
  const started = Date.now();
  await (await page.$('#open-nar')).uploadFile(nar);
  await drawn(0);
  console.log(`# .nar picked to first drawn surface: ${Date.now() - started} ms`);
  await drawn(1, 10);
  assert.deepEqual(await pixel(1, 20, 30), opaque(colours.body10));
  assert.equal(await page.$$eval('#script-list .script', (bs) => bs.length), 3);
});

test('a hostile .nar gets its message and opens nothing', async () => {
  const cases = [
    ['escape.nar', zip([['../x', 'x'], ...fixtureFiles()]), /holds the entry "\.\.\/x", which would be written outside the ghost's folder/],
    ['absolute.nar', zip([['/etc/x', 'x']]), /outside the ghost's folder/],
    ['bomb.nar', zip([['ghost/master/big.txt', Buffer.alloc(80 * 1024 * 1024)]]), /"ghost\/master\/big\.txt" inflates to 80 MiB, more than the 64 MiB a file may have/],
    ['broken.nar', Buffer.from('PK\x03\x04 this is no archive'), /is not a readable \.nar \(zip\) archive/],
  ];
  for (const [name, bytes, message] of cases) {
    const path = join(work, name);
    writeFileSync(path, bytes);
    if (name === 'bomb.nar') assert.ok(statSync(path).size < 200_000, 'the bomb is small on disk');
    page = await fresh();
    await (await page.$('#open-nar')).uploadFile(path);
    await page.waitForFunction(() => document.getElementById('ghost-message').classList.contains('error'));
    assert.match(await page.$eval('#ghost-message', (e) => e.textContent), message, name);
    assert.equal(await page.$('canvas.character'), null, name);
    assert.deepEqual(page.errors, [], name);
  }
});

test('the typed script kept across a reload, and carried by a shared link', async () => {
  page = await fresh();
  await page.click('.cm-content');
  await page.keyboard.down('Control');
  await page.keyboard.press('a');
  await page.keyboard.up('Control');
  await page.keyboard.type('\\0kept\\e');
  await page.waitForFunction(() => localStorage.getItem('ssparser-page')?.includes('kept'));
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
  assert.equal(await page.$eval('.cm-content', (e) => e.textContent), '\\0kept\\e');
  await page.click('.cm-content');
  await page.keyboard.press('End');
  await page.keyboard.type(' 日本');
  await page.click('#share');
  const link = await page.$eval('#share-link', (e) => e.value);
  assert.match(link, /#script=[A-Za-z0-9_-]+$/);
  const other = await browser.createBrowserContext();
  const p = await other.newPage();
  await p.goto(link);
  await p.waitForSelector('body[data-ready="true"]');
  assert.equal(await p.$eval('.cm-content', (e) => e.textContent), '\\0kept\\e 日本');
  await other.close();
});
