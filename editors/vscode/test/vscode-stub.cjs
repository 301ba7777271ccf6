// The part of the `vscode` module that the extension and vscode-languageclient use when the
// client starts, opens a document, receives diagnostics, asks for semantic tokens and stops: a
// stand-in for the editor, which is not on this machine. A member that it does not provide
// throws when it is read, naming itself, so that a client that needs more fails loudly here
// instead of misbehaving quietly.
'use strict';
const { pathToFileURL, fileURLToPath } = require('url');

// Throws on reading a member that the object does not have (then's absence is kept, so that
// an object is not taken for a promise).
function strict(name, object) {
  return new Proxy(object, {
    get(target, key) {
      if (key in target || typeof key === 'symbol' || key === 'then') return target[key];
      throw new Error(`vscode stub: ${name}.${String(key)} is not provided`);
    },
  });
}

class Disposable {
  constructor(callOnDispose) { this.callOnDispose = callOnDispose; }
  static from(...items) { return new Disposable(() => items.forEach((d) => d && d.dispose())); }
  dispose() { if (this.callOnDispose) this.callOnDispose(); this.callOnDispose = undefined; }
}

class EventEmitter {
  constructor() {
    this.listeners = new Set();
    this.event = (listener, thisArg, disposables) => {
      const bound = listener.bind(thisArg);
      this.listeners.add(bound);
      const d = new Disposable(() => this.listeners.delete(bound));
      if (Array.isArray(disposables)) disposables.push(d);
      return d;
    };
  }
  fire(value) { for (const l of [...this.listeners]) l(value); }
  dispose() { this.listeners.clear(); }
}

