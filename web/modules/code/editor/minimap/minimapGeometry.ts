// Where the minimap's canvas and overlay stand for a scroll position. The canvas has two pixels for
// each CSS pixel and draws the text at a quarter of its size, so the minimap shows the document at an
// eighth of the editor's scale.
export const PIXELS_PER_CSS = 2;
export const SIZE_RATIO = 4;
export const SCALE = PIXELS_PER_CSS * SIZE_RATIO;
export const MAX_WIDTH = 120;
const WIDTH_RATIO = 6;

export interface Scroll {
  clientHeight: number;
  scrollHeight: number;
  scrollTop: number;
}

/** The minimap's width in CSS px for an editor this wide: a sixth of it, at most 120. */
export function minimapWidth(editorWidth: number): number {
  return Math.min(MAX_WIDTH, editorWidth / WIDTH_RATIO);
}

// How far down the document the view is, from 0 to 1; 0 when it does not scroll.
function scrolled({ clientHeight, scrollHeight, scrollTop }: Scroll): number {
  const ratio = scrollTop / (scrollHeight - clientHeight);
  return Number.isFinite(ratio) ? Math.max(0, Math.min(1, ratio)) : 0;
}

export interface RowWindow {
  /** The first row drawn. */
  first: number;
  /** How many rows fit. */
  count: number;
  /** Where the first row is drawn, in canvas pixels. */
  offsetY: number;
}

/**
 * The rows on a canvas `canvasHeight` pixels high: the canvas slides over the document as the view
 * scrolls, so that the top of the document is shown at the top and its end at the end.
 */
export function rowWindow(
  scroll: Scroll,
  canvasHeight: number,
  rowHeight: number,
  rows: number,
  padding: { top: number; bottom: number },
): RowWindow {
  const top = padding.top / SIZE_RATIO;
  const total = top + padding.bottom / SIZE_RATIO + rows * rowHeight;
  const canvasTop = Math.max(0, scrolled(scroll) * (total - canvasHeight));
  const offsetY = Math.max(0, top - canvasTop);
  return {
    first: Math.round(Math.max(0, canvasTop - top) / rowHeight),
    count: Math.round((canvasHeight - offsetY) / rowHeight) + 1,
    offsetY,
  };
}

/** The overlay of the visible part: its height and top in CSS px. */
export function overlayBox(scroll: Scroll, editorHeight: number): { top: number; height: number } {
  const height = editorHeight / SCALE;
  const followsScroll = scroll.scrollTop / SCALE;
  const atRatio = (scroll.clientHeight - scroll.clientHeight / SCALE) * scrolled(scroll);
  return { top: Math.min(atRatio, followsScroll), height };
}

/** The scroll position that centres the view on a point `y` CSS px below the minimap's top. */
export function scrollTopFor(scroll: Scroll, y: number): number {
  const { clientHeight, scrollTop } = scroll;
  const shownFrom = Math.max(0, scrollTop - (clientHeight * SCALE - clientHeight) * scrolled(scroll));
  return shownFrom + y * SCALE - clientHeight / 2;
}

/** The scroll position for the overlay dragged to `top` CSS px. */
export function scrollTopForOverlay(scroll: Scroll, top: number): number {
  const { clientHeight, scrollHeight } = scroll;
  const maxTop = clientHeight - clientHeight / SCALE;
  return Math.max(((scrollHeight - clientHeight) * top) / maxTop, top * SCALE);
}
