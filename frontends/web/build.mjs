// Bundles the page into one self-contained index.html (the script, the package's module with its
// WebAssembly inside, the worker's script with the same module as a string, and the style
// inlined), so that it works from any static server and from
// file://, where a browser refuses to load module scripts from other files.
// Usage: node build.mjs PACKAGE_DIST OUT_DIR
import { build } from 'esbuild';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

const [dist, out] = process.argv.slice(2).map((p) => resolve(p));
const here = new URL('.', import.meta.url).pathname;
const common = {
  bundle: true,
  target: 'es2022',
  minify: true,
  write: false,
  alias: { ssparser: join(dist, 'index.js') },
  logLevel: 'warning',
};
// The worker (checks, reading a ghost) as a classic script, which a Blob URL starts from file://
// too; its module finds no file of its own, so import.meta.url is left undefined.
const worker = await build({
  ...common,
  entryPoints: [join(here, 'src/work/worker.ts')],
  format: 'iife',
  define: { 'import.meta.url': 'undefined' },
});
const bundle = await build({
  ...common,
  entryPoints: [join(here, 'src/main.ts')],
  format: 'esm',
  define: { WORKER_CODE: JSON.stringify(worker.outputFiles[0].text) },
});
// "</script" inside the bundle would end the inline script early.
const script = bundle.outputFiles[0].text.replace(/<\/script/gi, '<\\/script');
const style = readFileSync(join(here, 'src/style.css'), 'utf8');
const page = readFileSync(join(here, 'src/index.html'), 'utf8')
  .replace('/*STYLE*/', () => style)
  .replace('/*SCRIPT*/', () => script);
mkdirSync(out, { recursive: true });
writeFileSync(join(out, 'index.html'), page);
console.log(`${join(out, 'index.html')}: ${page.length} bytes`);
