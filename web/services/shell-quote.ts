// Words typed into a terminal: POSIX single quoting, so that no character of a name means anything
// to the shell.

/** The text as one shell word: in single quotes, each single quote inside written as '\''. */
export function shellQuote(text: string): string {
  return `'${text.replace(/'/g, `'\\''`)}'`;
}

/**
 * A relative path as one shell word that no program takes for an option: a path that begins with "-"
 * or "+" (an option of most programs, a command of vim and a line of nano) keeps a leading "./".
 */
export function shellQuotePath(path: string): string {
  return shellQuote(/^[-+]/.test(path) ? `./${path}` : path);
}
