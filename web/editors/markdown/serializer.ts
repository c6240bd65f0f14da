import type { Node } from 'prosemirror-model'
import { markdownSchema } from './schema'
import { blockWriters } from './writer/block-writers'
import { inlineWriters } from './writer/inline-writers'
import { markWriters } from './writer/mark-writers'
import { WriterState } from './writer/writer-state'

const nodeWriters = { ...blockWriters, ...inlineWriters }

/** The Markdown text of a whole document. No written document ends with a line break. */
function serialize(doc: Node): string {
  const state = new WriterState(nodeWriters, markWriters, {})
  state.renderContent(doc)
  return state.result()
}

/** One block written on its own, as shown for raw editing: white space at both ends removed. */
function serializeBlock(block: Node): string {
  return serialize(markdownSchema.topNodeType.create(null, block)).trim()
}

/** Writes documents of `markdownSchema` as Markdown text. */
export const markdownSerializer = { serialize, serializeBlock }
