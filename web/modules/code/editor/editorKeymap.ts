// The editor's key bindings as one list: for a key bound more than once, the first binding that
// handles it wins. So Mod-g first finds the next match and opens the go-to-line prompt only when a
// search exists and matches nothing.
import { closeBracketsKeymap } from '@codemirror/autocomplete';
import { defaultKeymap, historyKeymap, indentWithTab } from '@codemirror/commands';
import { foldKeymap } from '@codemirror/language';
import { lintKeymap } from '@codemirror/lint';
import { gotoLine, searchKeymap } from '@codemirror/search';
import type { KeyBinding } from '@codemirror/view';

export function editorKeymap(onSave: () => void): KeyBinding[] {
  return [
    ...closeBracketsKeymap,
    ...defaultKeymap,
    ...searchKeymap,
    ...historyKeymap,
    ...foldKeymap,
    ...lintKeymap,
    indentWithTab,
    // Handled, so the browser's own save never runs.
    {
      key: 'Mod-s',
      run: () => {
        onSave();
        return true;
      },
    },
    { key: 'Mod-g', run: gotoLine },
  ];
}
