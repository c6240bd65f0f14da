import type { Token } from 'markdown-it'
import { tokenizer } from '../reader/tokenizer'

// Text that would read back as something else gets a backslash. Candidates are found by shape and
// confirmed by reading them with the tokenizer itself.

const ENTITY_SHAPED = /&(?:#[xX][0-9a-fA-F]{1,6}|#[0-9]{1,7}|[A-Za-z][A-Za-z0-9]{1,31});/g
const AUTOLINK_SHAPED = /<[^<>\x00-\x20]+>/g
const ESCAPABLE_BACKSLASH = /\\(?=[!-/:-@[-`{-~]|$)/g
const ENTITY_IN_ATTRIBUTE = /&[A-Za-z#][A-Za-z0-9]{1,31};/g

function firstToken(candidate: string): Token | undefined {
  return tokenizer.parseInline(candidate, {})[0]?.children?.[0]
}

/** Running text with a backslash before each "&" that starts an entity and each "<" that opens an autolink. */
export function escapeLookalikes(text: string): string {
  let out = text
  if (out.includes('&')) {
    out = out.replace(ENTITY_SHAPED, (match) =>
      match[1] === '#' || firstToken(match)?.info === 'entity' ? `\\${match}` : match,
    )
  }
  if (out.includes('<')) {
    out = out.replace(AUTOLINK_SHAPED, (match) => (firstToken(match)?.type === 'link_open' ? `\\${match}` : match))
  }
  return out
}

/**
 * A link destination or title with the backslashes and entities it holds escaped, so that the
 * reader's unescaping gives back exactly the same text.
 */
export function escapeAttributeText(text: string): string {
  return text
    .replace(ESCAPABLE_BACKSLASH, '\\\\')
    .replace(ENTITY_IN_ATTRIBUTE, (match) => (tokenizer.utils.unescapeAll(match) === match ? match : `\\${match}`))
}
