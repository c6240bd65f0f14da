import { onBeforeUnmount, reactive } from 'vue';
import type { Transaction } from 'prosemirror-state';
import type { EditorView } from 'prosemirror-view';
import { eventPosition } from './logic/eventPosition';
import { cellAt, tableTransaction, type TableCellRef, type TableOperation } from './logic/tableOperations';

export interface TableMenuOptions {
  view: () => EditorView | null;
  apply: (tr: Transaction) => void;
}

/** The context menu of table cells: where it was opened, on which cell, and its entries' effects. */
export function useTableMenu(options: TableMenuOptions) {
  const menu = reactive({ visible: false, x: 0, y: 0, cell: null as TableCellRef | null });
  let listening = false;

  function hide(): void {
    menu.visible = false;
    stopListening();
  }

  function stopListening(): void {
    if (listening) document.removeEventListener('click', hide);
    listening = false;
  }

  /** A context-menu event in the editing area: the menu for a table cell, else the browser's own. */
  function open(view: EditorView, event: MouseEvent): boolean {
    const pos = eventPosition(view, event);
    const cell = pos === null ? null : cellAt(view.state.doc, pos);
    if (!cell) return false;
    event.preventDefault();
    Object.assign(menu, { visible: true, x: event.clientX, y: event.clientY, cell });
    // The next click anywhere in the page, after this event, hides the menu.
    setTimeout(() => {
      if (!menu.visible || listening) return;
      listening = true;
      document.addEventListener('click', hide, { once: true });
    });
    return true;
  }

  function run(operation: TableOperation): void {
    hide();
    const view = options.view();
    if (!view || !menu.cell) return;
    const tr = tableTransaction(view.state, menu.cell, operation);
    if (tr) options.apply(tr);
    view.focus();
  }

  onBeforeUnmount(stopListening);

  return { menu, open, run };
}
