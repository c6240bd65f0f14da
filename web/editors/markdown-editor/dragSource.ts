import type { InjectionKey } from 'vue';
import type { DraggedEntry } from './logic/fileDrop';

export type { DraggedEntry };

/**
 * Where the editor learns of an entry dragged from the file tree. The host provides it under
 * `markdownDragSourceKey`: `draggingItem` reads the code store's dragged entry (reactively, so
 * the editor can watch it) and `endDrag` ends the drag once the editor has taken the entry.
 */
export interface MarkdownDragSource {
  draggingItem: () => DraggedEntry | null;
  endDrag: () => void;
}

export const markdownDragSourceKey: InjectionKey<MarkdownDragSource> = Symbol('markdownDragSource');
