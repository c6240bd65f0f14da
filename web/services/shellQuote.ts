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

// C0 controls, DEL and C1 controls. Quotes keep the shell from reading them, but the terminal and
// the shell's line editor act on them before any quote counts: Ctrl-U wipes what was typed, a
// carriage return runs the rest.
const CONTROL_CHARACTER = /\p{Cc}/u;

/** Whether the text holds a character that must never be typed into a terminal on the user's behalf. */
export function hasControlCharacter(text: string): boolean {
  return CONTROL_CHARACTER.test(text);
}
