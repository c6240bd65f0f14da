import { escapeAttributeText } from './lookalikes';

// The tokenizer gives up on more deeply nested parentheses in a plain destination.
const MAX_PAREN_DEPTH = 32;

/** Whether a destination must be written in angle brackets to read back whole. */
function needsAngleBrackets(href: string): boolean {
  if (href.startsWith('<') || /[\x00-\x20\x7f]/.test(href)) return true;
  let depth = 0;
  for (const character of href) {
    if (character === '(' && ++depth > MAX_PAREN_DEPTH) return true;
    if (character === ')' && --depth < 0) return true;
  }
  return depth !== 0;
}

/**
 * A link destination or image source as written: as it is, or in angle brackets when it holds
 * white space, a control character or unbalanced parentheses (a dropped "shopping list.md").
 */
export function writeDestination(href: string): string {
  const escaped = escapeAttributeText(href);
  if (!needsAngleBrackets(href)) return escaped;
  return `<${escaped.replace(/[<>]/g, '\\$&').replace(/\n/g, '%0A').replace(/\r/g, '%0D')}>`;
}

/** The title part of a link or image: a space and the title in double quotes, or nothing. */
export function writeTitle(title: string | null): string {
  return title ? ` "${escapeAttributeText(title).replace(/"/g, '\\"')}"` : '';
}
