import type { Node } from 'prosemirror-model'
import { writeTable } from './table-writer'
import type { NodeWriter, WriterState } from './writer-state'

// The reader gives up on list numbers longer than nine digits.
const LARGEST_LIST_NUMBER = 999_999_999

/** The fence of a code block: backticks (tildes when the info text holds a backtick), longer than any run inside. */
function fenceFor(code: string, params: string): string {
  const character = params.includes('`') ? '~' : '`'
  const runs = code.match(character === '`' ? /`{3,}/g : /~{3,}/g) ?? []
  const longest = runs.reduce((most, run) => Math.max(most, run.length), 0)
  return character.repeat(longest ? longest + 1 : 3)
}

/** The number of the first item: the list's order, or 1 where Markdown cannot number from it. */
function listStart(order: unknown, items: number): number {
  return Number.isInteger(order) && (order as number) >= 1 && (order as number) + items - 1 <= LARGEST_LIST_NUMBER
    ? (order as number)
    : 1
}

/** Escapes a closing run of "#" at the end of a heading's text, which the reader would drop. */
function escapeClosingHashes(state: WriterState, contentStart: number): void {
  const match = /(^|[ \t])#+[ \t]*$/.exec(state.out.slice(contentStart))
  if (match) state.insertBackslash(contentStart + match.index + match[1].length)
}

/** Embed settings are one line each; a line break in a value would end it. */
function oneLine(value: string): string {
  return value.replace(/\r\n?|\n/g, ' ')
}

function writeListItem(state: WriterState, item: Node): void {
  const markerEnd = state.out.length
  item.forEach((child, _offset, index) => {
    // A rule right after the marker would read as a rule of its own ("- ---"): start a new line.
    if (index === 1 && state.out.length === markerEnd && child.type.name === 'horizontal_rule') {
      state.trimTrailingSpaces()
      state.ensureNewLine()
    }
    state.taskParagraph = index === 0 ? child : null
    state.render(child, item, index)
    state.taskParagraph = null
  })
  // An empty item is its bare marker.
  if (state.out.length === markerEnd) state.trimTrailingSpaces()
}

export const blockWriters: Record<string, NodeWriter> = {
  paragraph: (state, node) => {
    const start = state.out.length
    state.renderInline(node)
    // A paragraph that writes nothing leaves no trace, not even a blank line.
    if (state.out.length !== start) state.closeBlock(node)
  },
  blockquote: (state, node) => state.wrapBlock('> ', null, node, () => state.renderContent(node)),
  horizontal_rule: (state, node) => {
    state.write('---')
    state.closeBlock(node)
  },
  heading: (state, node) => {
    state.write(`${'#'.repeat(node.attrs.level)} `)
    const contentStart = state.out.length
    state.renderInline(node)
    escapeClosingHashes(state, contentStart)
    state.closeBlock(node)
  },
  code_block: (state, node) => {
    const code = node.textContent
    const params: string = node.attrs.params ?? ''
    const fence = fenceFor(code, params)
    state.write(fence + params)
    if (code) for (const line of code.split('\n')) state.verbatimLine(line)
    state.ensureNewLine()
    state.write(fence)
    state.closeBlock(node)
  },
  bullet_list: (state, node) => state.renderList(node, '  ', () => '- '),
  ordered_list: (state, node) => {
    const start = listStart(node.attrs.order, node.childCount)
    const width = String(start + node.childCount - 1).length
    state.renderList(node, ' '.repeat(width + 2), (index) => {
      const number = String(start + index)
      // More than three spaces before a marker would make it code.
      return `${' '.repeat(Math.min(width - number.length, 3))}${number}. `
    })
  },
  list_item: writeListItem,
  table: writeTable,
  json_table_embed: (state, node) => {
    const { path, columns, search } = node.attrs
    const lines = ['```json-table', `path: ${oneLine(path)}`]
    if (columns) lines.push(`columns: ${oneLine(columns)}`)
    if (search) lines.push('search: true')
    state.lines([...lines, '```'])
    state.closeBlock(node)
  },
  sql_table_embed: (state, node) => {
    const { path, query, columns } = node.attrs
    const lines = ['```sql-table', `path: ${oneLine(path)}`, `query: ${oneLine(query)}`]
    if (columns) lines.push(`columns: ${oneLine(columns)}`)
    state.lines([...lines, '```'])
    state.closeBlock(node)
  },
}
