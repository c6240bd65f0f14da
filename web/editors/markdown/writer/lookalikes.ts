import type { Token } from 'markdown-it';
import { tokenizer } from '../reader/tokenizer';

// Text that would read back as something else gets a backslash. Candidates are found by shape and
// confirmed by reading them with the tokenizer itself.

const ENTITY_SHAPED = /&(?:#[xX][0-9a-fA-F]{1,6}|#[0-9]{1,7}|[A-Za-z][A-Za-z0-9]{1,31});/g;
const AUTOLINK_SHAPED = /<[^<>\x00-\x20]+>/g;
const ESCAPABLE_BACKSLASH = /\\(?=[!-/:-@[-`{-~]|$)/g;
const ENTITY_IN_ATTRIBUTE = /&[A-Za-z#][A-Za-z0-9]{1,31};/g;

function firstToken(candidate: string): Token | undefined {
  return tokenizer.parseInline(candidate, {})[0]?.children?.[0];
}

/** The offsets of each "&" that starts an entity and each "<" that opens an autolink in running text. */
export function lookalikeStarts(text: string): number[] {
  const starts: number[] = [];
  if (text.includes('&')) {
    for (const match of text.matchAll(ENTITY_SHAPED)) {
      if (match[0][1] === '#' || firstToken(match[0])?.info === 'entity') starts.push(match.index);
    }
  }
  if (text.includes('<')) {
    for (const match of text.matchAll(AUTOLINK_SHAPED)) {
      if (firstToken(match[0])?.type === 'link_open') starts.push(match.index);
    }
  }
  return starts;
}

/** Running text with a backslash before each "&" that starts an entity and each "<" that opens an autolink. */
export function escapeLookalikes(text: string): string {
  const starts = lookalikeStarts(text);
  if (!starts.length) return text;
  let out = '';
  let from = 0;
  for (const start of starts.sort((a, b) => a - b)) {
    out += `${text.slice(from, start)}\\`;
    from = start;
  }
  return out + text.slice(from);
}

/**
 * A link destination or title with the backslashes and entities it holds escaped, so that the
 * reader's unescaping gives back exactly the same text.
 */
export function escapeAttributeText(text: string): string {
  return text
    .replace(ESCAPABLE_BACKSLASH, '\\\\')
    .replace(ENTITY_IN_ATTRIBUTE, (match) => (tokenizer.utils.unescapeAll(match) === match ? match : `\\${match}`));
}
