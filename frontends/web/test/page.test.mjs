// The page in Debian's Chromium, headless: served by a small static server, a script typed into
// the editor, and the DOM read back. Screenshots go beside the page, under screens/.
// Environment: SSP_WEB (the built page's folder), SSP_EXAMPLE (a code page 932 script),
// CHROMIUM (default: chromium on PATH).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';
import { headlessChromium } from '../headless.mjs';

const site = resolve(process.env.SSP_WEB ?? 'build/web');
const example = resolve(process.env.SSP_EXAMPLE ?? 'examples/ghost.txt');
const screens = join(site, 'screens');

let server;
let browser;
let page;
let url;

before(async () => {
  server = createServer((req, res) => {
    const path = new URL(req.url, 'http://x').pathname;
    const file = join(site, path === '/' ? 'index.html' : path);
    if (!file.startsWith(site) || !existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'content-type': file.endsWith('.html') ? 'text/html; charset=utf-8' : 'application/octet-stream' });
    res.end(readFileSync(file));
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  url = `http://127.0.0.1:${server.address().port}/`;
  browser = await puppeteer.launch(headlessChromium());
  page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  await page.setViewport({ width: 1280, height: 900 });
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30_000 });
  assert.deepEqual(errors, []);
  mkdirSync(screens, { recursive: true });
});

after(async () => {
  await browser?.close();
  server?.close();
});

// Replaces the editor's script by typing it, as an author would, and waits for the checker.
async function typeScript(script) {
  await page.click('.cm-content');
  await page.keyboard.down('Control');
  await page.keyboard.press('a');
  await page.keyboard.up('Control');
  await page.keyboard.press('Backspace');
  const before = await page.$eval('#diagnostics', (d) => d.dataset.round ?? '');
  await page.keyboard.type(script);
  await waitForCheck(before);
}

// Waits until the list shows the findings of the editor's script as it is now: after a check
// later than round, when round is given.
async function waitForCheck(round) {
  await page.waitForFunction((r) => (r === undefined || (document.getElementById('diagnostics').dataset.round ?? '') !== r) &&
    document.body.dataset.checked === 'current', {}, round);
}

const script = '\\0\\s[5]Hello\\w9 there\\1\\s10Hi\\n\\q[Yes,OnYes]\\y\\p[2]Third\\![raise,OnX]\\e';

test('typed tags get token classes from the parser', async () => {
  await typeScript(script);
  const tokens = await page.$$eval('.cm-content .ss-tag, .cm-content .ss-error', (spans) =>
    spans.map((s) => [s.className, s.textContent]));
  const classesOf = (text) => tokens.filter(([, t]) => t === text).map(([c]) => c).join(' ');
  assert.match(classesOf('\\0'), /ss-tag ss-scope/);
  assert.match(classesOf('\\w9'), /ss-wait/);
  assert.match(classesOf('\\q[Yes,OnYes]'), /ss-choice/);
  // "\s10" is "\s1" and the text "0": the parser reads one digit.
  assert.match(classesOf('\\s1'), /ss-tag/);
  assert.match(classesOf('\\![raise,OnX]'), /ss-tag/);
  assert.match(classesOf('\\y'), /ss-error/);
});

test('the checker\'s findings are listed and marked in the editor', async () => {
  const items = await page.$$eval('#diagnostics li', (li) => li.map((l) => l.textContent));
  // "\s10" reads as "\s1" and the text "0", which the checker warns of.
  assert.equal(items.length, 2, items.join('\n'));
  assert.match(items[0], /^1:\d+: warning: \\s10 is \\s1 then the text 0/);
  assert.match(items[1], /^1:\d+: error: \\y is not a known tag/);
  await page.waitForSelector('.cm-lintRange-error');
});

