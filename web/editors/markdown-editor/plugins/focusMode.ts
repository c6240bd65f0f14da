import { Plugin, PluginKey, type EditorState } from 'prosemirror-state';
import { Decoration, DecorationSet } from 'prosemirror-view';

/** Whether focus mode is on, and the top-level block that holds the selection's start. */
export interface FocusModeState {
  enabled: boolean;
  block: { from: number; to: number } | null;
}

export const focusModeKey = new PluginKey<FocusModeState>('focusMode');

function focusedBlock(state: EditorState): FocusModeState['block'] {
  const $from = state.selection.$from;
  return $from.depth >= 1 ? { from: $from.before(1), to: $from.after(1) } : null;
}

/** Focus mode, starting on or off; a transaction carrying a boolean as this plugin's data switches it. */
export function focusMode(enabled: boolean): Plugin<FocusModeState> {
  return new Plugin<FocusModeState>({
    key: focusModeKey,
    state: {
      init: (_config, state) => ({ enabled, block: focusedBlock(state) }),
      apply: (tr, old, _before, state) => {
        const switched = tr.getMeta(focusModeKey) as boolean | undefined;
        const next = switched ?? old.enabled;
        if (switched === undefined && !tr.docChanged && !tr.selectionSet) return old;
        return { enabled: next, block: focusedBlock(state) };
      },
    },
    props: {
      decorations: (state) => {
        const { enabled, block } = focusModeKey.getState(state) ?? { enabled: false, block: null };
        if (!enabled || !block) return null;
        return DecorationSet.create(state.doc, [Decoration.node(block.from, block.to, { class: 'focused-block' })]);
      },
    },
  });
}
