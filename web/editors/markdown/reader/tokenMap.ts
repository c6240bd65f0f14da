import type { Token } from 'markdown-it';
import type { ParseSpec } from 'prosemirror-markdown';

/** The plain text of an image description: what its text, code and nested images hold. */
function descriptionText(tokens: Token[]): string {
  let text = '';
  for (const token of tokens) {
    if (token.type === 'text' || token.type === 'text_special' || token.type === 'code_inline') text += token.content;
    else if (token.type === 'softbreak' || token.type === 'hardbreak') text += ' ';
    else if (token.type === 'image') text += descriptionText(token.children ?? []);
  }
  return text;
}

function cellAlign(token: Token): { align: string | null } {
  const match = /text-align:\s*(\w+)/.exec(token.attrGet('style') ?? '');
  return { align: match ? match[1] : null };
}

function linkAttrs(token: Token) {
  return { href: token.attrGet('href') ?? '', title: token.attrGet('title') || null };
}

function referenceAttr(token: Token) {
  return { reference: (token.meta as { reference?: unknown } | null)?.reference ?? null };
}

/** How each token of the tokenizer becomes a node or a mark of the document. */
export const tokenMap: Record<string, ParseSpec> = {
  blockquote: { block: 'blockquote' },
  paragraph: { block: 'paragraph' },
  bullet_list: { block: 'bullet_list' },
  ordered_list: { block: 'ordered_list', getAttrs: (token) => ({ order: Number(token.attrGet('start') ?? 1) }) },
  list_item: { block: 'list_item' },
  heading: { block: 'heading', getAttrs: (token) => ({ level: Number(token.tag.slice(1)) }) },
  code_block: { block: 'code_block', noCloseToken: true },
  fence: { block: 'code_block', getAttrs: (token) => ({ params: token.info }), noCloseToken: true },
  hr: { node: 'horizontal_rule' },
  image: {
    node: 'image',
    getAttrs: (token) => ({
      src: token.attrGet('src') ?? '',
      title: token.attrGet('title') || null,
      alt: descriptionText(token.children ?? []) || null,
      ...referenceAttr(token),
    }),
  },
  hardbreak: { node: 'hard_break' },
  em: { mark: 'em' },
  strong: { mark: 'strong' },
  s: { mark: 'strikethrough' },
  link: { mark: 'link', getAttrs: (token) => ({ ...linkAttrs(token), ...referenceAttr(token) }) },
  wikilink: { mark: 'wikilink', getAttrs: linkAttrs },
  empty_link: { node: 'empty_link', getAttrs: (token) => ({ ...linkAttrs(token), ...referenceAttr(token) }) },
  code_inline: { mark: 'code', noCloseToken: true },
  table: { block: 'table' },
  thead: { ignore: true },
  tbody: { ignore: true },
  tr: { block: 'table_row' },
  th: { block: 'table_header', getAttrs: cellAlign },
  td: { block: 'table_cell', getAttrs: cellAlign },
  json_table_embed: { node: 'json_table_embed', getAttrs: (token) => token.meta },
  sql_table_embed: { node: 'sql_table_embed', getAttrs: (token) => token.meta },
  front_matter: { block: 'front_matter', noCloseToken: true, getAttrs: (token) => token.meta },
  reference_definitions: { block: 'reference_definitions', noCloseToken: true },
};
