// How the page's test and benchmark start Chromium headless: CHROMIUM, else the first chromium
// on PATH (none is an error, so a test never passes without the browser).
import { existsSync } from 'node:fs';
import { delimiter, join } from 'node:path';

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  const dirs = (process.env.PATH ?? '').split(delimiter).filter(Boolean);
  const found = dirs.map((dir) => join(dir, 'chromium')).find((path) => existsSync(path));
  if (!found) throw new Error('chromium is not on PATH; install it or set CHROMIUM');
  return found;
}

export function headlessChromium() {
  return {
    executablePath: chromiumPath(),
    headless: true,
    // Chromium's sandbox refuses to start as root, so only root runs without it.
    args: [
      ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
      '--disable-gpu',
      '--disable-dev-shm-usage',
    ],
  };
}
