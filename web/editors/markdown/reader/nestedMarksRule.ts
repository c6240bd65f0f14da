import type { StateCore, Token } from 'markdown-it';

// By their tags: "em", "strong" and "s" open and close emphasis, strong emphasis and strikethrough.
const NESTABLE = new Set(['em', 'strong', 's']);

// Markdown may nest emphasis in emphasis ("*a *b* c*"); a text carries a mark once, so the inner
// pair goes and the outer one covers it all. Left in, the inner closing would end the outer mark.
function hasNestedPair(children: Token[]): boolean {
  const depth: Record<string, number> = {};
  for (const token of children) {
    if (token.nesting === 0 || !NESTABLE.has(token.tag)) continue;
    const level = (depth[token.tag] ?? 0) + token.nesting;
    if (level > 1) return true;
    depth[token.tag] = level;
  }
  return false;
}

function dropNestedPairs(children: Token[]): Token[] {
  const depth = new Map<string, number>();
  return children.filter((token) => {
    const kind = token.type.replace(/_(open|close)$/, '');
    if (!NESTABLE.has(kind) || token.nesting === 0) return true;
    const level = depth.get(kind) ?? 0;
    depth.set(kind, level + token.nesting);
    return token.nesting === 1 ? level === 0 : level === 1;
  });
}

/** Removes emphasis, strong emphasis and strikethrough nested in a mark of their own kind. */
export function nestedMarksRule(state: StateCore): void {
  for (const token of state.tokens) {
    if (token.type === 'inline' && token.children && hasNestedPair(token.children))
      token.children = dropNestedPairs(token.children);
  }
}
