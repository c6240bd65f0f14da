import { normalizeReference } from '../references';
import { lookalikeStarts } from './lookalikes';
import type { Origin, Piece } from './pieces';

// The user's text is written as it is, except where the reader would take a character of it for
// markup: only there a backslash goes before it. Every decision looks at the whole block as it
// will be written, delimiters included, and leans to escaping when in doubt.

export interface EscapeContext {
  /** The labels the document defines, as Markdown matches them. */
  labels: ReadonlySet<string>;
  /** Whether the text starts a block: characters that begin a block at a line start are escaped. */
  fromBlockStart: boolean;
  /** Whether the block is the first thing in the document, where "+++" would open front matter. */
  documentStart: boolean;
}

const ASCII_PUNCTUATION = /[!-/:-@[-`{-~]/;
const PUNCTUATION = /[\p{P}\p{S}]/u;
const WHITE_SPACE = /\s/;

interface Block {
  chars: string;
  /** The origin of each character. */
  origins: Origin[];
  /** Whether each character stands inside the brackets of a link or image description. */
  inBrackets: Uint8Array;
  /** Whether a backslash goes before each character. */
  escape: Uint8Array;
  /** What is written in place of a character, where something is. */
  replace: Map<number, string>;
}

function assemble(pieces: Piece[], chars: string): Block {
  const origins: Origin[] = new Array(chars.length);
  const inBrackets = new Uint8Array(chars.length);
  let at = 0;
  for (const piece of pieces) {
    const end = at + piece.text.length;
    origins.fill(piece.origin, at, end);
    if (piece.inBrackets) inBrackets.fill(1, at, end);
    at = end;
  }
  return { chars, origins, inBrackets, escape: new Uint8Array(chars.length), replace: new Map() };
}

const isLiteral = (block: Block, i: number) => block.origins[i] === 'literal';
const charAt = (block: Block, i: number) => (i < 0 || i >= block.chars.length ? '\n' : block.chars[i]);

/** A backslash escapes the punctuation after it; before any other character it is a backslash. */
function escapeBackslashes(block: Block): void {
  for (let i = 0; i < block.chars.length; i++) {
    if (block.chars[i] === '\\' && isLiteral(block, i) && ASCII_PUNCTUATION.test(charAt(block, i + 1))) block.escape[i] = 1;
  }
}

// Whether a run of delimiter characters can open or close, by the rules of emphasis.
function runCanAct(marker: string, before: string, after: string): boolean {
  const spaceBefore = WHITE_SPACE.test(before);
  const spaceAfter = WHITE_SPACE.test(after);
  const punctBefore = PUNCTUATION.test(before);
  const punctAfter = PUNCTUATION.test(after);
  const left = !spaceAfter && (!punctAfter || spaceBefore || punctBefore);
  const right = !spaceBefore && (!punctBefore || spaceAfter || punctAfter);
  if (marker !== '_') return left || right;
  return (left && (!right || punctBefore)) || (right && (!left || punctAfter));
}

/**
 * Runs of "*", "_" and "~" in the user's text stay as they are when they cannot act (white space
 * or, for "_", letters on both sides; a single "~") or when nothing else in the block could pair
 * with them. A run that touches a delimiter would change it, so it is always escaped.
 */
function escapeDelimiterRuns(block: Block, marker: string): void {
  const candidates: number[][] = [];
  let active = 0;
  const { chars } = block;
  for (let i = 0; i < chars.length;) {
    if (chars[i] !== marker || block.origins[i] === 'opaque') {
      i++;
      continue;
    }
    let end = i;
    while (end < chars.length && chars[end] === marker && block.origins[end] !== 'opaque') end++;
    const positions: number[] = [];
    let delimiters = 0;
    for (let j = i; j < end; j++) {
      if (isLiteral(block, j)) positions.push(j);
      else delimiters++;
    }
    if (delimiters > 0) {
      active++;
      for (const j of positions) block.escape[j] = 1;
    } else if ((marker !== '~' || end - i >= 2) && runCanAct(marker, charAt(block, i - 1), charAt(block, end))) {
      active++;
      candidates.push(positions);
    }
    i = end;
  }
  if (active < 2) return;
  for (const positions of candidates) for (const j of positions) block.escape[j] = 1;
}

/** A backtick in the user's text could open or close a code span as soon as the block holds another run. */
function escapeBackticks(block: Block): void {
  let runs = 0;
  const literals: number[] = [];
  for (let i = 0; i < block.chars.length; i++) {
    if (block.chars[i] !== '`' || block.origins[i] === 'opaque') continue;
    if (i === 0 || block.chars[i - 1] !== '`' || block.origins[i - 1] === 'opaque') runs++;
    if (isLiteral(block, i)) literals.push(i);
  }
  if (runs >= 2) for (const i of literals) block.escape[i] = 1;
}

