// The package bundled by esbuild into CommonJS, as a VS Code extension or a Node program is
// bundled: written with `import` (the package's ES module) and with `require` (its CommonJS
// build), the bundle runs and parses as the package does. esbuild is the package's own
// devDependency, found under SSP_ROOT.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parse, check } from 'ssparser';

const esbuild = createRequire(join(process.env.SSP_ROOT, 'frontends/npm/package.json'))('esbuild');
const script = '\\h\\s[5]こんにちは、%username。\\y\\e';

const entries = [
  ['import', "import { parse, check } from 'ssparser';\nexport const run = (s) => ({ elements: parse(s), findings: check(s) });\n"],
  ['require', "const { parse, check } = require('ssparser');\nmodule.exports.run = (s) => ({ elements: parse(s), findings: check(s) });\n"],
];
for (const [name, contents] of entries)
  test(`an esbuild CommonJS bundle of a program that takes the package with ${name}`, async () => {
    const out = mkdtempSync(join(tmpdir(), 'ssparser-bundle-'));
    try {
      const outfile = join(out, 'bundle.cjs');
      const result = await esbuild.build({
        stdin: { contents, resolveDir: process.cwd(), loader: 'js' },
        bundle: true, format: 'cjs', platform: 'node', outfile, logLevel: 'silent',
      });
      assert.deepEqual(result.errors, []);
      const { run } = createRequire(import.meta.url)(outfile);
      assert.deepEqual(run(script), { elements: parse(script), findings: check(script) });
    } finally {
      rmSync(out, { recursive: true, force: true });
    }
  });
