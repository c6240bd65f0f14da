import { onBeforeUnmount, onMounted, ref, watch, type Ref } from 'vue';
import type { Transaction } from 'prosemirror-state';
import type { EditorView } from 'prosemirror-view';
import type { MarkdownDragSource } from './dragSource';
import { eventPosition } from './logic/eventPosition';
import { dropTransaction } from './logic/fileDrop';

export interface FileDropOptions {
  container: Ref<HTMLElement | null>;
  view: () => EditorView | null;
  source: MarkdownDragSource | null;
  filePath: () => string;
  projectId: () => string;
  /** Applies the insertion of a dropped entry. */
  insert: (tr: Transaction) => void;
}

function clearPageSelection(): void {
  window.getSelection()?.removeAllRanges();
}

const cancel = (event: Event) => event.preventDefault();

/**
 * Drops of file-tree entries into the editing area. The tree drags with pointer events and ends
 * the drag on the document's pointer release, so the release is read here, on the editing
 * container, before the document sees it.
 */
export function useFileDrop(options: FileDropOptions) {
  const dropTarget = ref(false);
  let dropPos: number | null = null;
  let indicator: HTMLElement | null = null;
  let bodyUserSelect: string | null = null;

  const dragged = () => options.source?.draggingItem() ?? null;

  function hideIndicator(): void {
    if (indicator) indicator.style.display = 'none';
  }

  function placeIndicator(view: EditorView, pos: number): void {
    if (!indicator) {
      indicator = document.createElement('div');
      indicator.className = 'markdown-drop-indicator';
      document.body.appendChild(indicator);
    }
    let coords: { left: number; top: number; bottom: number };
    try {
      coords = view.coordsAtPos(pos);
    } catch {
      return;
    }
    Object.assign(indicator.style, {
      display: 'block',
      left: `${coords.left}px`,
      top: `${coords.top}px`,
      height: `${Math.max(coords.bottom - coords.top, 0)}px`,
    });
  }

  function becomeTarget(): void {
    if (dropTarget.value) return;
    dropTarget.value = true;
    clearPageSelection();
  }

  function reset(): void {
    dropTarget.value = false;
    dropPos = null;
    hideIndicator();
  }

  function onEnter(): void {
    if (dragged()) becomeTarget();
  }

  function onMove(event: PointerEvent): void {
    const view = options.view();
    if (!dragged() || !view) return;
    becomeTarget();
    const pos = eventPosition(view, event);
    if (pos === null) return;
    dropPos = pos;
    placeIndicator(view, pos);
  }

  function onUp(): void {
    const entry = dragged();
    const view = options.view();
    if (entry && view && dropTarget.value && dropPos !== null && options.filePath()) {
      const tr = dropTransaction(view.state, dropPos, entry, { filePath: options.filePath(), projectId: options.projectId() });
      if (tr) options.insert(tr);
      options.source?.endDrag();
    }
    reset();
  }

  function onSelectStart(event: Event): void {
    if (dragged()) event.preventDefault();
  }

  // While an entry is dragged the page selects no text.
  watch(dragged, (entry, before) => {
    if (entry && !before) {
      document.addEventListener('selectstart', cancel);
      bodyUserSelect = document.body.style.userSelect;
      document.body.style.userSelect = 'none';
      clearPageSelection();
    } else if (!entry && before) {
      stopWatchingSelection();
    }
  });

  function stopWatchingSelection(): void {
    document.removeEventListener('selectstart', cancel);
    if (bodyUserSelect !== null) document.body.style.userSelect = bodyUserSelect;
    bodyUserSelect = null;
  }

  const listeners: [string, (event: never) => void][] = [
    ['pointerenter', onEnter],
    ['pointermove', onMove],
    ['pointerleave', reset],
    ['pointerup', onUp],
    ['selectstart', onSelectStart],
  ];

  onMounted(() => {
    for (const [type, listener] of listeners) options.container.value?.addEventListener(type, listener as EventListener);
  });

  onBeforeUnmount(() => {
    for (const [type, listener] of listeners) options.container.value?.removeEventListener(type, listener as EventListener);
    stopWatchingSelection();
    indicator?.remove();
    indicator = null;
  });

  return { dropTarget };
}
