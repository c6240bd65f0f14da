import type { MarkSpec } from 'prosemirror-model';
import { marks as basicMarks } from 'prosemirror-schema-basic';
import { isSafeAddress } from './safeAddress';

const linkAttrs = {
  href: { validate: 'string' },
  title: { default: null, validate: 'string|null' },
};

/** An anchor's address and title, or false (plain text) when it has none or an unsafe one. */
function anchorAttrs(dom: HTMLElement) {
  const href = dom.getAttribute('href');
  if (href === null || !isSafeAddress(href)) return false;
  return { href, title: dom.getAttribute('title') };
}

// `reference`: the definition a link read as "[text][label]", "[label][]" or "[label]" names, with
// the form it was written in; it is written in that form again while the document defines the label.
const link: MarkSpec = {
  attrs: { ...linkAttrs, reference: { default: null } },
  inclusive: false,
  parseDOM: [{ tag: 'a[href]', getAttrs: anchorAttrs }],
  toDOM: (mark) => ['a', { href: mark.attrs.href, title: mark.attrs.title }, 0],
};

const strikethrough: MarkSpec = {
  parseDOM: [
    { tag: 's' },
    { tag: 'del' },
    { style: 'text-decoration', getAttrs: (value: string) => value.includes('line-through') && null },
  ],
  toDOM: () => ['s', 0],
};

const wikilink: MarkSpec = {
  attrs: linkAttrs,
  inclusive: false,
  parseDOM: [{ tag: 'a[data-wikilink]', getAttrs: anchorAttrs }],
  toDOM: (mark) => ['a', { href: mark.attrs.href, title: mark.attrs.title, 'data-wikilink': 'true', class: 'wikilink' }, 0],
};

/**
 * Mark types in schema order: marks on the same text nest in this order (a link outermost, a
 * wikilink innermost), and pasted HTML tries their rules in this order, so an anchor with both an
 * address and data-wikilink becomes a link.
 */
export const marks: Record<string, MarkSpec> = {
  link,
  em: basicMarks.em,
  strong: basicMarks.strong,
  code: basicMarks.code,
  strikethrough,
  wikilink,
};
