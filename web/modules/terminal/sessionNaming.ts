// Names and ids of terminal sessions.

const randomLetters = (count: number): string =>
  Math.random()
    .toString(36)
    .slice(2, 2 + count);

/** "term-<ms>-<up to 9 base-36 letters>"; the pop-out page passes "popup". */
export function newSessionId(prefix = 'term'): string {
  return `${prefix}-${Date.now()}-${randomLetters(9)}`;
}

/** "sess-<ms>-<up to 13 base-36 letters>": the tmux session that backs a new session. */
export function newTmuxSessionId(): string {
  return `sess-${Date.now()}-${randomLetters(9)}${randomLetters(4)}`;
}

function baseName(repoName?: string): string {
  const last = repoName ? repoName.slice(repoName.lastIndexOf('/') + 1) : '';
  return last || 'Terminal';
}

// The number n of a name "<base> <n>", compared as text (a base may hold any character).
function numberAfter(name: string, base: string): number {
  const prefix = `${base} `;
  if (!name.startsWith(prefix)) return 0;
  const digits = name.slice(prefix.length);
  return /^[0-9]+$/.test(digits) ? Number(digits) : 0;
}

/** The next "<base> <n>" beside the given names; gaps are not reused. */
export function nextSessionName(existingNames: readonly string[], repoName?: string): string {
  const base = baseName(repoName);
  const highest = existingNames.reduce((max, name) => Math.max(max, numberAfter(name, base)), 0);
  return `${base} ${highest + 1}`;
}
