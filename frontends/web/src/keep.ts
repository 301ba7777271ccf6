// What the page keeps across a reload (the typed script, the words and the speed, in
// localStorage) and the link that carries a script (the URL's hash: #script= and the script's
// UTF-8 bytes in base64url).

export interface Kept {
  script?: string;
  words: Record<string, string>;
  speed?: string;
}

const key = 'ssparser-page';

export function loadSettings(): Kept {
  try {
    const kept = JSON.parse(localStorage.getItem(key) ?? '{}') as Partial<Kept>;
    return { script: typeof kept.script === 'string' ? kept.script : undefined, words: kept.words ?? {}, speed: kept.speed };
  } catch {
    return { words: {} };
  }
}

/** Keeps what is given; a script left undefined keeps the one kept before. */
export function saveSettings(k: Kept): void {
  try {
    const before = loadSettings();
    localStorage.setItem(key, JSON.stringify({ ...k, script: k.script ?? before.script }));
  } catch {
    // A full or refused storage keeps nothing; the page works on.
  }
}

function base64url(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

/** The page's address with script in its hash. */
export function linkWithScript(href: string, script: string): string {
  const u = new URL(href);
  u.hash = `script=${base64url(new TextEncoder().encode(script))}`;
  return u.toString();
}

/** The script that a hash carries; undefined for none or one that does not decode. */
export function scriptFromHash(hash: string): string | undefined {
  const m = /^#script=([A-Za-z0-9_-]*)$/.exec(hash);
  if (!m) return undefined;
  try {
    const binary = atob(m[1].replace(/-/g, '+').replace(/_/g, '/'));
    const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return undefined;
  }
}