test('hover on a tag shows its catalog line; on an error, the checker\'s message too', async () => {
  const hoverOn = async (text) => {
    const spans = await page.$$('.cm-content .ss-tag, .cm-content .ss-error');
    for (const s of spans)
      if ((await s.evaluate((e) => e.textContent)) === text) {
        await page.mouse.move(0, 0);
        await page.waitForSelector('.ss-hover', { hidden: true });
        await s.hover();
        const tip = await page.waitForSelector('.ss-hover');
        return tip.evaluate((t) => t.textContent);
      }
    throw new Error(`no token ${text}`);
  };
  assert.match(await hoverOn('\\q[Yes,OnYes]'), /^\\q\[<title>,<ID:choice>\]Offers a choice/);
  assert.match(await hoverOn('\\y'), /Not in the catalog\.\\y is not a known tag/);
  await page.mouse.move(0, 0);
});

test('a backslash offers the catalog\'s tags', async () => {
  await page.click('.cm-content');
  await page.keyboard.press('End');
  await page.keyboard.type('\\_w');
  // The list narrows as the name is typed: \_w comes first, with its family.
  await page.waitForFunction(() =>
    document.querySelector('.cm-tooltip-autocomplete li')?.textContent === '\\_wWait and timing');
  await page.keyboard.press('Escape');
  for (let i = 0; i < 3; i++) await page.keyboard.press('Backspace');
  await waitForCheck();
});

