import type { Node } from 'prosemirror-model'

export interface DocumentCounts {
  words: number
  characters: number
}

/**
 * Characters: the UTF-16 length of every text node, nothing counted between blocks. Words: the
 * document's text, with white space between the texts of different blocks, cut at white space.
 */
export function documentCounts(doc: Node): DocumentCounts {
  let characters = 0
  doc.descendants((node) => {
    if (node.isText) characters += node.text?.length ?? 0
    return true
  })
  const text = doc.textBetween(0, doc.content.size, ' ')
  const words = text.split(/\s+/).filter((piece) => piece !== '').length
  return { words, characters }
}
