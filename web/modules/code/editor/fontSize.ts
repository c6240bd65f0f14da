// The editor's font size, apart from its theme and its settings: the settings are read when the page
// starts, before any editor is shown, and the editor itself reads no settings store.
export const DEFAULT_FONT_SIZE = 14;

/** The font size in px the editor shows: 14 when none (or 0) is given. */
export function editorFontSize(size: number | undefined): number {
  return size || DEFAULT_FONT_SIZE;
}
