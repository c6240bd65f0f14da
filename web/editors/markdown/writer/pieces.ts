// The inline Markdown of a block is put together from pieces before it is escaped:
// - literal: the user's text, escaped later where it would otherwise read as markup;
// - syntax: delimiters that must read as markup ("*", "**", "~~", "[", "](", backticks);
// - opaque: written as it is and never read as delimiters (code, wikilink labels, addresses).

export type Origin = 'literal' | 'syntax' | 'opaque';

export interface Piece {
  text: string;
  origin: Origin;
  /** Literal text inside the brackets of a link or an image description. */
  inBrackets?: boolean;
  /** A delimiter that opens or closes emphasis. */
  role?: 'open' | 'close';
}

export const literal = (text: string, inBrackets = false): Piece => ({ text, origin: 'literal', inBrackets });
export const syntax = (text: string): Piece => ({ text, origin: 'syntax' });
export const opaque = (text: string): Piece => ({ text, origin: 'opaque' });
