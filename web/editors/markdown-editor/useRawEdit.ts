import { onBeforeUnmount } from 'vue';
import type { Transaction } from 'prosemirror-state';
import type { EditorView } from 'prosemirror-view';
import { rawEditAt, rawEditCommit } from './logic/rawEdit';
import { closeRawEdit, openRawEdit, rawEditOf, updateRawEdit, type RawEditState } from './plugins/inlineRawEdit';

export interface RawEditOptions {
  view: () => EditorView | null;
  apply: (tr: Transaction) => void;
}

const BLUR_COMMIT_DELAY_MS = 100;

// The plain text of the input: its texts, with each line break element as a line break.
function plainTextOf(node: globalThis.Node): string {
  if (node.nodeType === globalThis.Node.TEXT_NODE) return node.nodeValue ?? '';
  if (node.nodeName === 'BR') return '\n';
  let text = '';
  node.childNodes.forEach((child) => (text += plainTextOf(child)));
  return text;
}

function focusAtEnd(input: HTMLElement): void {
  input.focus();
  const range = document.createRange();
  range.selectNodeContents(input);
  range.collapse(false);
  const selection = window.getSelection();
  selection?.removeAllRanges();
  selection?.addRange(range);
}

/** Raw editing of one top-level block as Markdown, in an input drawn in its place. */
export function useRawEdit(options: RawEditOptions) {
  let sessions = 0;
  let blurTimer: ReturnType<typeof setTimeout> | undefined;

  function cancelBlurCommit(): void {
    clearTimeout(blurTimer);
    blurTimer = undefined;
  }

  /** Commits the open edit of this session, if it is still open. */
  function commit(session: number): void {
    const view = options.view();
    const edit = view && rawEditOf(view.state);
    if (!view || !edit || edit.session !== session) return;
    cancelBlurCommit();
    options.apply(closeRawEdit(rawEditCommit(view.state, edit) ?? view.state.tr));
    view.focus();
  }

  function cancel(): void {
    const view = options.view();
    if (!view) return;
    cancelBlurCommit();
    options.apply(closeRawEdit(view.state.tr));
    view.focus();
  }

  function createInput(edit: RawEditState): HTMLElement {
    const wrapper = document.createElement('div');
    wrapper.className = 'raw-edit-inline';
    wrapper.contentEditable = 'false';
    const input = document.createElement('div');
    input.className = 'raw-edit-input';
    // Typed and pasted text stays plain; Shift+Enter breaks the line as the browser does.
    input.contentEditable = 'plaintext-only';
    input.spellcheck = false;
    input.textContent = edit.markdown;
    input.addEventListener('input', () => {
      const view = options.view();
      if (view && rawEditOf(view.state)?.session === edit.session)
        options.apply(updateRawEdit(view.state.tr, plainTextOf(input)));
    });
    input.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' && !event.shiftKey) {
        event.preventDefault();
        commit(edit.session);
      } else if (event.key === 'Escape') {
        event.preventDefault();
        cancel();
      }
    });
    input.addEventListener('blur', () => {
      cancelBlurCommit();
      blurTimer = setTimeout(() => commit(edit.session), BLUR_COMMIT_DELAY_MS);
    });
    wrapper.append(input);
    return wrapper;
  }

  /** Opens the top-level block at a position for raw editing; false when there is none or an edit is open. */
  function openAt(view: EditorView, pos: number): boolean {
    if (rawEditOf(view.state)) return false;
    const range = rawEditAt(view.state.doc, pos);
    if (!range) return false;
    const session = ++sessions;
    options.apply(openRawEdit(view.state.tr, { ...range, session }));
    setTimeout(() => {
      const input = view.dom.querySelector<HTMLElement>('.raw-edit-input');
      if (input && rawEditOf(view.state)?.session === session) focusAtEnd(input);
    });
    return true;
  }

  onBeforeUnmount(cancelBlurCommit);

  return { createInput, openAt, cancelBlurCommit };
}
