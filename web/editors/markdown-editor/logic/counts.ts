import type { Node } from 'prosemirror-model';

export interface DocumentCounts {
  words: number;
  characters: number;
}

// Top-level blocks an edit leaves alone are the same nodes in the next document, so each is
// counted once.
const blockCounts = new WeakMap<Node, DocumentCounts>();

function countBlock(block: Node): DocumentCounts {
  let counts = blockCounts.get(block);
  if (!counts) {
    let characters = 0;
    block.descendants((node) => {
      if (node.isText) characters += node.text?.length ?? 0;
      return true;
    });
    const words = block
      .textBetween(0, block.content.size, ' ')
      .split(/\s+/)
      .filter((piece) => piece !== '').length;
    counts = { words, characters };
    blockCounts.set(block, counts);
  }
  return counts;
}

/**
 * Characters: the UTF-16 length of every text node, nothing counted between blocks. Words: the
 * document's text, with white space between the texts of different blocks, cut at white space.
 * Blocks are separated by white space, so the counts of the top-level blocks add up.
 */
export function documentCounts(doc: Node): DocumentCounts {
  const total = { words: 0, characters: 0 };
  doc.forEach((block) => {
    const counts = countBlock(block);
    total.words += counts.words;
    total.characters += counts.characters;
  });
  return total;
}