/**
 * "[" in the user's text stays unless it could open a link, an image or a wikilink: a matching "]"
 * followed by "(" or "[", or enclosing a defined label, or starting a definition; or "[[" with a
 * "]]" after it. Inside the brackets of a link or an image every bracket is escaped.
 */
function escapeBrackets(block: Block, context: EscapeContext, firstLineStart: number): void {
  const { chars } = block;
  const match = new Map<number, number>();
  const open: number[] = [];
  let lastDoubleClose = -1;
  for (let i = 0; i < chars.length; i++) {
    if (block.origins[i] === 'opaque') continue;
    if (chars[i] === '[') open.push(i);
    else if (chars[i] === ']') {
      const start = open.pop();
      if (start !== undefined) match.set(start, i);
      if (chars[i + 1] === ']' && block.origins[i + 1] !== 'opaque') lastDoubleClose = i;
    }
  }
  for (let i = 0; i < chars.length; i++) {
    const character = chars[i];
    if ((character !== '[' && character !== ']') || !isLiteral(block, i)) continue;
    if (block.inBrackets[i]) {
      block.escape[i] = 1;
      continue;
    }
    if (character === ']') continue;
    if (chars[i + 1] === '[' && lastDoubleClose > i) {
      block.escape[i] = 1;
      continue;
    }
    const close = match.get(i);
    if (close === undefined) continue;
    const after = charAt(block, close + 1);
    const label = normalizeReference(chars.slice(i + 1, close));
    if (after === '(' || after === '[' || (label && context.labels.has(label)) || (i === firstLineStart && after === ':')) {
      block.escape[i] = 1;
    }
  }
}

/** After a "]" of markup, "(" would make a link of it, "[" a reference and ":" a definition. */
function escapeAfterBrackets(block: Block): void {
  for (let i = 1; i < block.chars.length; i++) {
    if (!isLiteral(block, i) || !'([:'.includes(block.chars[i])) continue;
    if (block.chars[i - 1] === ']' && !isLiteral(block, i - 1)) block.escape[i] = 1;
  }
  // "!" before the "[" of a link would make an image of it.
  for (let i = 0; i + 1 < block.chars.length; i++) {
    if (block.chars[i] === '!' && isLiteral(block, i) && block.chars[i + 1] === '[' && block.origins[i + 1] === 'syntax') {
      block.escape[i] = 1;
    }
  }
}

/** The next line break of markup (a hard break) at or after a position, or -1. */
function lineBreakAfter(block: Block, from: number): number {
  for (let i = block.chars.indexOf('\n', from); i >= 0; i = block.chars.indexOf('\n', i + 1)) {
    if (!isLiteral(block, i)) return i;
  }
  return -1;
}

