import type { Node } from 'prosemirror-model';

export interface TextRange {
  from: number;
  to: number;
}

// Lower case that keeps every offset: a character whose lower case has another length (such as
// "İ") stays as it is, so positions found in the folded text are positions in the document.
function foldCase(text: string): string {
  let folded = '';
  for (const character of text) {
    const lower = character.toLowerCase();
    folded += lower.length === character.length ? lower : character;
  }
  return folded;
}

/**
 * Every match of `query` in the document's text nodes, in document order, regardless of letter
 * case. Matches do not overlap, and one never runs across two text nodes (a change of marks) or
 * two blocks.
 */
export function findMatches(doc: Node, query: string): TextRange[] {
  if (query === '') return [];
  const needle = foldCase(query);
  const matches: TextRange[] = [];
  doc.descendants((node, pos) => {
    if (!node.isText) return true;
    const haystack = foldCase(node.text ?? '');
    for (let at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + needle.length)) {
      matches.push({ from: pos + at, to: pos + at + needle.length });
    }
    return false;
  });
  return matches;
}
