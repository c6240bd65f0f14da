// The terminal token across page loads, in browser storage.

export const TOKEN_STORAGE_KEY = 'quorvel-terminal-token';
export const TOKEN_EXPIRY_STORAGE_KEY = 'quorvel-terminal-token-expiry';
/** A token counts as valid until 5 minutes before its expiry. */
export const TOKEN_MARGIN_MS = 5 * 60 * 1000;

export interface StoredToken {
  token: string;
  expiry: number;
}

export function isTokenFresh(expiry: number, now = Date.now()): boolean {
  return now < expiry - TOKEN_MARGIN_MS;
}

export function saveToken(stored: StoredToken): void {
  localStorage.setItem(TOKEN_STORAGE_KEY, stored.token);
  localStorage.setItem(TOKEN_EXPIRY_STORAGE_KEY, String(stored.expiry));
}

// The stored token while it is fresh; a stale one is removed.
export function restoreToken(): StoredToken | null {
  const token = localStorage.getItem(TOKEN_STORAGE_KEY);
  const expiryText = localStorage.getItem(TOKEN_EXPIRY_STORAGE_KEY);
  if (token === null || expiryText === null) return null;
  const expiry = Number.parseInt(expiryText, 10);
  if (Number.isFinite(expiry) && isTokenFresh(expiry)) return { token, expiry };
  localStorage.removeItem(TOKEN_STORAGE_KEY);
  localStorage.removeItem(TOKEN_EXPIRY_STORAGE_KEY);
  return null;
}
