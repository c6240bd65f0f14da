import type { EditorState, Transaction } from 'prosemirror-state';
import { DONE_TASK_GLYPH, OPEN_TASK_GLYPH } from '../../markdown';

/** The other task glyph, or null for any other character. */
export function toggledGlyph(character: string): string | null {
  if (character === OPEN_TASK_GLYPH) return DONE_TASK_GLYPH;
  if (character === DONE_TASK_GLYPH) return OPEN_TASK_GLYPH;
  return null;
}

/**
 * A click on a task's checkbox or glyph: at most one position after the start of a paragraph whose
 * text begins with a glyph. The glyph is replaced by the other one, as plain text.
 */
export function toggleTaskAt(state: EditorState, pos: number): Transaction | null {
  if (pos < 0 || pos > state.doc.content.size) return null;
  const $pos = state.doc.resolve(pos);
  const paragraph = $pos.parent;
  if (paragraph.type !== state.schema.nodes.paragraph) return null;
  const start = $pos.start();
  if (pos - start > 1) return null;
  const first = paragraph.firstChild;
  const other = first?.isText ? toggledGlyph(first.text?.charAt(0) ?? '') : null;
  if (other === null) return null;
  return state.tr.replaceWith(start, start + 1, state.schema.text(other));
}
