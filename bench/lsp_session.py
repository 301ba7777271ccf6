#!/usr/bin/env python3
"""Times `ssparse lsp` on one large document as an editor drives it, through the plug-in.

Usage: lsp_session.py SSPARSE SCRIPT [CHANGES]

SCRIPT (UTF-8, else code page 932, such as ssp_make_script writes) is opened as UTF-8 text under
its own file: URI, so that a dictionary of a YAYA ghost is checked with the ghost's other
dictionaries; then CHANGES one-character edits at its start (a character typed, then taken
back) follow, each sent after the diagnostics of the one before. Prints the milliseconds from
each message sent to its diagnostics read, and the server's peak memory.
"""
import json
import pathlib
import statistics
import subprocess
import sys
import time


class Client:
    def __init__(self, command):
        self.server = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def send(self, message):
        body = json.dumps(dict(message, jsonrpc='2.0')).encode()
        self.server.stdin.write(b'Content-Length: %d\r\n\r\n' % len(body) + body)
        self.server.stdin.flush()

    def read(self):
        length = 0
        while (line := self.server.stdout.readline().strip()):
            name, _, value = line.partition(b':')
            if name.lower() == b'content-length':
                length = int(value)
        return json.loads(self.server.stdout.read(length))

    def diagnostics(self, version):
        """The diagnostics published for version, skipping every other message."""
        while True:
            m = self.read()
            if m.get('method') == 'textDocument/publishDiagnostics' and \
                    m['params'].get('version') == version:
                return m['params']['diagnostics']

    def peak_kib(self):
        with open('/proc/%d/status' % self.server.pid) as status:
            for line in status:
                if line.startswith('VmHWM:'):
                    return int(line.split()[1])
        return 0


def main():
    ssparse, script = sys.argv[1], sys.argv[2]
    changes = int(sys.argv[3]) if len(sys.argv) > 3 else 9
    with open(script, 'rb') as f:
        data = f.read()
    try:
        text = data.decode('utf-8')
    except UnicodeDecodeError:
        text = data.decode('cp932', errors='replace')
    uri = pathlib.Path(script).resolve().as_uri()
    client = Client([ssparse, 'lsp'])
    client.send({'id': 1, 'method': 'initialize', 'params': {'capabilities': {}}})
    client.read()
    client.send({'method': 'initialized', 'params': {}})

    start = time.perf_counter()
    client.send({'method': 'textDocument/didOpen', 'params': {'textDocument': {
        'uri': uri, 'languageId': 'sakura', 'version': 1, 'text': text}}})
    found = client.diagnostics(1)
    open_ms = (time.perf_counter() - start) * 1000

    at = {'line': 0, 'character': 0}
    times = []
    for version in range(2, changes + 2):
        typed = version % 2 == 0
        end = {'line': 0, 'character': 0 if typed else 1}
        start = time.perf_counter()
        client.send({'method': 'textDocument/didChange', 'params': {
            'textDocument': {'uri': uri, 'version': version},
            'contentChanges': [{'range': {'start': at, 'end': end}, 'text': 'a' if typed else ''}]}})
        client.diagnostics(version)
        times.append((time.perf_counter() - start) * 1000)
    peak = client.peak_kib()
    client.send({'id': 2, 'method': 'shutdown'})
    client.send({'method': 'exit'})
    client.server.wait()

    size = len(text.encode())
    print('document: %.1f MB of UTF-8, %d diagnostics published' % (size / 1e6, len(found)))
    print('didOpen to diagnostics: %.0f ms' % open_ms)
    print('one-character change to diagnostics: median %.0f ms, min %.0f, max %.0f (%d changes)'
          % (statistics.median(times), min(times), max(times), len(times)))
    print('peak memory: %.0f MiB, %.1f times the document' % (peak / 1024, peak * 1024 / size))


if __name__ == '__main__':
    main()
