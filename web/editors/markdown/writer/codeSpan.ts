/**
 * The backticks around a code span: one more than the longest run inside, with a space inside
 * them when the code holds a backtick or begins and ends with a space (which the reader strips).
 */
export function codeDelimiter(code: string, side: 'open' | 'close'): string {
  const longest = (code.match(/`+/g) ?? []).reduce((most, run) => Math.max(most, run.length), 0);
  const ticks = '`'.repeat(longest + 1);
  const padded = code.includes('`') || (code.startsWith(' ') && code.endsWith(' ') && /[^ ]/.test(code));
  const space = padded ? ' ' : '';
  return side === 'open' ? ticks + space : space + ticks;
}
