import type { Node } from 'prosemirror-model'
import { tokenizer } from './reader/tokenizer'

// The labels each block of reference definitions defines, worked out once per block.
const labelsOfBlock = new WeakMap<Node, string[]>()

function labelsOf(definitions: Node): string[] {
  let labels = labelsOfBlock.get(definitions)
  if (!labels) {
    const env: { references?: Record<string, unknown> } = {}
    tokenizer.parse(definitions.textContent, env)
    labels = Object.keys(env.references ?? {})
    labelsOfBlock.set(definitions, labels)
  }
  return labels
}

/** The reference labels a document defines, as Markdown matches them. */
export function definedLabels(doc: Node): Set<string> {
  const labels = new Set<string>()
  doc.descendants((node) => {
    if (node.type.name === 'reference_definitions') for (const label of labelsOf(node)) labels.add(label)
    return !node.isTextblock
  })
  return labels
}
