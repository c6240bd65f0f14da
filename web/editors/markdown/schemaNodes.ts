import type { DOMOutputSpec, NodeSpec } from 'prosemirror-model';
import { nodes as basicNodes } from 'prosemirror-schema-basic';
import { bulletList, listItem, orderedList } from 'prosemirror-schema-list';
import { headingSlug } from './headingSlug';
import { isSafeAddress } from './safeAddress';
import { emptyLink, frontMatter, referenceDefinitions } from './schemaVerbatim';

const headingLevels = [1, 2, 3, 4, 5, 6];

const heading: NodeSpec = {
  attrs: { level: { default: 1, validate: 'number' } },
  content: 'inline*',
  group: 'block',
  defining: true,
  parseDOM: headingLevels.map((level) => ({ tag: `h${level}`, attrs: { level } })),
  toDOM: (node) => [`h${node.attrs.level}`, { id: headingSlug(node.textContent), class: 'heading-anchor' }, 0],
};

const codeBlock: NodeSpec = {
  ...basicNodes.code_block,
  attrs: { params: { default: '', validate: 'string' } },
};

// `reference`: the definition an image read as "![alt][label]" names, with the form it was written
// in; it is written in that form again while the document defines the label.
const image: NodeSpec = {
  ...basicNodes.image,
  attrs: { ...basicNodes.image.attrs, reference: { default: null } },
  parseDOM: [
    {
      tag: 'img[src]',
      getAttrs: (dom: HTMLElement) => {
        const src = dom.getAttribute('src') ?? '';
        if (!isSafeAddress(src)) return false;
        return { src, title: dom.getAttribute('title'), alt: dom.getAttribute('alt') };
      },
    },
  ],
};

const checkbox: NodeSpec = {
  inline: true,
  group: 'inline',
  attrs: { checked: { default: false, validate: 'boolean' } },
  parseDOM: [
    {
      tag: 'input[type="checkbox"]',
      getAttrs: (dom: HTMLElement) => ({
        checked: (dom as HTMLInputElement).checked || dom.hasAttribute('checked'),
      }),
    },
  ],
  toDOM: (node) => ['input', { type: 'checkbox', class: 'task-checkbox', ...(node.attrs.checked ? { checked: 'checked' } : {}) }],
};

// Tables and cells are isolating: pasted and typed content stays inside a cell, and a pasted
// table lands whole instead of pouring its first and last cells into the text around it.
function cellSpec(tag: 'td' | 'th', tableRole: string): NodeSpec {
  return {
    content: 'inline*',
    attrs: { align: { default: null, validate: 'string|null' } },
    tableRole,
    isolating: true,
    parseDOM: [{ tag, getAttrs: (dom: HTMLElement) => ({ align: dom.style.textAlign || null }) }],
    toDOM: (node) => [tag, node.attrs.align ? { style: `text-align: ${node.attrs.align}` } : {}, 0],
  };
}

const table: NodeSpec = {
  content: 'table_row+',
  group: 'block',
  tableRole: 'table',
  isolating: true,
  parseDOM: [{ tag: 'table' }],
  toDOM: () => ['table', { class: 'markdown-table' }, ['tbody', 0]],
};

const tableRow: NodeSpec = {
  content: '(table_cell | table_header)+',
  tableRole: 'row',
  parseDOM: [{ tag: 'tr' }],
  toDOM: () => ['tr', 0],
};

// The two embeds show a live table in the editor; their plain HTML form below is what the
// clipboard carries, so a copied embed keeps its settings in data attributes.
function embedPreview(icon: string, label: string, path: string): DOMOutputSpec {
  return [
    'div',
    { class: 'embed-preview' },
    ['span', { class: 'embed-icon' }, icon],
    ['span', { class: 'embed-label' }, label],
    ['span', { class: 'embed-path' }, path],
  ];
}

const jsonTableEmbed: NodeSpec = {
  group: 'block',
  atom: true,
  attrs: {
    path: { default: '', validate: 'string' },
    columns: { default: null, validate: 'string|null' },
    search: { default: false, validate: 'boolean' },
  },
  parseDOM: [
    {
      tag: 'div[data-json-table-embed]',
      getAttrs: (dom: HTMLElement) => ({
        path: dom.getAttribute('data-path') ?? '',
        columns: dom.getAttribute('data-columns') || null,
        search: dom.getAttribute('data-search') === 'true',
      }),
    },
  ],
  toDOM: (node) => [
    'div',
    {
      'data-json-table-embed': 'true',
      'data-path': node.attrs.path,
      'data-columns': node.attrs.columns ?? '',
      'data-search': String(node.attrs.search),
      class: 'json-table-embed-placeholder',
      contenteditable: 'false',
    },
    embedPreview('\u{1F4CA}', 'JSON Table: ', node.attrs.path),
  ],
};

const sqlTableEmbed: NodeSpec = {
  group: 'block',
  atom: true,
  attrs: {
    path: { default: '', validate: 'string' },
    query: { default: '', validate: 'string' },
    columns: { default: null, validate: 'string|null' },
  },
  parseDOM: [
    {
      tag: 'div[data-sql-table-embed]',
      getAttrs: (dom: HTMLElement) => ({
        path: dom.getAttribute('data-path') ?? '',
        query: dom.getAttribute('data-query') ?? '',
        columns: dom.getAttribute('data-columns') || null,
      }),
    },
  ],
  toDOM: (node) => [
    'div',
    {
      'data-sql-table-embed': 'true',
      'data-path': node.attrs.path,
      'data-query': node.attrs.query,
      'data-columns': node.attrs.columns ?? '',
      class: 'sql-table-embed-placeholder',
      contenteditable: 'false',
    },
    embedPreview('\u{1F5C3}\u{FE0F}', 'SQL Query: ', node.attrs.path),
  ],
};

/**
 * Node types in schema order: the first block type (paragraph) is the one the toolkit fills in.
 * Front matter may only open a document.
 */
export const nodes: Record<string, NodeSpec> = {
  doc: { content: 'front_matter? block+' },
  paragraph: basicNodes.paragraph,
  blockquote: basicNodes.blockquote,
  horizontal_rule: basicNodes.horizontal_rule,
  heading,
  code_block: codeBlock,
  text: basicNodes.text,
  image,
  hard_break: basicNodes.hard_break,
  ordered_list: { ...orderedList, content: 'list_item+', group: 'block' },
  bullet_list: { ...bulletList, content: 'list_item+', group: 'block' },
  list_item: { ...listItem, content: 'paragraph block*' },
  checkbox,
  table,
  table_row: tableRow,
  table_cell: cellSpec('td', 'cell'),
  table_header: cellSpec('th', 'header_cell'),
  json_table_embed: jsonTableEmbed,
  sql_table_embed: sqlTableEmbed,
  front_matter: frontMatter,
  reference_definitions: referenceDefinitions,
  empty_link: emptyLink,
};
