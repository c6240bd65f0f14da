import { keymap } from 'prosemirror-keymap';
import type { Command, Plugin } from 'prosemirror-state';

/** Cmd+S and Ctrl+S (lower-case s) on every platform; looked at before every other binding. */
export function saveKey(onSave: () => void): Plugin {
  const save: Command = () => {
    onSave();
    return true;
  };
  return keymap({ 'Ctrl-s': save, 'Meta-s': save });
}
