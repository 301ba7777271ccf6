#!/usr/bin/env python3
"""ssparse lsp as a client runs it: a process on pipes, with framed messages both ways.

Usage: stdio_session.py COMMAND...   (such as: wine ssparse.exe lsp)

Initializes, opens a script with one unknown tag, checks the diagnostic published for it (and
that every header is written as the protocol frames it, with no line end translated), shuts
down and exits; the server must then end with exit status 0. Exit status 1 on any difference.
"""
import json
import queue
import re
import subprocess
import sys
import threading

TIMEOUT = 60  # seconds for each answer: Wine may take a while to start
HEADER = re.compile(rb'Content-Length: (\d+)\r\n(?:Content-Type: [^\r\n]*\r\n)?\r\n')


def read_messages(stream, into):
    """Puts each framed message of stream into the queue, then None at its end."""
    buffer = b''
    while (chunk := stream.read1(65536)):
        buffer += chunk
        while (end := buffer.find(b'\r\n\r\n')) >= 0:
            header = HEADER.fullmatch(buffer[:end + 4])
            if not header:
                into.put(ValueError('bad header: %r' % buffer[:end + 4]))
                return
            length = int(header.group(1))
            if len(buffer) < end + 4 + length:
                break
            into.put(json.loads(buffer[end + 4:end + 4 + length]))
            buffer = buffer[end + 4 + length:]
    into.put(None)


class Client:
    def __init__(self, command):
        self.server = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.messages = queue.Queue()
        threading.Thread(target=read_messages, args=(self.server.stdout, self.messages),
                         daemon=True).start()

    def send(self, message):
        body = json.dumps(dict(message, jsonrpc='2.0')).encode()
        self.server.stdin.write(b'Content-Length: %d\r\n\r\n' % len(body) + body)
        self.server.stdin.flush()

    def wait_for(self, matches, what):
        """The first message for which matches is true; every message before it is dropped."""
        while True:
            try:
                m = self.messages.get(timeout=TIMEOUT)
            except queue.Empty:
                sys.exit('no %s within %d s' % (what, TIMEOUT))
            if m is None:
                sys.exit('the server closed its output before %s' % what)
            if isinstance(m, Exception):
                sys.exit(str(m))
            if matches(m):
                return m


def main():
    client = Client(sys.argv[1:])
    uri = 'file:///work/talk.txt'
    client.send({'id': 1, 'method': 'initialize', 'params': {'capabilities': {}}})
    init = client.wait_for(lambda m: m.get('id') == 1, 'answer to initialize')
    assert init['result']['serverInfo']['name'] == 'ssparse', init
    client.send({'method': 'initialized', 'params': {}})
    client.send({'method': 'textDocument/didOpen', 'params': {'textDocument': {
        'uri': uri, 'languageId': 'sakura-script', 'version': 1, 'text': '\\h\\y\\e'}}})
    published = client.wait_for(
        lambda m: m.get('method') == 'textDocument/publishDiagnostics', 'diagnostics')['params']
    got = [(d['range'], d['code'], d['source'], d['severity']) for d in published['diagnostics']]
    expected = [({'start': {'line': 0, 'character': 2}, 'end': {'line': 0, 'character': 4}},
                 'unknown-tag', 'ssparse', 1)]
    if published['uri'] != uri or got != expected:
        sys.exit('diagnostics: expected %s, got %s' % (expected, published))
    client.send({'id': 2, 'method': 'shutdown'})
    client.wait_for(lambda m: m.get('id') == 2, 'answer to shutdown')
    client.send({'method': 'exit'})
    try:
        status = client.server.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        client.server.kill()
        sys.exit('the server did not end after exit')
    if status != 0:
        sys.exit('exit status %d after shutdown and exit' % status)
    print('diagnostics published and exit status 0 after shutdown and exit')


if __name__ == '__main__':
    main()
