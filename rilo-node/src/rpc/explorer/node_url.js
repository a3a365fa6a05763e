// Which node the page talks to: "?node=URL", else the one chosen before (kept in
// localStorage), else the page's own origin when a node serves it, else the default node.

const STORAGE_KEY = 'rilo-explorer.node';
/** The node a page opened from disk talks to unless told otherwise. */
export const DEFAULT_NODE_URL = 'http://127.0.0.1:19400';

function storage() {
  try {
    return window.localStorage;
  } catch {
    return null; // some browsers refuse storage to pages opened from disk
  }
}

/** The node URL to start with, for the page at `location`. */
export function initialNodeUrl(location) {
  const fromQuery = new URLSearchParams(location.search).get('node');
  if (fromQuery) return fromQuery;
  const saved = storage()?.getItem(STORAGE_KEY);
  if (saved) return saved;
  if (location.protocol === 'http:' || location.protocol === 'https:') return location.origin;
  return DEFAULT_NODE_URL;
}

/** Remembers the chosen node URL for the next visit (silently skipped where storage is refused). */
export function rememberNodeUrl(url) {
  try {
    storage()?.setItem(STORAGE_KEY, url);
  } catch {
    // storage full or refused: the choice lasts for this visit only
  }
}

/** The URL as typed, with "http://" added when no scheme is given; null if it is not a URL. */
export function normaliseNodeUrl(text) {
  const trimmed = String(text).trim();
  if (!trimmed) return null;
  try {
    const url = new URL(/^[a-z]+:\/\//i.test(trimmed) ? trimmed : `http://${trimmed}`);
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.origin + url.pathname.replace(/\/+$/, '') : null;
  } catch {
    return null;
  }
}
