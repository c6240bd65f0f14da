// Dropped files as the text typed into a terminal.
import { shellQuote } from '../../../services/shell-quote';

// A path holding a control character is not typed: the quotes keep the shell from reading it,
// but a terminal still acts on the character (a line feed would run the line).
const CONTROL_CHARACTER = /\p{Cc}/u;

/** The paths as single-quoted words joined by one blank, nothing after; null when none is left. */
export function dropText(paths: readonly string[]): string | null {
  const words: string[] = [];
  for (const path of paths) {
    if (CONTROL_CHARACTER.test(path)) {
      console.warn('[TerminalInstance] Not typing a dropped path with a control character:', JSON.stringify(path));
      continue;
    }
    words.push(shellQuote(path));
  }
  return words.length > 0 ? words.join(' ') : null;
}
