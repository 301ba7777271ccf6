// The extension as it is packed, run under Node against the ssparse it carries: activate()
// starts the bundled server through vscode-languageclient, a document opened in the stand-in
// editor gets the checker's diagnostics and the parser's semantic tokens, and the client stops.
// SSP_EXTENSION is the unpacked package's extension/ folder (`./build.sh vscode-test`).
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const Module = require('node:module');
const os = require('node:os');
const path = require('node:path');
const { test, before, after } = require('node:test');

const extensionDir = process.env.SSP_EXTENSION;
if (!extensionDir) throw new Error('set SSP_EXTENSION to the unpacked extension/ folder');

// `require('vscode')` from the extension and from the client library gets the stand-in.
const stubPath = path.join(__dirname, 'vscode-stub.cjs');
const resolve = Module._resolveFilename;
Module._resolveFilename = function (request, ...rest) {
  return request === 'vscode' ? stubPath : resolve.call(this, request, ...rest);
};
const vscode = require('vscode');
const { stub } = vscode;
const extension = require(path.join(extensionDir, 'out', 'extension.js'));
const manifest = JSON.parse(fs.readFileSync(path.join(extensionDir, 'package.json'), 'utf8'));

// The settings as the editor has them before a user changes any: the manifest's defaults.
for (const [key, schema] of Object.entries(manifest.contributes.configuration.properties)) {
  stub.settings.set(key, schema.default);
}

function textDocument(file, text, languageId = 'sakura-script') {
  const lineStarts = [0];
  for (let i = 0; i < text.length; ++i) if (text[i] === '\n') lineStarts.push(i + 1);
  return {
    uri: vscode.Uri.file(file), fileName: file, languageId, version: 1, isClosed: false,
    isDirty: false, isUntitled: false, lineCount: lineStarts.length, eol: 1,
    getText: () => text,
    offsetAt: (p) => lineStarts[p.line] + p.character,
    positionAt(offset) {
      let line = 0;
      while (line + 1 < lineStarts.length && lineStarts[line + 1] <= offset) ++line;
      return new vscode.Position(line, offset - lineStarts[line]);
    },
  };
}

function openDocument(document) {
  stub.textDocuments.push(document);
  stub.events.open.fire(document);
}

// The diagnostics the client sets for the document, once it has set any.
function diagnosticsOf(document) {
  const uri = document.uri.toString();
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no diagnostics for ${uri} in 20 s; ` +
      `client output: ${stub.outputLines.join('\n')}`)), 20000);
    const poll = () => {
      for (const collection of stub.diagnosticCollections) {
        const found = collection.get(document.uri);
        if (found !== undefined) { clearTimeout(timer); resolve(found); return; }
      }
      setTimeout(poll, 20);
    };
    poll();
  });
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'ssp-vscode-'));
const context = { extensionPath: extensionDir, subscriptions: [] };

before(async () => {
  await extension.activate(context);
});

after(async () => {
  await extension.deactivate();
  for (const d of context.subscriptions) d.dispose();
  fs.rmSync(work, { recursive: true, force: true });
});

test('the bundled ssparse is found without settings, and ssparse.path wins over it', () => {
  const program = process.platform === 'win32' ? 'ssparse.exe' : 'ssparse';
  const bundled = path.join(extensionDir, 'bin', `${process.platform}-${process.arch}`, 'bin',
    program);
  assert.equal(extension.bundledServer(extensionDir), bundled);
  fs.accessSync(bundled, fs.constants.X_OK);
  const cases = [
    { path: '', want: bundled },
    { path: '/opt/ssparse/bin/ssparse', want: '/opt/ssparse/bin/ssparse' },
  ];
  const saved = stub.settings.get('ssparse.path');
  try {
    for (const c of cases) {
      stub.settings.set('ssparse.path', c.path);
      assert.equal(extension.serverCommand(extensionDir), c.want, `ssparse.path = "${c.path}"`);
    }
    stub.settings.set('ssparse.path', '');
    assert.equal(extension.serverCommand(path.join(work, 'no-extension')), 'ssparse',
      'without a bundled program, ssparse on PATH');
  } finally {
    stub.settings.set('ssparse.path', saved);
  }
});

test('an opened document gets the checker\'s findings as diagnostics', async () => {
  const document = textDocument(path.join(work, 'ghost.txt'), '\\0こんにちは\\y\\e\n');
  openDocument(document);
  const diagnostics = await diagnosticsOf(document);
  const found = diagnostics.map((d) => ({
    code: d.code, source: d.source, severity: d.severity,
    range: [d.range.start.line, d.range.start.character, d.range.end.line, d.range.end.character],
  }));
  // \y is column 7 in UTF-16 units: the five kana count one each.
  assert.deepEqual(found, [{ code: 'unknown-tag', source: 'ssparse',
    severity: vscode.DiagnosticSeverity.Error, range: [0, 7, 0, 9] }]);
  assert.match(diagnostics[0].message, /\\y is not a known tag/);
  assert.deepEqual(stub.messages, [], 'the client showed no message');
});

test('semantic tokens arrive in the server\'s legend, and the manifest colours every type', async () => {
  const registered = stub.providers.find((p) => p.kind === 'DocumentSemanticTokens');
  assert.ok(registered, 'the client registered a semantic tokens provider');
  const legend = registered.rest[0];
  const contributed = new Set(manifest.contributes.semanticTokenTypes.map((t) => t.id));
  const standard = new Set(['namespace', 'class', 'enum', 'interface', 'struct', 'typeParameter',
    'type', 'parameter', 'variable', 'property', 'enumMember', 'decorator', 'event', 'function',
    'method', 'macro', 'label', 'comment', 'string', 'keyword', 'number', 'regexp', 'operator']);
  const scopes = manifest.contributes.semanticTokenScopes
    .find((s) => s.language === 'sakura-script').scopes;
  for (const type of legend.tokenTypes) {
    assert.ok(standard.has(type) || contributed.has(type),
      `token type ${type} is neither a standard type nor in contributes.semanticTokenTypes`);
    assert.ok(scopes[type], `token type ${type} has no scope in contributes.semanticTokenScopes`);
  }
  const modifiers = new Set((manifest.contributes.semanticTokenModifiers || []).map((m) => m.id));
  for (const modifier of legend.tokenModifiers) {
    assert.ok(modifiers.has(modifier), `modifier ${modifier} is not contributed`);
  }

  const document = textDocument(path.join(work, 'tokens.txt'), '\\s[5]%username\\\\\n');
  openDocument(document);
  await diagnosticsOf(document);
  const source = new vscode.CancellationTokenSource();
  const tokens = await registered.provider.provideDocumentSemanticTokens(document, source.token);
  // Decoded from the relative form: [line, start, length, type].
  const decoded = [];
  let line = 0, start = 0;
  for (let i = 0; i < tokens.data.length; i += 5) {
    line += tokens.data[i];
    start = tokens.data[i] === 0 ? start + tokens.data[i + 1] : tokens.data[i + 1];
    decoded.push([line, start, tokens.data[i + 2], legend.tokenTypes[tokens.data[i + 3]]]);
  }
  assert.deepEqual(decoded, [
    [0, 0, 2, 'keyword'], [0, 2, 1, 'keyword'], [0, 3, 1, 'parameter'], [0, 4, 1, 'keyword'],
    [0, 5, 9, 'variable'], [0, 14, 2, 'escapeSequence'],
  ]);
});
