// Dropped files as the text typed into a terminal.
import { hasControlCharacter, shellQuote } from '../../../services/shellQuote';

/** The paths as single-quoted words joined by one blank, nothing after; null when none is left. */
export function dropText(paths: readonly string[]): string | null {
  const words: string[] = [];
  for (const path of paths) {
    if (hasControlCharacter(path)) {
      console.warn('[TerminalInstance] Not typing a dropped path with a control character:', JSON.stringify(path));
      continue;
    }
    words.push(shellQuote(path));
  }
  return words.length > 0 ? words.join(' ') : null;
}
