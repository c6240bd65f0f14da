// The divider between the editor and the split terminal: dragging it sets the editor's share of the
// width, kept between 20 and 80 percent.
import { onBeforeUnmount, ref, type Ref } from 'vue';

export const SPLIT_MIN = 20;
export const SPLIT_MAX = 80;
export const SPLIT_DEFAULT = 50;

export function clampSplit(percent: number): number {
  return Math.min(SPLIT_MAX, Math.max(SPLIT_MIN, percent));
}

/** The pointer's distance from the container's left edge, in percent of its width, clamped. */
export function splitAt(clientX: number, container: { left: number; width: number }): number {
  if (container.width <= 0) return SPLIT_DEFAULT;
  return clampSplit(((clientX - container.left) / container.width) * 100);
}

export function useSplitResize(container: Ref<HTMLElement | null>) {
  const splitWidth = ref(SPLIT_DEFAULT);
  const resizing = ref(false);
  // The page's cursor and text selection as they were before the drag.
  let saved = { cursor: '', userSelect: '' };

  function onMove(event: MouseEvent): void {
    if (container.value) splitWidth.value = splitAt(event.clientX, container.value.getBoundingClientRect());
  }

  function stop(): void {
    if (!resizing.value) return;
    resizing.value = false;
    document.removeEventListener('mousemove', onMove);
    document.removeEventListener('mouseup', stop);
    Object.assign(document.body.style, saved);
  }

  function start(event: MouseEvent): void {
    event.preventDefault();
    if (resizing.value) return;
    resizing.value = true;
    saved = { cursor: document.body.style.cursor, userSelect: document.body.style.userSelect };
    document.body.style.cursor = 'col-resize';
    document.body.style.userSelect = 'none';
    document.addEventListener('mousemove', onMove);
    document.addEventListener('mouseup', stop);
  }

  onBeforeUnmount(stop);
  return { splitWidth, resizing, start };
}
