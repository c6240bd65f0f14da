import type { StateInline } from 'markdown-it';
import { isSafeAddress } from '../safeAddress';
import { readWikilinkInner } from '../wikilinkTarget';

const BRACKET = 0x5b; // "["

// Where the first "]]" at or after a position of an inline text stands (-1: none), kept per text so
// that a paragraph full of "[[" is scanned once, not once for each of them.
const closings = new WeakMap<StateInline, number>();

function closingAfter(state: StateInline, from: number): number {
  const known = closings.get(state);
  if (known !== undefined && (known === -1 || known >= from)) return known;
  const found = state.src.indexOf(']]', from);
  closings.set(state, found);
  return found;
}

/**
 * [[target]] and [[target|label]]. Runs after every standard inline rule, so a "[[" that forms a
 * link or an image is read as that. The label is taken verbatim: nothing inside the brackets is
 * Markdown. An empty label leaves nothing in the document; an unsafe target stays literal text.
 * Inside a link's text a wikilink is read as well: the text carries both marks.
 */
export function wikilinkRule(state: StateInline, silent: boolean): boolean {
  // Asked silently only while a link's text is measured: its brackets then count one by one, so
  // that a link may hold a wikilink ("[see [[Notes]]](u)") instead of taking it for a nested link.
  if (silent) return false;
  const start = state.pos;
  if (state.src.charCodeAt(start) !== BRACKET || state.src.charCodeAt(start + 1) !== BRACKET) return false;
  const end = closingAfter(state, start + 2);
  if (end < 0 || end + 2 > state.posMax) return false;
  const { href, label } = readWikilinkInner(state.src.slice(start + 2, end));
  if (!isSafeAddress(href)) return false;
  if (label) {
    state.push('wikilink_open', 'a', 1).attrs = [['href', href]];
    state.push('text', '', 0).content = label;
    state.push('wikilink_close', 'a', -1);
  }
  state.pos = end + 2;
  return true;
}
