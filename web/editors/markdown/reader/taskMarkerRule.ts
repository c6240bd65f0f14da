import type { StateCore } from 'markdown-it';
import { replaceLeadingMarker } from '../tasks';

/**
 * Turns a task marker at the very start of a list item's first paragraph into its glyph, in every
 * kind of list. It runs after inline parsing and before escapes are joined into the text, so a
 * marker that is really a link, an escaped "\[" or anything inside code stays as it is.
 */
export function taskMarkerRule(state: StateCore): void {
  const tokens = state.tokens;
  for (let i = 0; i + 2 < tokens.length; i++) {
    if (tokens[i].type !== 'list_item_open' || tokens[i + 1].type !== 'paragraph_open') continue;
    const first = tokens[i + 2].children?.[0];
    if (first?.type !== 'text') continue;
    const replaced = replaceLeadingMarker(first.content);
    if (replaced !== null) first.content = replaced;
  }
}
