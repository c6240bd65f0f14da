import type { NodeSpec } from 'prosemirror-model';

// Markdown the editor cannot show as formatted content but must keep: it is held as plain text,
// written back exactly as it was read, and edited as plain text.

/**
 * The front matter of a page (YAML between "---" lines, TOML between "+++" lines), only ever the
 * first node of a document. `open` and `close` are its fence lines as written.
 */
export const frontMatter: NodeSpec = {
  content: 'text*',
  marks: '',
  code: true,
  defining: true,
  attrs: {
    open: { default: '---', validate: 'string' },
    close: { default: '---', validate: 'string' },
  },
  toDOM: (node) => [
    'pre',
    { class: 'front-matter', spellcheck: 'false' },
    ['code', { 'data-open': node.attrs.open, 'data-close': node.attrs.close }, 0],
  ],
};

/**
 * Link reference definitions ("[label]: destination "title""), one line or more as written. Links
 * that name a label are written as references to it; definitions that no link names stay too.
 */
export const referenceDefinitions: NodeSpec = {
  content: 'text*',
  marks: '',
  code: true,
  defining: true,
  group: 'block',
  toDOM: () => ['pre', { class: 'reference-definitions', spellcheck: 'false' }, ['code', 0]],
};

/**
 * A link without text ("[](#top)"), which no link mark can hold: shown as a small sign and
 * written back as it was. Attributes as for the link mark.
 */
export const emptyLink: NodeSpec = {
  inline: true,
  group: 'inline',
  atom: true,
  attrs: {
    href: { validate: 'string' },
    title: { default: null, validate: 'string|null' },
    reference: { default: null },
  },
  toDOM: (node) => ['a', { href: node.attrs.href, title: node.attrs.title, class: 'empty-link', contenteditable: 'false' }],
};
