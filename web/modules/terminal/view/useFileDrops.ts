// Files dropped on a terminal view: entries dragged from the code module's tree, and, inside the
// desktop shell, files from the desktop.
import { onBeforeUnmount, onMounted, ref, watch, type Ref } from 'vue';
import { getCurrentWebview, type DragDropEvent } from '@zelvo/api/webview';
import { useCodeSessions } from '../../sharedSessions';
import { isNativeMode } from '../terminalMode';

export interface FileDropOptions {
  element: Ref<HTMLElement | null>;
  /** Takes the dropped paths (at least one). */
  onDrop: (paths: string[]) => void;
}

const TREE_LISTENERS = ['pointerenter', 'pointermove', 'pointerleave', 'pointerup'] as const;

export function useFileDrops(options: FileDropOptions) {
  const dropTarget = ref(false);
  const code = useCodeSessions();

  // The tree drags with pointer events and ends the drag on the document's release, so the
  // release is read here, on the view, before the document sees it.
  function onTreePointer(event: Event): void {
    const item = code.draggingItem;
    if (!item) return;
    if (event.type === 'pointerleave') {
      dropTarget.value = false;
    } else if (event.type === 'pointerup') {
      if (!dropTarget.value) return;
      dropTarget.value = false;
      options.onDrop([item.path]);
      code.endDrag();
    } else {
      dropTarget.value = true;
    }
  }

  function listenToTree(on: boolean): void {
    const element = options.element.value;
    for (const type of TREE_LISTENERS) {
      if (on) element?.addEventListener(type, onTreePointer);
      else element?.removeEventListener(type, onTreePointer);
    }
    if (!on) dropTarget.value = false;
  }

  const stopWatchingDrag = watch(
    () => code.draggingItem !== null,
    (dragging) => listenToTree(dragging),
  );

  // Positions of the shell's drag events are device pixels of the web view.
  function inside(position: DragDropEvent['position']): boolean {
    const element = options.element.value;
    if (!element) return false;
    const ratio = window.devicePixelRatio || 1;
    const x = position.x / ratio;
    const y = position.y / ratio;
    const rect = element.getBoundingClientRect();
    return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
  }

  function onDesktopDrag(event: DragDropEvent): void {
    if (event.type === 'enter' || event.type === 'over') {
      dropTarget.value = inside(event.position);
      return;
    }
    dropTarget.value = false;
    if (event.type === 'drop' && event.paths.length > 0 && inside(event.position)) options.onDrop(event.paths);
  }

  let stopDesktop: (() => void) | null = null;
  let unmounted = false;

  async function listenToDesktop(): Promise<void> {
    try {
      const stop = await getCurrentWebview().onDragDropEvent(({ payload }) => onDesktopDrag(payload));
      if (unmounted) stop();
      else stopDesktop = stop;
    } catch (error) {
      console.error('[TerminalInstance] Failed to setup file drop listener:', error);
    }
  }

  onMounted(() => {
    if (code.draggingItem) listenToTree(true);
    if (isNativeMode()) void listenToDesktop();
  });

  onBeforeUnmount(() => {
    unmounted = true;
    stopWatchingDrag();
    listenToTree(false);
    stopDesktop?.();
    stopDesktop = null;
  });

  return { dropTarget };
}
