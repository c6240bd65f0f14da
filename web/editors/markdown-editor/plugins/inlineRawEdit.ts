import { Plugin, PluginKey, type EditorState, type Transaction } from 'prosemirror-state';
import { Decoration, DecorationSet } from 'prosemirror-view';
import type { RawEditRange } from '../logic/rawEdit';

/** An open raw edit; `session` tells one opening from the next. */
export interface RawEditState extends RawEditRange {
  session: number;
}

type RawEditAction = { open: RawEditState } | { markdown: string } | { close: true };

export const inlineRawEditKey = new PluginKey<RawEditState | null>('inlineRawEdit');

export function openRawEdit(tr: Transaction, edit: RawEditState): Transaction {
  return tr.setMeta(inlineRawEditKey, { open: edit } satisfies RawEditAction);
}

export function updateRawEdit(tr: Transaction, markdown: string): Transaction {
  return tr.setMeta(inlineRawEditKey, { markdown } satisfies RawEditAction);
}

export function closeRawEdit(tr: Transaction): Transaction {
  return tr.setMeta(inlineRawEditKey, { close: true } satisfies RawEditAction);
}

export function rawEditOf(state: EditorState): RawEditState | null {
  return inlineRawEditKey.getState(state) ?? null;
}

// The edit is kept only while its range still holds one top-level block that starts before the
// end of the document's content.
function stillValid(state: EditorState, edit: RawEditState): boolean {
  if (edit.from >= state.doc.content.size) return false;
  const block = state.doc.nodeAt(edit.from);
  return block !== null && edit.from + block.nodeSize === edit.to;
}

/**
 * Raw editing of one top-level block: while open, the block is hidden and `createInput` draws
 * the editable Markdown just before it. Events inside the input are the input's own.
 */
export function inlineRawEdit(createInput: (edit: RawEditState) => HTMLElement): Plugin<RawEditState | null> {
  return new Plugin<RawEditState | null>({
    key: inlineRawEditKey,
    state: {
      init: () => null,
      apply: (tr, old, _before, state) => {
        const action = tr.getMeta(inlineRawEditKey) as RawEditAction | undefined;
        let next = old;
        if (action && 'open' in action) next = action.open;
        else if (action && 'close' in action) next = null;
        else if (action && old) next = { ...old, markdown: action.markdown };
        if (next && tr.docChanged && !(action && 'open' in action)) {
          next = { ...next, from: tr.mapping.map(next.from, 1), to: tr.mapping.map(next.to, -1) };
        }
        return next && stillValid(state, next) ? next : null;
      },
    },
    props: {
      decorations: (state) => {
        const edit = rawEditOf(state);
        if (!edit) return null;
        return DecorationSet.create(state.doc, [
          Decoration.node(edit.from, edit.to, { class: 'raw-edit-hidden' }),
          Decoration.widget(edit.from, () => createInput(edit), {
            side: -1,
            key: `raw-edit-${edit.session}`,
            stopEvent: () => true,
            ignoreSelection: true,
          }),
        ]);
      },
    },
  });
}
