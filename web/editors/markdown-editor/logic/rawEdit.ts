import type { Node } from 'prosemirror-model';
import type { EditorState, Transaction } from 'prosemirror-state';
import { markdownParser, markdownSerializer } from '../../markdown';

/** A top-level block opened for editing as Markdown: its range and the text being edited. */
export interface RawEditRange {
  from: number;
  to: number;
  markdown: string;
}

/**
 * The top-level block around a position, written as Markdown; null between blocks, on a top-level
 * leaf, and in front matter, which is edited as the plain text it is.
 */
export function rawEditAt(doc: Node, pos: number): RawEditRange | null {
  if (pos < 0 || pos > doc.content.size) return null;
  const $pos = doc.resolve(pos);
  if ($pos.depth < 1 || $pos.node(1).type.name === 'front_matter') return null;
  return { from: $pos.before(1), to: $pos.after(1), markdown: markdownSerializer.serializeBlock($pos.node(1)) };
}

/**
 * Replaces the edited block with the blocks its Markdown reads as (an empty text reads as one
 * empty paragraph). Null when the range no longer holds exactly one top-level block.
 */
export function rawEditCommit(state: EditorState, edit: RawEditRange): Transaction | null {
  const block = edit.from >= 0 && edit.from < state.doc.content.size ? state.doc.nodeAt(edit.from) : null;
  if (!block || edit.from + block.nodeSize !== edit.to) return null;
  // Front matter opens a document only: below the first block its fences read as what they are.
  const parsed = markdownParser.parse(edit.from === 0 ? edit.markdown : `\n${edit.markdown}`);
  if (parsed.childCount === 0) return null;
  return state.tr.replaceWith(edit.from, edit.to, parsed.content);
}
