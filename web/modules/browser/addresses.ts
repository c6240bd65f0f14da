// What the address field and the frame make of a tab's address.

/**
 * The only addresses a tab loads. Any other scheme would run in the frame with the page's own origin
 * (javascript:, about:, our own scheme) or is none of the tab's business.
 */
export function isWebAddress(url: string): boolean {
  return url.startsWith('http://') || url.startsWith('https://');
}

// localhost, 127.x.x.x or [::1], with or without a port, followed by nothing or a path, query or fragment.
const LOOPBACK = /^(?:localhost|127(?:\.\d{1,3}){3}|\[::1\])(?::\d*)?(?:[/?#]|$)/i;

/**
 * The address the user typed, with a web scheme in front when it names none: "http://" for a loopback
 * host (a local server seldom speaks TLS), "https://" for everything else; null when empty.
 */
export function typedAddress(text: string): string | null {
  const trimmed = text.trim();
  if (trimmed === '') return null;
  if (isWebAddress(trimmed)) return trimmed;
  return `${LOOPBACK.test(trimmed) ? 'http' : 'https'}://${trimmed}`;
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
