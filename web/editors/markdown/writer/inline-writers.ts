import type { Node } from 'prosemirror-model'
import { markerForGlyph } from '../tasks'
import { writeDestination, writeTitle } from './destination'
import { codeDelimiter } from './mark-writers'
import type { NodeWriter, WriterState } from './writer-state'

/** Whether anything after the node at `index` in its block would be written on a further line. */
function contentFollows(parent: Node, index: number): boolean {
  for (let i = index + 1; i < parent.childCount; i++) {
    const next = parent.child(i)
    if (next.type !== next.type.schema.nodes.hard_break && !(next.isText && !/\S/.test(next.text ?? ''))) return true
  }
  return false
}

/** Headings and table cells are one line: a hard break there is written as one space. */
function isOneLine(block: Node): boolean {
  return block.type.name === 'heading' || block.type.spec.tableRole === 'cell' || block.type.spec.tableRole === 'header_cell'
}

function writeText(state: WriterState, node: Node, parent: Node, index: number): void {
  let text = node.text ?? ''
  if (index === 0 && parent === state.taskParagraph && node.marks.length === 0) {
    const marker = markerForGlyph(text.charAt(0))
    if (marker) {
      state.text(marker, false)
      state.atBlockStart = false
      text = text.slice(1)
      if (!text) return
    }
  }
  const wikilinkForm = state.wikilink?.form
  if (wikilinkForm === 'short' || wikilinkForm === 'long') state.text(text, false)
  else if (node.marks.some((mark) => mark.type.name === 'code')) {
    state.text(codeDelimiter(text, 'open') + text + codeDelimiter(text, 'close'), false)
  } else state.text(text)
}

export const inlineWriters: Record<string, NodeWriter> = {
  text: writeText,
  image: (state, node) => {
    const { src, alt, title } = node.attrs
    state.write(`![${state.esc((alt ?? '').replace(/\r\n?|\n/g, ' '))}](${writeDestination(src)}${writeTitle(title)})`)
  },
  hard_break: (state, _node, parent, index) => {
    if (!contentFollows(parent, index)) return
    state.write(isOneLine(parent) ? ' ' : '\\\n')
  },
  checkbox: (state, node) => state.text(node.attrs.checked ? '[x]' : '[ ]', false),
}
