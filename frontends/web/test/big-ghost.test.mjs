// A big ghost in the page, in Debian's Chromium headless from file:// (big-ghost.mjs: 10 MB of
// dictionaries, a shell of 300 pictures) opened as a folder and as a .nar: its first surface
// drawn, its scripts listed, its findings listed, and the editor answering keys while the ghost
// loads. Prints the time from the file input's change to the first drawn surface and to the
// listed findings, and the main thread's longest task meanwhile (a PerformanceObserver for
// 'longtask'); the figures are for the README, the test holds none of them to a limit.
// Environment: SSP_WEB (the built page's folder), CHROMIUM.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';
import { headlessChromium } from '../headless.mjs';
import { writeFiles, zip } from '../fixture-ghost.mjs';
import { bigGhostFiles } from '../big-ghost.mjs';

const site = resolve(process.env.SSP_WEB ?? 'build/web');
const work = mkdtempSync(join(tmpdir(), 'ssp-big-ghost-'));
const folder = join(work, 'Big');
const nar = join(work, 'big.nar');
let browser;

before(async () => {
  const files = bigGhostFiles();
  writeFiles(folder, files);
  writeFileSync(nar, zip([...files]));
  browser = await puppeteer.launch(headlessChromium());
});

after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});

async function fresh() {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e));
  await page.setViewport({ width: 1280, height: 900 });
  await page.goto(pathToFileURL(join(site, 'index.html')).href);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30_000 });
  // Every task of the main thread longer than 50 ms from now on.
  await page.evaluate(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => window.longTasks.push(...list.getEntries().map((e) => e.duration)))
      .observe({ type: 'longtask' });
  });
  return page;
}

// Opens the ghost through input and prints what it took; returns the page.
async function opened(what, input, path) {
  const page = await fresh();
  const started = Date.now();
  await (await page.$(input)).uploadFile(path);
  await page.waitForSelector('canvas.character[data-scope="0"][data-drawn]', { timeout: 60_000 });
  const drawn = Date.now() - started;
  await page.waitForSelector('#ghost-diagnostics li', { timeout: 60_000 });
  const listed = Date.now() - started;
  const longest = await page.evaluate(() => Math.max(0, ...window.longTasks));
  console.log(`# big ghost as ${what}: first surface drawn ${drawn} ms, findings listed ${listed} ms,` +
              ` longest main-thread task ${longest.toFixed(0)} ms`);
  return page;
}

test('a big ghost folder opened: a surface drawn, its scripts and its findings listed', async () => {
  const page = await opened('a folder', '#open-ghost', folder);
  assert.match(await page.$eval('#ghost-message', (e) => e.textContent), /^Big: \d{5,} scripts \(yaya\), 1 shell/);
  assert.match(await page.$eval('#script-list li.note', (e) => e.textContent), /more; search to narrow the list/);
  const findings = await page.$$eval('#ghost-diagnostics button', (bs) => bs.map((b) => b.textContent));
  assert.ok(findings.length > 10, `${findings.length} findings`);
  for (const f of findings) assert.match(f, /^ghost\/master\/dic\d\d\.dic:\d+:\d+: error: \\y is not a known tag/);
  assert.deepEqual(page.errors, []);
});

test('a big .nar opened: the same ghost, and the editor answers keys while it loads', async () => {
  const page = await fresh();
  await page.click('.cm-content');
  await page.keyboard.down('Control');
  await page.keyboard.press('a');
  await page.keyboard.up('Control');
  await page.keyboard.type('\\0');
  await (await page.$('#open-nar')).uploadFile(nar);
  await page.keyboard.type('typed while loading\\e');
  await page.waitForSelector('canvas.character[data-scope="0"][data-drawn]', { timeout: 60_000 });
  await page.waitForSelector('#ghost-diagnostics li', { timeout: 60_000 });
  assert.equal(await page.$eval('.cm-content', (e) => e.textContent), '\\0typed while loading\\e');
  assert.match(await page.$eval('#ghost-message', (e) => e.textContent), /^Big: \d{5,} scripts \(yaya\), 1 shell/);
  await page.close();
  await opened('a .nar', '#open-nar', nar);
});
