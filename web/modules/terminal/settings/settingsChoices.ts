// The choices of the terminal settings page.

export const FONT_FAMILIES = [
  { label: 'Menlo', value: 'Menlo, Monaco, "Courier New", monospace' },
  { label: 'Monaco', value: 'Monaco, Menlo, "Courier New", monospace' },
  { label: 'Consolas', value: 'Consolas, "Courier New", monospace' },
  { label: 'Fira Code', value: '"Fira Code", Menlo, Monaco, monospace' },
  { label: 'JetBrains Mono', value: '"JetBrains Mono", Menlo, Monaco, monospace' },
  { label: 'Source Code Pro', value: '"Source Code Pro", Menlo, Monaco, monospace' },
  { label: 'Ubuntu Mono', value: '"Ubuntu Mono", Menlo, Monaco, monospace' },
  { label: 'Courier New', value: '"Courier New", monospace' },
] as const;

export const BORDER_PRESETS = [
  { name: 'Amber', color: '#f59e0b' },
  { name: 'Blue', color: '#3b82f6' },
  { name: 'Green', color: '#22c55e' },
  { name: 'Red', color: '#ef4444' },
  { name: 'Purple', color: '#a855f7' },
  { name: 'Cyan', color: '#06b6d4' },
  { name: 'Pink', color: '#ec4899' },
  { name: 'White', color: '#ffffff' },
] as const;

export const CURSOR_STYLES = [
  { label: 'Block', value: 'block' },
  { label: 'Underline', value: 'underline' },
  { label: 'Bar', value: 'bar' },
];

export const TERMINAL_EDITORS = [
  { label: 'None (use GUI editor)', value: 'none' },
  { label: 'Vim', value: 'vim' },
  { label: 'Neovim', value: 'neovim' },
  { label: 'Emacs', value: 'emacs' },
  { label: 'Nano', value: 'nano' },
];

/** The scrollback as the settings page shows it: "5,000 lines" in an English locale. */
export const scrollbackLabel = (lines: number): string => `${lines.toLocaleString()} lines`;
