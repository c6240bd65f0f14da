import type { EditorView } from 'prosemirror-view';

/**
 * The document position under a pointer event: from its coordinates, else from the element it
 * happened on (where the view finds no position at the coordinates). Null outside the document.
 */
export function eventPosition(view: EditorView, event: MouseEvent): number | null {
  const found = view.posAtCoords({ left: event.clientX, top: event.clientY });
  if (found) return found.pos;
  const target = event.target;
  if (!(target instanceof Node) || !view.dom.contains(target) || target === view.dom) return null;
  try {
    return view.posAtDOM(target, 0);
  } catch {
    return null;
  }
}

/** The anchor at or above an event's target inside the view, if any. */
export function anchorOf(view: EditorView, event: Event): HTMLAnchorElement | null {
  const target = event.target;
  if (!(target instanceof Element)) return null;
  const anchor = target.closest('a');
  return anchor && view.dom.contains(anchor) ? anchor : null;
}