// What begins a block when it opens a line, and where its backslash goes (an offset in the line).
const LINE_START_RULES: [RegExp, number][] = [
  [/^#{1,6}(?:[ \t]|$)/, 0],
  [/^[-*>]/, 0],
  [/^\+(?:[ \t]|$)/, 0],
  [/^`{3}|^~{3}/, 0],
  [/^(?:_[ \t]*){3,}$/, 0],
];
const NUMBERED = /^\d{1,9}(?=[.)](?:[ \t]|$))/;
// On a later line (after a hard break) text could also underline a heading or make a table.
const LATER_LINE = /^[=|:]/;
const FRONT_MATTER_FENCE = /^\+\+\+[ \t]*$/;

/**
 * The start of each line: the white space the reader would drop goes (a tab stays, as a
 * reference), and a character that would begin a block there is escaped. Returns the position
 * where the first line's text starts.
 */
function escapeLineStarts(block: Block, context: EscapeContext): number {
  const { chars } = block;
  let firstLineStart = -1;
  for (let start = 0; start <= chars.length;) {
    const isFirst = start === 0;
    let i = start;
    if (!isFirst || context.fromBlockStart) {
      while (i < chars.length && chars[i] === ' ' && isLiteral(block, i)) block.replace.set(i++, '');
      if (chars[i] === '\t' && isLiteral(block, i)) block.replace.set(i, '&#9;');
    }
    if (isFirst) firstLineStart = i;
    const lineEnd = lineBreakAfter(block, i);
    const line = chars.slice(i, lineEnd < 0 ? chars.length : lineEnd);
    if (!block.replace.has(i) && isLiteral(block, i) && (!isFirst || context.fromBlockStart)) {
      const numbered = NUMBERED.exec(line);
      if (numbered) block.escape[i + numbered[0].length] = 1;
      else if (LINE_START_RULES.some(([rule]) => rule.test(line))) block.escape[i] = 1;
      else if (!isFirst && LATER_LINE.test(line)) block.escape[i] = 1;
      else if (isFirst && context.documentStart && FRONT_MATTER_FENCE.test(line)) block.escape[i] = 1;
    }
    if (lineEnd < 0) break;
    start = lineEnd + 1;
  }
  return firstLineStart;
}

/** "&" that would start an entity and "<" that would open an autolink, within each stretch of text. */
function escapeLookalikeStarts(block: Block): void {
  for (let i = 0; i < block.chars.length;) {
    if (!isLiteral(block, i)) {
      i++;
      continue;
    }
    let end = i;
    while (end < block.chars.length && isLiteral(block, end)) end++;
    for (const offset of lookalikeStarts(block.chars.slice(i, end))) block.escape[i + offset] = 1;
    i = end;
  }
}

function output(block: Block): string {
  const { chars } = block;
  let out = '';
  let from = 0;
  for (let i = 0; i < chars.length; i++) {
    const replacement = block.replace.get(i) ?? (chars[i] === '\n' && isLiteral(block, i) ? '&#10;' : undefined);
    if (replacement === undefined && !block.escape[i]) continue;
    out += chars.slice(from, i) + (replacement ?? `\\${chars[i]}`);
    from = i + 1;
  }
  return out + chars.slice(from);
}

// Characters of the user's text that may need a backslash wherever they stand; "(", ":" and "!"
// only next to a bracket of markup; and what may begin a block at the start of a line.
const MAY_ACT = /[\\*_~`[\]<&\n]/;
const NEXT_TO_BRACKETS = /[(:!]/;
const MAY_BEGIN_BLOCK = /^[ \t#\-+>0-9=|:_`~*[]/;

/** The block as written when none of its text needs a look: no character of it could act. */
function writtenAsItIs(pieces: Piece[], context: EscapeContext): string | null {
  const bracketsOfMarkup = pieces.some((piece) => piece.origin !== 'literal' && /[[\]]/.test(piece.text));
  let atLineStart = context.fromBlockStart;
  for (const piece of pieces) {
    if (piece.origin === 'literal') {
      if (MAY_ACT.test(piece.text) || (bracketsOfMarkup && NEXT_TO_BRACKETS.test(piece.text))) return null;
      if (atLineStart && MAY_BEGIN_BLOCK.test(piece.text)) return null;
    }
    if (piece.text) atLineStart = piece.origin !== 'literal' && piece.text.endsWith('\n');
  }
  return pieces.map((piece) => piece.text).join('');
}

/** The inline Markdown of a block from its pieces, with the user's text escaped where it must be. */
export function writePieces(pieces: Piece[], context: EscapeContext): string {
  const asItIs = writtenAsItIs(pieces, context);
  if (asItIs !== null) return asItIs;
  const block = assemble(pieces, pieces.map((piece) => piece.text).join(''));
  const firstLineStart = escapeLineStarts(block, context);
  escapeBackslashes(block);
  for (const marker of ['*', '_', '~']) escapeDelimiterRuns(block, marker);
  escapeBackticks(block);
  escapeBrackets(block, context, firstLineStart);
  escapeAfterBrackets(block);
  escapeLookalikeStarts(block);
  return output(block);
}
