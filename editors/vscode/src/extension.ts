// Starts `ssparse lsp` for Sakura Script documents and restarts it when its path changes. The
// server asks for the "ssparse" settings itself (workspace/configuration), and the client tells
// it when they change.
import * as vscode from 'vscode';
import { LanguageClient, LanguageClientOptions, ServerOptions } from 'vscode-languageclient/node';

let client: LanguageClient | undefined;

function newClient(): LanguageClient {
  const command = vscode.workspace.getConfiguration('ssparse').get<string>('path') || 'ssparse';
  const server: ServerOptions = { command, args: ['lsp'] };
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
  client = newClient();
  await client.start();
  context.subscriptions.push(
    vscode.workspace.onDidChangeConfiguration(async (event) => {
      if (!event.affectsConfiguration('ssparse.path')) return;
      await client?.stop();
      client = newClient();
      await client.start();
    }),
  );
}

export function deactivate(): Promise<void> | undefined {
  return client?.stop();
}
