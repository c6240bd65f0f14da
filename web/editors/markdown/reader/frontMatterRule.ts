import type { StateBlock } from 'markdown-it';

// The fence lines of front matter: "---" (YAML; it may also close with "...") or "+++" (TOML),
// with nothing after them but spaces or tabs.
const OPENING = /^(---|\+\+\+)[ \t]*$/;
const CLOSING: Record<string, RegExp> = { '-': /^(---|\.\.\.)[ \t]*$/, '+': /^\+\+\+[ \t]*$/ };

/**
 * Front matter: a fenced block at the very start of the text, closed by a fence line of its kind.
 * Without a closing line the text is read as Markdown (an opening "---" is then a rule). The token
 * holds the lines between the fences, and the fences as written.
 */
export function frontMatterRule(state: StateBlock, startLine: number, endLine: number, silent: boolean): boolean {
  if (startLine !== 0 || state.parentType !== 'root' || state.bMarks[0] !== 0 || state.tShift[0] !== 0) return false;
  const lineText = (line: number) => state.src.slice(state.bMarks[line], state.eMarks[line]);
  const open = lineText(0);
  if (!OPENING.test(open)) return false;
  const closing = CLOSING[open[0]];
  let close = 1;
  while (close < endLine && !closing.test(lineText(close))) close++;
  if (close >= endLine) return false;
  if (silent) return true;
  const token = state.push('front_matter', 'pre', 0);
  token.block = true;
  token.map = [0, close + 1];
  const body = close > 1 ? state.src.slice(state.bMarks[1], state.eMarks[close - 1]) : '';
  // The reader drops one final line break of a verbatim block's text.
  token.content = close > 1 ? `${body}\n` : '';
  token.meta = { open, close: lineText(close) };
  state.line = close + 1;
  return true;
}
