// What a click on a link in the document raises.

export type LinkKind = 'anchor' | 'external' | 'file';

export function linkKind(href: string): LinkKind {
  if (href.startsWith('#')) return 'anchor';
  if (href.startsWith('http://') || href.startsWith('https://')) return 'external';
  return 'file';
}

/**
 * The href raised for a clicked anchor. The reader percent-encodes link destinations ("my notes.md"
 * is kept as "my%20notes.md"), so a file link's href is decoded when it decodes. A wikilink's href
 * is its target as written and stays as it is.
 */
export function raisedHref(href: string, isWikilink: boolean): string {
  if (isWikilink || linkKind(href) !== 'file') return href;
  try {
    return decodeURIComponent(href);
  } catch {
    return href;
  }
}
