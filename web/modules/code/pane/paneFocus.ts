// Which of the two panes holds the keyboard focus while the split is on.
import { ref } from 'vue';

export type FocusedPane = 'editor' | 'split-terminal';

export function usePaneFocus() {
  const marked = ref<FocusedPane | null>(null);

  function enter(pane: FocusedPane): void {
    marked.value = pane;
  }

  // Focus moving within the pane keeps the mark; moving into the other pane marks that one.
  function leave(pane: FocusedPane, event: FocusEvent): void {
    const from = event.currentTarget as HTMLElement | null;
    const to = event.relatedTarget as Node | null;
    if (to && from?.contains(to)) return;
    if (marked.value === pane) marked.value = null;
  }

  /** The attributes and focus listeners of a pane's element. */
  function paneAttributes(pane: FocusedPane) {
    return { 'data-pane': pane, onFocusin: () => enter(pane), onFocusout: (event: FocusEvent) => leave(pane, event) };
  }

  return { marked, paneAttributes };
}
