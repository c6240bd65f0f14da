// Moving explorer items by dragging them onto a folder or onto the tree's empty area.
//
// The release is heard on the document in the bubbling phase and the pointer is never captured, so a
// view that takes tree items (the Markdown editor, the terminal) hears the release on its own element
// first, while the store's `draggingItem` is still set; only this release listener ends the drag.
import { onBeforeUnmount, type InjectionKey } from 'vue';
import { isBelow, samePath } from '../paths';
import type { DragItem } from '../types';
import { createDragGhost, type DragGhost } from './dragGhost';
import { parentPath, pathInFolder } from './treePaths';

/** A press becomes a drag once the pointer is further than this from where it went down. */
export const DRAG_THRESHOLD_PX = 5;
const GHOST_OFFSET_PX = 12;

/** The node element whose own row is the first child: the row tells its kind. */
function ownRowKind(node: Element): 'directory' | 'file' | null {
  const row = node.firstElementChild;
  if (!row?.classList.contains('tree-item')) return null;
  return row.classList.contains('directory') ? 'directory' : 'file';
}

/** The drop target once the pointer is over `element`, given the one set before. */
export function nextDropTarget(element: Element | null, draggedPath: string, current: string | null): string | null {
  const node = element?.closest('.file-tree-node');
  const kind = node ? ownRowKind(node) : null;
  if (node && kind === 'directory') {
    const path = node.getAttribute('data-path') ?? '';
    const ownOrInside = samePath(path, draggedPath) || isBelow(path, draggedPath);
    return ownOrInside || (current !== null && samePath(current, path)) ? current : path;
  }
  if (node && kind === 'file') return current === '.' ? current : null;
  if (element?.closest('.file-tree')) return '.';
  return null;
}

/** The move a release over `target` makes, or null: never into the item itself or where it already is. */
export function dropMove(item: DragItem, target: string | null): { from: string; to: string } | null {
  if (target === null) return null;
  if (samePath(target, item.path) || isBelow(target, item.path) || samePath(target, parentPath(item.path))) return null;
  const to = pathInFolder(target, item.name);
  return samePath(to, item.path) ? null : { from: item.path, to };
}

export interface TreeDragStore {
  readonly dropTargetPath: string | null;
  startDrag(item: DragItem): void;
  setDropTarget(path: string | null): void;
  endDrag(): void;
}

export interface TreeDrag {
  /** A press on the row of `item`; a drag starts once the pointer has moved far enough. */
  onPointerDown(event: PointerEvent, item: DragItem): void;
  /** False once, for the click that ends a drag; true for every other click. */
  acceptClick(): boolean;
}

/** Where the tree hands its drag to its rows. */
export const treeDragKey: InjectionKey<TreeDrag> = Symbol('treeDrag');

/**
 * The tree's one drag: it belongs to the tree, not to a row, so a drag goes on when the row it
 * started from is scrolled out of view and no longer drawn.
 */
export function useTreeDrag(store: TreeDragStore, move: (from: string, to: string) => void): TreeDrag {
  let press: { x: number; y: number; item: DragItem } | null = null;
  let dragged: DragItem | null = null;
  let ghost: DragGhost | null = null;
  // A drag ends with a release that the browser may also report as a click on a row.
  let swallowClick = false;

  function listen(on: boolean): void {
    if (on) {
      document.addEventListener('pointermove', onPointerMove);
      document.addEventListener('pointerup', onPointerUp);
    } else {
      document.removeEventListener('pointermove', onPointerMove);
      document.removeEventListener('pointerup', onPointerUp);
    }
  }

  function onPointerDown(event: PointerEvent, item: DragItem): void {
    if (event.button !== 0 || press) return;
    if (event.target instanceof Element && event.target.closest('.tree-arrow')) return;
    press = { x: event.clientX, y: event.clientY, item: { ...item } };
    swallowClick = false;
    listen(true);
  }

  function begin(event: PointerEvent, item: DragItem): void {
    dragged = item;
    store.startDrag(dragged);
    document.body.classList.add('file-dragging');
    ghost = createDragGhost('tree-drag-ghost', dragged.type === 'directory' ? 'folder' : 'description', dragged.name);
    ghost.moveTo(event.clientX + GHOST_OFFSET_PX, event.clientY + GHOST_OFFSET_PX);
  }

  function onPointerMove(event: PointerEvent): void {
    if (!press) return;
    event.preventDefault();
    if (!dragged) {
      if (Math.hypot(event.clientX - press.x, event.clientY - press.y) <= DRAG_THRESHOLD_PX) return;
      begin(event, press.item);
    }
    ghost?.moveTo(event.clientX + GHOST_OFFSET_PX, event.clientY + GHOST_OFFSET_PX);
    const target = nextDropTarget(document.elementFromPoint(event.clientX, event.clientY), dragged!.path, store.dropTargetPath);
    if (target !== store.dropTargetPath) store.setDropTarget(target);
  }

  function finish(): void {
    listen(false);
    // The click that a release reports comes in the same turn as the release: only that one is swallowed.
    swallowClick = dragged !== null;
    if (swallowClick) setTimeout(() => (swallowClick = false));
    press = null;
    dragged = null;
    document.body.classList.remove('file-dragging');
    ghost?.remove();
    ghost = null;
    store.endDrag();
  }

  function onPointerUp(): void {
    const planned = dragged ? dropMove(dragged, store.dropTargetPath) : null;
    try {
      if (planned) move(planned.from, planned.to);
    } finally {
      finish();
    }
  }

  function acceptClick(): boolean {
    const accept = !swallowClick;
    swallowClick = false;
    return accept;
  }

  // A press that never became a drag stops listening with the tree; a running drag ends on its release.
  onBeforeUnmount(() => {
    if (press && !dragged) {
      listen(false);
      press = null;
    }
  });

  return { onPointerDown, acceptClick };
}