class Uri {
  constructor(scheme, authority, path, query, fragment) {
    Object.assign(this, { scheme, authority, path, query, fragment });
  }
  static file(fsPath) { return new Uri('file', '', pathToFileURL(fsPath).pathname, '', ''); }
  static parse(value) {
    const m = /^([a-z][a-z0-9+.-]*):(?:\/\/([^/?#]*))?([^?#]*)(?:\?([^#]*))?(?:#(.*))?$/i.exec(value);
    if (!m) throw new Error(`vscode stub: cannot parse the URI ${value}`);
    return new Uri(m[1], m[2] || '', decodeURIComponent(m[3]), m[4] || '', m[5] || '');
  }
  get fsPath() { return fileURLToPath(`file://${encodeURI(this.path)}`); }
  with(change) {
    const u = { ...this, ...change };
    return new Uri(u.scheme, u.authority, u.path, u.query, u.fragment);
  }
  toString() {
    let s = `${this.scheme}:`;
    if (this.scheme === 'file' || this.authority) s += `//${this.authority}`;
    s += encodeURI(this.path);
    if (this.query) s += `?${this.query}`;
    if (this.fragment) s += `#${this.fragment}`;
    return s;
  }
  toJSON() { return this.toString(); }
}

class Position {
  constructor(line, character) { this.line = line; this.character = character; }
}
class Range {
  constructor(a, b, c, d) {
    if (typeof a === 'number') { this.start = new Position(a, b); this.end = new Position(c, d); }
    else { this.start = a; this.end = b; }
  }
}
class Diagnostic {
  constructor(range, message, severity) { Object.assign(this, { range, message, severity }); }
}
class SemanticTokensLegend {
  constructor(tokenTypes, tokenModifiers = []) { Object.assign(this, { tokenTypes, tokenModifiers }); }
}
class SemanticTokens {
  constructor(data, resultId) { Object.assign(this, { data, resultId }); }
}
class CancellationError extends Error {}
// The classes that the client's protocol types extend when its modules load; the client builds
// none of them in what the test does.
class CompletionItem {}
class CodeAction {}
class CodeLens {}
class DocumentLink {}
class InlayHint {}
class SymbolInformation {}
class CallHierarchyItem {}
class TypeHierarchyItem {}
class CodeActionKind {
  constructor(value) { this.value = value; }
  append(part) { return new CodeActionKind(this.value ? `${this.value}.${part}` : part); }
}
for (const [name, value] of Object.entries({ Empty: '', QuickFix: 'quickfix',
  Refactor: 'refactor', RefactorExtract: 'refactor.extract', RefactorInline: 'refactor.inline',
  RefactorRewrite: 'refactor.rewrite', Source: 'source',
  SourceOrganizeImports: 'source.organizeImports' })) {
  CodeActionKind[name] = new CodeActionKind(value);
}
class CancellationTokenSource {
  constructor() {
    const emitter = new EventEmitter();
    this.token = { isCancellationRequested: false, onCancellationRequested: emitter.event };
    this.cancel = () => { this.token.isCancellationRequested = true; emitter.fire(); };
  }
  dispose() {}
}

// What the editor holds: its documents and settings; the test opens documents here.
const settings = new Map();
const textDocuments = [];
const events = {
  open: new EventEmitter(), close: new EventEmitter(), change: new EventEmitter(),
  save: new EventEmitter(), willSave: new EventEmitter(), configuration: new EventEmitter(),
  folders: new EventEmitter(), activeEditor: new EventEmitter(),
};
// Every provider the client registers, by the name of the function it used.
const providers = [];
// Every diagnostic collection the client made.
const diagnosticCollections = [];

function registerProvider(kind) {
  return (selector, provider, ...rest) => {
    const entry = { kind, selector, provider, rest };
    providers.push(entry);
    return new Disposable(() => providers.splice(providers.indexOf(entry), 1));
  };
}
const languages = {
  match(selector, document) {
    const filters = Array.isArray(selector) ? selector : [selector];
    return filters.some((f) => (typeof f === 'string' ? f === document.languageId :
      (!f.language || f.language === document.languageId) &&
      (!f.scheme || f.scheme === document.uri.scheme))) ? 10 : 0;
  },
  createDiagnosticCollection(name) {
    const entries = new Map();
    const changed = new EventEmitter();
    const collection = {
      name, changed: changed.event,
      set(uri, diagnostics) {
        entries.set(uri.toString(), diagnostics || []);
        changed.fire(uri);
      },
      get(uri) { return entries.get(uri.toString()); },
      delete(uri) { entries.delete(uri.toString()); changed.fire(uri); },
      clear() { entries.clear(); },
      forEach(cb) { for (const [k, v] of entries) cb(Uri.parse(k), v, collection); },
      dispose() { entries.clear(); },
    };
    diagnosticCollections.push(collection);
    return collection;
  },
};
for (const kind of ['Hover', 'CompletionItem', 'CodeActions', 'DocumentSemanticTokens',
  'DocumentRangeSemanticTokens', 'SignatureHelp', 'Definition', 'Reference',
  'DocumentHighlight', 'DocumentSymbol', 'WorkspaceSymbol', 'CodeLens', 'DocumentLink',
  'DocumentFormattingEdit', 'DocumentRangeFormattingEdit', 'OnTypeFormattingEdit', 'Rename',
  'Color', 'FoldingRange', 'Declaration', 'Implementation', 'TypeDefinition', 'SelectionRange',
  'CallHierarchy', 'TypeHierarchy', 'LinkedEditingRange', 'InlayHints', 'InlineValues',
  'InlineCompletionItem']) {
  languages[`register${kind}Provider`] = registerProvider(kind);
}

function configuration(section) {
  const full = (key) => (section ? `${section}.${key}` : key);
  return strict('WorkspaceConfiguration', {
    get(key, fallback) {
      if (key === undefined) return undefined;
      const name = full(key);
      if (settings.has(name)) return settings.get(name);
      // A section read whole, as the client reads "ssparse" for the server.
      const prefix = `${name}.`;
      const object = {};
      let found = false;
      for (const [k, v] of settings) {
        if (k.startsWith(prefix)) { object[k.slice(prefix.length)] = v; found = true; }
      }
      return found ? object : fallback;
    },
    has(key) { return settings.has(full(key)); },
  });
}

const outputLines = [];
function outputChannel(name) {
  return strict('OutputChannel', {
    name,
    append(text) { outputLines.push(text); },
    appendLine(text) { outputLines.push(text); },
    replace() {}, clear() {}, show() {}, hide() {}, dispose() {},
  });
}

const messages = [];
function showMessage(level) {
  return (message) => { messages.push({ level, message }); return Promise.resolve(undefined); };
}

module.exports = strict('vscode', {
  version: '1.82.0',
  Disposable, EventEmitter, Uri, Position, Range, Diagnostic, SemanticTokensLegend,
  SemanticTokens, CancellationError, CancellationTokenSource, CompletionItem, CodeAction, CodeLens,
  DocumentLink, InlayHint, SymbolInformation, CallHierarchyItem, TypeHierarchyItem, CodeActionKind,
  DiagnosticSeverity: { Error: 0, Warning: 1, Information: 2, Hint: 3 },
  ProgressLocation: { SourceControl: 1, Window: 10, Notification: 15 },
  env: strict('env', { appName: 'stub', language: 'en', openExternal: async () => false }),
  commands: strict('commands', {
    registerCommand: () => new Disposable(),
    executeCommand: async () => undefined,
  }),
  window: strict('window', {
    createOutputChannel: outputChannel,
    showInformationMessage: showMessage('information'),
    showWarningMessage: showMessage('warning'),
    showErrorMessage: showMessage('error'),
    activeTextEditor: undefined,
    visibleTextEditors: [],
    onDidChangeActiveTextEditor: events.activeEditor.event,
    tabGroups: strict('tabGroups', { all: [], onDidChangeTabs: new EventEmitter().event }),
  }),
  workspace: strict('workspace', {
    getConfiguration: configuration,
    textDocuments,
    workspaceFolders: undefined,
    onDidOpenTextDocument: events.open.event,
    onDidCloseTextDocument: events.close.event,
    onDidChangeTextDocument: events.change.event,
    onDidSaveTextDocument: events.save.event,
    onWillSaveTextDocument: events.willSave.event,
    onDidChangeConfiguration: events.configuration.event,
    onDidChangeWorkspaceFolders: events.folders.event,
    getWorkspaceFolder: () => undefined,
    notebookDocuments: [],
    // File operations and notebooks: events that the client listens to and the test never fires.
    ...Object.fromEntries(['onDidCreateFiles', 'onDidDeleteFiles', 'onDidRenameFiles',
      'onWillCreateFiles', 'onWillDeleteFiles', 'onWillRenameFiles', 'onDidOpenNotebookDocument',
      'onDidChangeNotebookDocument', 'onDidSaveNotebookDocument', 'onDidCloseNotebookDocument']
      .map((name) => [name, new EventEmitter().event])),
    createFileSystemWatcher: () => strict('FileSystemWatcher', {
      onDidCreate: new EventEmitter().event, onDidChange: new EventEmitter().event,
      onDidDelete: new EventEmitter().event, dispose() {},
    }),
  }),
  languages: strict('languages', languages),
  NotebookCellKind: { Markup: 1, Code: 2 },
  FileType: { Unknown: 0, File: 1, Directory: 2, SymbolicLink: 64 },
  // For the test: the editor's side of the stand-in.
  stub: { settings, textDocuments, events, providers, diagnosticCollections, outputLines, messages },
});
