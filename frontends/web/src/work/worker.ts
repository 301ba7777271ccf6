// The page's worker: each request answered in the order it came, by serve().
import { OpenError } from '../ghost/open.js';
import type { Reply, Request } from './protocol.js';
import { serve } from './serve.js';

const scope = self as unknown as { onmessage: (ev: MessageEvent) => void; postMessage(m: Reply): void };

scope.onmessage = (ev: MessageEvent<{ id: number; request: Request }>) => {
  const { id, request } = ev.data;
  try {
    scope.postMessage({ id, answer: serve(request) });
  } catch (e) {
    scope.postMessage({ id, error: e instanceof Error ? e.message : String(e), openError: e instanceof OpenError });
  }
};