test('each scope speaks in a balloon of its own, with its surface and its choice', async () => {
  const balloons = await page.$$eval('#balloons .balloon', (bs) =>
    bs.map((b) => ({
      scope: b.dataset.scope,
      label: b.querySelector('.balloon-label').textContent,
      text: [...b.querySelectorAll('.say')].map((s) => s.textContent).join(''),
    })));
  assert.deepEqual(balloons, [
    { scope: '0', label: 'surface 5', text: 'Hello there' },
    { scope: '1', label: 'surface 1', text: '0Hi' },
    { scope: '2', label: 'surface —', text: 'Third' },
  ]);
  const choice = await page.$eval('.balloon[data-scope="1"] button.choice', (b) => b.textContent);
  assert.equal(choice, 'Yes→ raises OnYes');
  await page.focus('.balloon[data-scope="1"] button.choice');
  await page.keyboard.press('Enter');
  assert.equal(await page.$eval('#choice-note', (n) => n.textContent), '“Yes” raises OnYes.');
  assert.equal(await page.$eval('.say-error', (e) => e.textContent), '\\y');
  const chip = await page.$eval('.balloon[data-scope="2"] .chip', (c) => [c.textContent, c.title]);
  assert.equal(chip[0], '\\![raise,OnX]');
  assert.match(chip[1], /^\\!\[raise,/);
  await page.screenshot({ path: join(screens, 'page.png') });
});

test('play reveals the text after a wait only when the wait has passed', async () => {
  // The second text of balloon 0: " there", after \w9.
  const there = () => page.$eval('.balloon[data-scope="0"]', (b) => {
    const s = b.querySelectorAll('.say')[1];
    return { text: s.textContent, pending: s.classList.contains('pending') };
  });
  assert.deepEqual(await there(), { text: ' there', pending: false });
  await page.click('#play');
  // \w9 waits 450 ms after "Hello" has taken its 250 ms.
  assert.equal((await there()).pending, true);
  await page.screenshot({ path: join(screens, 'playing.png') });
  await page.waitForFunction(() => document.getElementById('play-status').textContent.startsWith('ended'), { timeout: 10_000 });
  assert.equal((await there()).pending, false);
  await page.click('#step');
  assert.match(await page.$eval('#play-status', (s) => s.textContent), /^paused · step 2 of/);
  assert.equal((await there()).pending, true);
  await page.click('#show-all');
});

test('\\_l places the text after it in its balloon, \\_s says text in every balloon, \\t is noted', async () => {
  await typeScript('\\0Top\\_l[30,40]At\\_l[@10,@20]Next\\1Hi\\_sBoth\\_s\\tEnd');
  // Each \_l's text where it says, from the text box's top left; "@" from the \_l before it. The
  // text said together (\_s) goes to balloon 0's cursor too.
  const placed = await page.$eval('.balloon[data-scope="0"] .balloon-body', (body) => {
    const b = body.getBoundingClientRect();
    return [...body.querySelectorAll('.at')].map((a) => {
      const r = a.getBoundingClientRect();
      return [Math.round(r.left - b.left), Math.round(r.top - b.top), a.textContent, r.bottom <= b.bottom + 1];
    });
  });
  assert.deepEqual(placed, [[30, 40, 'At', true], [40, 60, 'NextBoth', true]]);
  const balloon1 = await page.$eval('.balloon[data-scope="1"]', (b) => ({
    text: [...b.querySelectorAll('.say')].map((s) => s.textContent).join(''),
    together: [...b.querySelectorAll('.say-together')].map((s) => s.textContent),
    chips: [...b.querySelectorAll('.chip')].map((c) => [c.textContent, c.title]),
  }));
  assert.equal(balloon1.text, 'HiBothEnd');
  assert.deepEqual(balloon1.together, ['Both']);
  assert.deepEqual(balloon1.chips.map(([t]) => t),
    ['all together', 'together end', '\\t: Marks the talk as one that nothing may break into']);
  assert.match(balloon1.chips[2][1], /^\\t — Marks the talk/);
  // The placed text is out of the flow; its balloon keeps the room for it from the start.
  const heights = () => page.$$eval('#balloons .balloon', (bs) => bs.map((b) => b.getBoundingClientRect().height));
  await page.click('#restart');
  const before = await heights();
  await page.click('#show-all');
  assert.deepEqual(await heights(), before);
  await page.screenshot({ path: join(screens, 'placed.png') });

  // \_s alone: every balloon seen so far, marked "all" when there is one; \_s[...]: the scopes it lists.
  const together = [
    ['\\0\\_sSolo\\_s', { 0: 'Solo' }, 'all together'],
    ['\\0\\_s[0,2]Duo\\_s', { 0: 'Duo', 2: 'Duo' }, 'together: \\p[0] \\p[2]'],
  ];
  for (const [typed, texts, chip] of together) {
    await typeScript(typed);
    const shown = await page.$$eval('#balloons .balloon', (bs) =>
      Object.fromEntries(bs.map((b) => [b.dataset.scope, [...b.querySelectorAll('.say-together')].map((s) => s.textContent).join('')])));
    assert.deepEqual(shown, texts, typed);
    assert.equal(await page.$eval('#balloons .chip-together', (c) => c.textContent), chip, typed);
  }
});

// Opens a file in the page (example, by the file picker, unless open says otherwise), lets edit
// change it, saves it and returns the bytes saved.
async function openEditSave(edit, open = async () => (await page.$('#open')).uploadFile(example)) {
  const downloads = mkdtempSync(join(tmpdir(), 'ssp-web-'));
  try {
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    const round = await page.$eval('#diagnostics', (d) => d.dataset.round ?? '');
    await open();
    await waitForCheck(round);
    await edit();
    await page.click('#save');
    for (let i = 0; i < 100 && readdirSync(downloads).join() !== 'ghost.txt'; i++) await new Promise((r) => setTimeout(r, 100));
    assert.deepEqual(readdirSync(downloads), ['ghost.txt']);
    return readFileSync(join(downloads, 'ghost.txt'));
  } finally {
    rmSync(downloads, { recursive: true, force: true });
  }
}

test('a code page 932 file opens as text and saves back byte-identical', async () => {
  const saved = await openEditSave(async () => {
    assert.match(await page.$eval('#file-status', (s) => s.textContent), /ghost\.txt · code page 932 · CR LF/);
    const firstLine = await page.$eval('.cm-line', (l) => l.textContent);
    assert.equal(firstLine, '\\h\\s[0]こんにちは、%username。\\w9\\w9');
    await page.screenshot({ path: join(screens, 'cp932-file.png') });
  });
  assert.ok(saved.equals(readFileSync(example)), 'the saved file differs from the one opened');
});

// Each edit on the example, and what the saved file is then: its lines (split at CR LF) changed
// as the edit says, every other byte as it was.
const edits = [
  ['a line retyped in ASCII', 2, '\\u\\s[10]Yo.', (lines) => lines.toSpliced(1, 1, Buffer.from('\\u\\s[10]Yo.'))],
  ['a line retyped in Japanese', 2, 'はい', (lines) => lines.toSpliced(1, 1, Buffer.from([0x82, 0xcd, 0x82, 0xa2]))],
  ['a line added at the end', 15, '\\e', (lines) => lines.toSpliced(14, 1, Buffer.from('\\e'))],
];
for (const [name, line, text, expected] of edits) {
  test(`saved after an edit, the rest of the file keeps its bytes: ${name}`, async () => {
    const saved = await openEditSave(async () => {
      await page.click(`.cm-line:nth-child(${line})`);
      await page.keyboard.press('Home');
      await page.keyboard.down('Shift');
      await page.keyboard.press('End');
      await page.keyboard.up('Shift');
      await page.keyboard.type(text);
    });
    const original = readFileSync(example);
    const lines = [];
    for (let at = 0; ; ) {
      const end = original.indexOf('\r\n', at);
      lines.push(original.subarray(at, end < 0 ? original.length : end));
      if (end < 0) break;
      at = end + 2;
    }
    const want = Buffer.concat(expected(lines).flatMap((l, i) => (i ? [Buffer.from('\r\n'), l] : [l])));
    assert.equal(saved.toString('hex'), want.toString('hex'));
  });
}

test('a UTF-8 file with a byte order mark dropped on the editor opens, and saves back as it was', async () => {
  const bytes = Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from('\\h\\s[0]日本語\\e\n\\u\\s[10]\n')]);
  const saved = await openEditSave(async () => {}, async () => {
    await page.$eval('#editor', (editor, data) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(data)], 'ghost.txt'));
      editor.querySelector('.cm-content').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, [...bytes]);
  });
  assert.match(await page.$eval('#file-status', (s) => s.textContent), /ghost\.txt · UTF-8 with BOM · LF/);
  assert.equal(await page.$eval('.cm-line', (l) => l.textContent), '\\h\\s[0]日本語\\e');
  assert.equal(saved.toString('hex'), bytes.toString('hex'));
});

