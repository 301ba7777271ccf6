// The page in Debian's Chromium, headless, from file://: a script of SIZE bytes (the start of
// SCRIPT, cut at a line end) opened, then single keystrokes typed into it; for each, the time
// from the key press to the editor's updated text (parse and highlighting), and to the updated
// list of problems (the check in the page's worker, beside the parse, then the list and the
// preview). Prints medians, and where the check ran (worker, or page).
//   node keystroke.mjs PAGE SCRIPT [SIZE]
// PAGE: build/web/index.html; SCRIPT: a code page 932 script (ssp_make_script 1 SCRIPT).
import { createRequire } from 'node:module';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { headlessChromium } from '../../frontends/web/headless.mjs';

const [pageFile, scriptFile, sizeArg] = process.argv.slice(2);
if (scriptFile === undefined) {
  console.error('usage: node keystroke.mjs PAGE SCRIPT [SIZE]');
  process.exit(2);
}
const require = createRequire(new URL('../../frontends/web/package.json', import.meta.url));
const puppeteer = require('puppeteer-core');

const size = Number(sizeArg ?? 100 * 1024);
const whole = readFileSync(scriptFile);
const cut = whole.subarray(0, whole.lastIndexOf('\r\n', size) + 2);
const work = mkdtempSync(join(tmpdir(), 'ssp-keystroke-'));
const script = join(work, 'script.txt');
writeFileSync(script, cut);

const browser = await puppeteer.launch(headlessChromium());
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 900 });
  await page.goto(pathToFileURL(resolve(pageFile)).href);
  await page.waitForSelector('body[data-ready="true"]');
  const round = () => page.$eval('#diagnostics', (d) => d.dataset.round);
  const before = await round();
  await (await page.$('#open')).uploadFile(script);
  await page.waitForFunction((r) => document.getElementById('diagnostics').dataset.round !== r, { timeout: 60_000 }, before);
  await page.click('.cm-line:nth-child(3)');
  const text = [];
  const problems = [];
  const checks = [];
  for (let i = 0; i < 11; i++) {
    await page.evaluate(() => {
      const w = window;
      w.times = {};
      document.addEventListener('keydown', () => (w.times.key = performance.now()), { capture: true, once: true });
      new MutationObserver((_, o) => {
        w.times.text ??= performance.now();
        o.disconnect();
      }).observe(document.querySelector('.cm-content'), { subtree: true, childList: true, characterData: true });
      new MutationObserver((_, o) => {
        w.times.problems = performance.now();
        o.disconnect();
      }).observe(document.getElementById('diagnostics'), { attributes: true });
    });
    await page.keyboard.type(i % 2 ? 'a' : 'x');
    await page.waitForFunction(() => window.times.problems !== undefined, { timeout: 60_000 });
    const t = await page.evaluate(() => window.times);
    if (i === 0) continue; // warm-up
    text.push(t.text - t.key);
    problems.push(t.problems - t.key);
    checks.push(Number(await page.$eval('body', (b) => b.dataset.checkedMs)));
    await new Promise((r) => setTimeout(r, 300));
  }
  const median = (a) => [...a].sort((x, y) => x - y)[a.length >> 1].toFixed(1);
  console.log(`script: ${cut.length} bytes; ${text.length} keystrokes`);
  console.log(`key press to updated text (parse, highlighting): median ${median(text)} ms`);
  console.log(`key press to updated problems (check in the worker, list, preview): median ${median(problems)} ms`);
  console.log(`check alone: median ${median(checks)} ms, in the ${await page.$eval('body', (b) => b.dataset.checkedIn)}`);
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
