// Starts `ssparse lsp` for Sakura Script documents and restarts it when its path changes. The
// server asks for the "ssparse" settings itself (workspace/configuration), and the client tells
// it when they change.
import * as fs from 'fs';
import * as path from 'path';
import * as vscode from 'vscode';
import { LanguageClient, LanguageClientOptions, ServerOptions } from 'vscode-languageclient/node';

let client: LanguageClient | undefined;

// The folders under bin/ whose ssparse runs on this machine, best first. A platform package
// carries one. Every Windows folder holds the same 32-bit build, which 64-bit Windows runs
// (WOW64, and the x86 emulation of Windows on Arm), so any of them will do there.
function bundledTargets(): string[] {
  const own = `${process.platform}-${process.arch}`;
  if (process.platform !== 'win32') return [own];
  return [own, ...['win32-x64', 'win32-arm64', 'win32-ia32'].filter((t) => t !== own)];
}

// The ssparse that the extension carries for this machine, if it carries one: bin/TARGET/bin/
// holds the program with its plug-in module beside it (where ssparse looks for it first).
export function bundledServer(extensionPath: string): string | undefined {
  const program = process.platform === 'win32' ? 'ssparse.exe' : 'ssparse';
  for (const target of bundledTargets()) {
    const candidate = path.join(extensionPath, 'bin', target, 'bin', program);
    if (fs.existsSync(candidate)) return candidate;
  }
  return undefined;
}

// The setting ssparse.path when it is set, else the bundled program, else ssparse on PATH.
export function serverCommand(extensionPath: string): string {
  const configured = vscode.workspace.getConfiguration('ssparse').get<string>('path');
  return configured || bundledServer(extensionPath) || 'ssparse';
}

function newClient(extensionPath: string): LanguageClient {
  const server: ServerOptions = { command: serverCommand(extensionPath), args: ['lsp'] };
  const options: LanguageClientOptions = {
    documentSelector: [
      { scheme: 'file', language: 'sakura-script' },
      { scheme: 'untitled', language: 'sakura-script' },
    ],
    synchronize: { configurationSection: 'ssparse' },
  };
  return new LanguageClient('ssparse', 'ssparse', server, options);
}

export async function activate(context: vscode.ExtensionContext): Promise<void> {
  client = newClient(context.extensionPath);
  await client.start();
  context.subscriptions.push(
    vscode.workspace.onDidChangeConfiguration(async (event) => {
      if (!event.affectsConfiguration('ssparse.path')) return;
      await client?.stop();
      client = newClient(context.extensionPath);
      await client.start();
    }),
  );
}

export function deactivate(): Promise<void> | undefined {
  return client?.stop();
}
