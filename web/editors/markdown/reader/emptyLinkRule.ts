import type { StateCore, Token } from 'markdown-it';

// A link with no text ("[](#top)") has nothing for a link mark to cover; it becomes one token of
// its own, so that the document keeps it.
function hasEmptyLink(children: Token[]): boolean {
  for (let i = 0; i + 1 < children.length; i++) {
    if (children[i].type === 'link_open' && children[i + 1].type === 'link_close') return true;
  }
  return false;
}

function joinEmptyLinks(children: Token[]): Token[] {
  const joined: Token[] = [];
  for (let i = 0; i < children.length; i++) {
    const token = children[i];
    if (token.type === 'link_open' && children[i + 1]?.type === 'link_close') {
      token.type = 'empty_link';
      token.nesting = 0;
      joined.push(token);
      i++;
    } else joined.push(token);
  }
  return joined;
}

/** Turns each link without text into an "empty_link" token with the link's address, title and reference. */
export function emptyLinkRule(state: StateCore): void {
  for (const token of state.tokens) {
    if (token.type === 'inline' && token.children && hasEmptyLink(token.children))
      token.children = joinEmptyLinks(token.children);
  }
}
