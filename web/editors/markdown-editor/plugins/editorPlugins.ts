import { exampleSetup } from 'prosemirror-example-setup';
import type { Plugin } from 'prosemirror-state';
import { markdownSchema } from '../../markdown';
import { focusMode } from './focusMode';
import { inlineRawEdit, type RawEditState } from './inlineRawEdit';
import { saveKey } from './saveKey';
import { searchHighlight } from './searchHighlight';
import { taskCheckboxes } from './taskCheckboxes';

export interface EditorPluginOptions {
  onSave: () => void;
  focusModeOn: boolean;
  createRawInput: (edit: RawEditState) => HTMLElement;
}

/**
 * The editor state's plugins, in order: the standard editing set-up (input rules, key bindings,
 * drop and gap cursors, undo history) with the save key looked at first, task checkboxes, search
 * highlights, focus mode and inline raw editing.
 */
export function editorPlugins(options: EditorPluginOptions): Plugin[] {
  return [
    saveKey(options.onSave),
    ...exampleSetup({ schema: markdownSchema, menuBar: false }),
    taskCheckboxes(),
    searchHighlight(),
    focusMode(options.focusModeOn),
    inlineRawEdit(options.createRawInput),
  ];
}
