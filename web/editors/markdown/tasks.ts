// A task is a paragraph whose text begins with one of these glyphs; the editor draws a checkbox
// over it. In Markdown the glyphs stand for the markers "[ ]" and "[x]" at the start of a list item.

export const OPEN_TASK_GLYPH = '\u2610';
export const DONE_TASK_GLYPH = '\u2611';

const DONE_MARKER = /^\[[ \t]*[xX][ \t]*\]/;
const OPEN_MARKER = /^\[[ \t]*\]/;

/** The text with a leading task marker replaced by its glyph, or null when it starts with none. */
export function replaceLeadingMarker(text: string): string | null {
  if (DONE_MARKER.test(text)) return text.replace(DONE_MARKER, DONE_TASK_GLYPH);
  if (OPEN_MARKER.test(text)) return text.replace(OPEN_MARKER, OPEN_TASK_GLYPH);
  return null;
}

/** The Markdown marker a glyph stands for, or null for any other character. */
export function markerForGlyph(character: string): string | null {
  if (character === DONE_TASK_GLYPH) return '[x]';
  if (character === OPEN_TASK_GLYPH) return '[ ]';
  return null;
}
