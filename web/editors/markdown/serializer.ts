import type { Node } from 'prosemirror-model'
import { definedLabels } from './defined-labels'
import { markdownSchema } from './schema'
import { blockWriters } from './writer/block-writers'
import { WriterState } from './writer/writer-state'

/** The Markdown text of a whole document. No written document ends with a line break. */
function serialize(doc: Node): string {
  const state = new WriterState(blockWriters, {}, {})
  state.labels = definedLabels(doc)
  state.renderContent(doc)
  return state.result()
}

/** One block written on its own, as shown for raw editing: white space at both ends removed. */
function serializeBlock(block: Node): string {
  return serialize(markdownSchema.topNodeType.create(null, block)).trim()
}

/** Writes documents of `markdownSchema` as Markdown text. */
export const markdownSerializer = { serialize, serializeBlock }
