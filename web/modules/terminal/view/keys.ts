// Keys of the terminal views. Ctrl and Cmd count the same everywhere.

export const isCommandKey = (event: KeyboardEvent): boolean => event.ctrlKey || event.metaKey;

/** Ctrl+F or Cmd+F. */
export function isFindKey(event: KeyboardEvent): boolean {
  return isCommandKey(event) && !event.shiftKey && !event.altKey && event.key.toLowerCase() === 'f';
}

/** Ctrl or Cmd with Shift and T, in either case: with Shift held the reported letter is "T". */
export function isAddTerminalKey(event: KeyboardEvent): boolean {
  return isCommandKey(event) && event.shiftKey && (event.code === 'KeyT' || event.key.toLowerCase() === 't');
}
