// The page-wide terminal token cache, shared with the terminal module.

let cachedToken: string | null = null;
let cachedExpiry: number | null = null;

// Kept until 30 seconds before the expiry the service announced.
export function setCachedTerminalToken(token: string, expiresIn: number): void {
  cachedToken = token;
  cachedExpiry = Date.now() + (expiresIn - 30) * 1000;
}

/** Forgets the token: the service no longer takes it (it forgets its tokens when it restarts). */
export function clearCachedTerminalToken(): void {
  cachedToken = null;
  cachedExpiry = null;
}

export function getCachedTerminalToken(): string | null {
  if (cachedToken === null || cachedExpiry === null) return null;
  return Date.now() < cachedExpiry ? cachedToken : null;
}