test('on a narrow screen the preview comes under the editor', async () => {
  await page.setViewport({ width: 390, height: 844 });
  // The editor measures its wrapped lines again after the resize.
  await page.evaluate(() => new Promise((r) => setTimeout(() => requestAnimationFrame(r), 200)));
  const [editor, preview] = await page.$$eval('.pane', (ps) => ps.map((p) => p.getBoundingClientRect().toJSON()));
  assert.ok(preview.top >= editor.bottom, 'the preview is beside the editor');
  await page.screenshot({ path: join(screens, 'narrow.png'), fullPage: true });
  await page.setViewport({ width: 1280, height: 900 });
});

test('the page works from file:// too', async () => {
  const local = await browser.newPage();
  try {
    const errors = [];
    local.on('pageerror', (e) => errors.push(e));
    await local.goto(pathToFileURL(join(site, 'index.html')).href);
    await local.waitForSelector('body[data-ready="true"]', { timeout: 30_000 });
    await local.waitForSelector('#diagnostics li');
    // The worker of a Blob URL starts from file://, and the check ran there.
    assert.equal(await local.$eval('body', (b) => b.dataset.checkedIn), 'worker');
    assert.ok((await local.$$('#balloons .balloon')).length >= 2);
    assert.deepEqual(errors, []);
  } finally {
    await local.close();
  }
});
