// Wikilinks name another document of the repository: [[target]] or [[target|label]].

/** The link address of a wikilink target: the target itself when it holds a ".", else target.md. */
export function hrefForTarget(target: string): string {
  return target.includes('.') ? target : `${target}.md`;
}

/** Target and label of the text between "[[" and "]]": the first "|" splits them; both trimmed. */
export function readWikilinkInner(inner: string): { href: string; label: string } {
  // A line break inside the brackets reads as one space, as it does in running text.
  const text = inner.replace(/[ \t]*\n[ \t]*/g, ' ');
  const bar = text.indexOf('|');
  const target = (bar < 0 ? text : text.slice(0, bar)).trim();
  const label = (bar < 0 ? text : text.slice(bar + 1)).trim();
  return { href: hrefForTarget(target), label };
}

/** The target to write for an address: without a final ".md" only when the rest holds no ".". */
export function targetForHref(href: string): string {
  if (href.endsWith('.md')) {
    const rest = href.slice(0, -3);
    if (!rest.includes('.')) return rest;
  }
  return href;
}
