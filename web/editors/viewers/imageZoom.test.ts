// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { MAX_ZOOM, MIN_ZOOM, fitZoom, zoomIn, zoomLabel, zoomOut } from './imageZoom';

function steps(step: (z: number) => number, until: (z: number) => boolean): { count: number; zoom: number } {
  let zoom = 1;
  let count = 0;
  while (!until(zoom)) {
    zoom = step(zoom);
    count++;
  }
  return { count, zoom };
}

describe('image zoom', () => {
  it('reaches 10% after eleven steps out and 500% after eight steps in', () => {
    expect(steps(zoomOut, (z) => z <= MIN_ZOOM)).toEqual({ count: 11, zoom: 0.1 });
    expect(steps(zoomIn, (z) => z >= MAX_ZOOM)).toEqual({ count: 8, zoom: 5 });
    expect(zoomLabel(zoomOut(0.1))).toBe('10%');
    expect(zoomLabel(zoomIn(5))).toBe('500%');
  });

  it.each([
    ['a 4000×3000 image in 840×640', [4000, 3000], [840, 640], 0.2, '20%'],
    ['a 100×50 image is not enlarged', [100, 50], [840, 640], 1, '100%'],
    ['the narrower side decides', [1600, 300], [840, 640], 0.5, '50%'],
    ['an area without room', [100, 100], [0, 0], 0.1, '10%'],
  ] as const)('%s', (_name, [width, height], [aw, ah], zoom, label) => {
    const fit = fitZoom({ width, height }, { width: aw, height: ah });
    expect(fit).toBeCloseTo(zoom, 10);
    expect(zoomLabel(fit)).toBe(label);
  });

  it.each([
    [1, '100%'],
    [1.25, '125%'],
    [1 / 1.25, '80%'],
    [0.512, '51%'],
    [0.1073741824, '11%'],
  ])('shows %d as %s', (zoom, label) => {
    expect(zoomLabel(zoom)).toBe(label);
  });
});
