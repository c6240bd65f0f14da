// The image viewer's wiring: source, fit on load, sizing, toolbar limits, the wheel and failure.
// Real layout (fitting in a real area) is a browser matter; here the sizes are given.
import { afterEach, describe, expect, it } from 'vitest';
import type { VueWrapper } from '@vue/test-utils';
import ImageViewer from './ImageViewer.vue';
import { mountViewer } from './testing/viewerService';

let wrapper: VueWrapper | undefined;

afterEach(() => {
  wrapper?.unmount();
  wrapper = undefined;
});

function define(element: Element, values: Record<string, number>): void {
  for (const [key, value] of Object.entries(values)) Object.defineProperty(element, key, { value, configurable: true });
}

async function loaded(natural: [number, number], area: [number, number]) {
  const w = mountViewer(ImageViewer, { projectId: 'p1', filePath: 'img/a b.png' });
  wrapper = w;
  define(w.get('.image-viewer__area').element, { clientWidth: area[0], clientHeight: area[1] });
  const img = w.get('img');
  define(img.element, { naturalWidth: natural[0], naturalHeight: natural[1] });
  await img.trigger('load');
  return w;
}

const zoomText = (w: VueWrapper) => w.get('[data-test="zoom"]').text();
const button = (w: VueWrapper, label: string) => w.get(`button[aria-label="${label}"]`);

describe('ImageViewer', () => {
  it('takes the file from the service, fits it on load and sizes it at natural size × zoom', async () => {
    const w = await loaded([4000, 3000], [840, 640]);
    expect(w.get('img').attributes('src')).toBe('http://localhost:4446/files/p1/raw?path=img%2Fa%20b.png');
    expect(w.get('img').attributes('draggable')).toBe('false');
    expect(zoomText(w)).toBe('20%');
    expect(w.get('[data-test="natural-size"]').text()).toBe('4000 x 3000');
    expect(w.get('img').attributes('style')).toContain('width: 800px; height: 600px');
    expect(w.find('.q-spinner').exists()).toBe(false);

    await button(w, 'Actual Size (100%)').trigger('click');
    expect(zoomText(w)).toBe('100%');
    expect(w.get('img').attributes('style')).toContain('width: 4000px; height: 3000px');
    await button(w, 'Fit to Screen').trigger('click');
    expect(zoomText(w)).toBe('20%');
  });

  it('does not enlarge a small image, and stops at 10% and 500%', async () => {
    const w = await loaded([100, 50], [840, 640]);
    expect(zoomText(w)).toBe('100%');
    for (let i = 0; i < 11; i++) await button(w, 'Zoom Out').trigger('click');
    expect(zoomText(w)).toBe('10%');
    expect(button(w, 'Zoom Out').attributes('disabled')).toBeDefined();
    await button(w, 'Actual Size (100%)').trigger('click');
    for (let i = 0; i < 8; i++) await button(w, 'Zoom In').trigger('click');
    expect(zoomText(w)).toBe('500%');
    expect(button(w, 'Zoom In').attributes('disabled')).toBeDefined();
  });

  it('zooms with Ctrl or Cmd and the wheel, and lets the wheel alone scroll', async () => {
    const w = await loaded([100, 50], [840, 640]);
    const area = w.get('.image-viewer__area').element;
    const wheel = ({ ctrlKey = false, metaKey = false, deltaY }: { ctrlKey?: boolean; metaKey?: boolean; deltaY: number }) => {
      const event = new WheelEvent('wheel', { bubbles: true, cancelable: true, deltaY });
      // happy-dom's wheel events take no modifier keys of their own
      Object.defineProperties(event, { ctrlKey: { value: ctrlKey }, metaKey: { value: metaKey } });
      area.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(wheel({ deltaY: -100, ctrlKey: true })).toBe(true);
    await w.vm.$nextTick();
    expect(zoomText(w)).toBe('125%');
    expect(wheel({ deltaY: 100, metaKey: true })).toBe(true);
    expect(wheel({ deltaY: 100, metaKey: true })).toBe(true);
    await w.vm.$nextTick();
    expect(zoomText(w)).toBe('80%');
    expect(wheel({ deltaY: 100 })).toBe(false);
    await w.vm.$nextTick();
    expect(zoomText(w)).toBe('80%');
  });

  it('shows "Failed to load image" for a broken image, and starts again with another file', async () => {
    const w = mountViewer(ImageViewer, { projectId: 'p1', filePath: 'broken.png' });
    wrapper = w;
    expect(w.find('.q-spinner').exists()).toBe(true);
    await w.get('img').trigger('error');
    expect(w.text()).toContain('Failed to load image');
    expect(w.text()).toContain('broken_image');
    expect(w.find('.q-spinner').exists()).toBe(false);

    await w.setProps({ filePath: 'other.png' });
    expect(w.text()).not.toContain('Failed to load image');
    expect(w.find('.q-spinner').exists()).toBe(true);
    expect(w.get('img').attributes('src')).toBe('http://localhost:4446/files/p1/raw?path=other.png');
  });
});
