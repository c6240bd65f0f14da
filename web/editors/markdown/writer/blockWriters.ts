import type { Node } from 'prosemirror-model';
import { writeTable } from './tableWriter';
import type { NodeWriter, WriterState } from './writerState';

// The reader gives up on list numbers longer than nine digits.
const LARGEST_LIST_NUMBER = 999_999_999;

/** The fence of a code block: backticks (tildes when the info text holds a backtick), longer than any run inside. */
function fenceFor(code: string, params: string): string {
  const character = params.includes('`') ? '~' : '`';
  const runs = code.match(character === '`' ? /`{3,}/g : /~{3,}/g) ?? [];
  const longest = runs.reduce((most, run) => Math.max(most, run.length), 0);
  return character.repeat(longest ? longest + 1 : 3);
}

/** The number of the first item: the list's order, or 1 where Markdown cannot number from it. */
function listStart(order: unknown, items: number): number {
  return Number.isInteger(order) && (order as number) >= 0 && (order as number) + items - 1 <= LARGEST_LIST_NUMBER
    ? (order as number)
    : 1;
}

/** A heading's text with a backslash before a closing run of "#", which the reader would drop. */
function escapeClosingHashes(text: string): string {
  return text.replace(/(^|[ \t])(#+[ \t]*)$/, '$1\\$2');
}

/** Embed settings are one line each; a line break in a value would end it. */
function oneLine(value: string): string {
  return value.replace(/\r\n?|\n/g, ' ');
}

/**
 * The marker of a list: `usual`, or `other` for a list right after one of the same kind written
 * with `usual`. Blank lines alone do not end a list, so the other marker keeps the two apart.
 */
function listMarker(state: WriterState, list: Node, usual: string, other: string): string {
  const previous = state.lastList;
  const marker = previous && state.closed === previous.node && previous.marker === usual ? other : usual;
  state.lastList = { node: list, marker };
  if (list === state.topBlock) state.topMarker = marker;
  return marker;
}

function writeListItem(state: WriterState, item: Node): void {
  const markerEnd = state.written;
  item.forEach((child, _offset, index) => {
    // A rule right after the marker would read as a rule of its own ("- ---"): start a new line.
    if (index === 1 && state.written === markerEnd && child.type.name === 'horizontal_rule') {
      state.trimTrailingSpaces();
      state.ensureNewLine();
    }
    state.taskParagraph = index === 0 ? child : null;
    state.render(child, item, index);
    state.taskParagraph = null;
  });
  // An empty item is its bare marker.
  if (state.written === markerEnd) state.trimTrailingSpaces();
}

export const blockWriters: Record<string, NodeWriter> = {
  paragraph: (state, node) => {
    const start = state.written;
    state.renderInline(node);
    // A paragraph that writes nothing leaves no trace, not even a blank line.
    if (state.written !== start) state.closeBlock(node);
  },
  blockquote: (state, node) => state.wrapBlock('> ', null, node, () => state.renderContent(node)),
  horizontal_rule: (state, node) => {
    // "---" on the first line of a document would open front matter with the next "---" line.
    state.write(state.atDocumentStart ? '***' : '---');
    state.closeBlock(node);
  },
  heading: (state, node) => {
    // Escaped as text at the start of a block; a hard break in it is a space, so it is one line.
    state.write(`${'#'.repeat(node.attrs.level)} ${escapeClosingHashes(state.inlineApart(node, true))}`);
    state.closeBlock(node);
  },
  code_block: (state, node) => {
    const code = node.textContent;
    const params: string = node.attrs.params ?? '';
    const fence = fenceFor(code, params);
    state.write(fence + params);
    state.verbatimLines(code ? code.split('\n') : []);
    state.write(fence);
    state.closeBlock(node);
  },
  bullet_list: (state, node) => {
    const bullet = listMarker(state, node, '-', '*');
    state.renderList(node, '  ', () => `${bullet} `);
  },
  ordered_list: (state, node) => {
    const delimiter = listMarker(state, node, '.', ')');
    const start = listStart(node.attrs.order, node.childCount);
    const width = String(start + node.childCount - 1).length;
    state.renderList(node, ' '.repeat(width + 2), (index) => {
      const number = String(start + index);
      // More than three spaces before a marker would make it code.
      return `${' '.repeat(Math.min(width - number.length, 3))}${number}${delimiter} `;
    });
  },
  list_item: writeListItem,
  front_matter: (state, node) => {
    state.write(node.attrs.open);
    state.verbatimLines(node.textContent ? node.textContent.split('\n') : []);
    state.write(node.attrs.close);
    state.closeBlock(node);
  },
  reference_definitions: (state, node) => {
    const [first, ...rest] = node.textContent.split('\n');
    // An emptied block writes nothing, as an empty paragraph does.
    if (!first && !rest.length) return;
    state.write(first);
    if (rest.length) {
      state.verbatimLines(rest);
      state.trimFinalLineBreak();
    }
    state.closeBlock(node);
  },
  table: writeTable,
  json_table_embed: (state, node) => {
    const { path, columns, search } = node.attrs;
    const lines = ['```json-table', `path: ${oneLine(path)}`];
    if (columns) lines.push(`columns: ${oneLine(columns)}`);
    if (search) lines.push('search: true');
    state.lines([...lines, '```']);
    state.closeBlock(node);
  },
  sql_table_embed: (state, node) => {
    const { path, query, columns } = node.attrs;
    const lines = ['```sql-table', `path: ${oneLine(path)}`, `query: ${oneLine(query)}`];
    if (columns) lines.push(`columns: ${oneLine(columns)}`);
    state.lines([...lines, '```']);
    state.closeBlock(node);
  },
};
