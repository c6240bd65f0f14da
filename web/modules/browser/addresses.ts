// What the address field and the frame make of a tab's address.

/** The address the user typed, with "https://" in front when it names no web scheme; null when empty. */
export function typedAddress(text: string): string | null {
  const trimmed = text.trim();
  if (trimmed === '') return null;
  return trimmed.startsWith('http://') || trimmed.startsWith('https://') ? trimmed : `https://${trimmed}`;
}

/**
 * The address the frame loads: pages on a subdomain of the product domain get the product account's
 * token as `_quorvel_token`; every other address, and one that does not parse, loads as it is.
 */
export function effectiveAddress(url: string, productDomain: string, token: string | null): string {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch (error) {
    console.error('[BrowserView] Error processing URL:', error);
    return url;
  }
  if (!token || !parsed.hostname.endsWith(`.${productDomain.toLowerCase()}`)) return url;
  parsed.searchParams.set('_quorvel_token', token);
  return parsed.toString();
}

/** The host name of the address, or null when it does not parse or has none. */
export function hostNameOf(url: string): string | null {
  try {
    return new URL(url).hostname || null;
  } catch {
    return null;
  }
}
