// Zoom steps of the image viewer.

export const MIN_ZOOM = 0.1;
export const MAX_ZOOM = 5;
const STEP = 1.25;
// Room left around a fitted image, in pixels, on each axis.
const FIT_MARGIN = 40;

export function zoomIn(zoom: number): number {
  return Math.min(MAX_ZOOM, zoom * STEP);
}

export function zoomOut(zoom: number): number {
  return Math.max(MIN_ZOOM, zoom / STEP);
}

// The zoom that shows the whole image in the area, never above 1 (fitting never enlarges)
// and never below the smallest zoom (an area too small to show anything fits nothing).
export function fitZoom(natural: { width: number; height: number }, area: { width: number; height: number }): number {
  const fit = Math.min((area.width - FIT_MARGIN) / natural.width, (area.height - FIT_MARGIN) / natural.height, 1);
  return Math.max(MIN_ZOOM, fit);
}

export function zoomLabel(zoom: number): string {
  return `${Math.round(zoom * 100)}%`;
}
