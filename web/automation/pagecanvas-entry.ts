// Entry of the page-capture renderer's own script asset.
import html2canvas from 'html2canvas';
import { normaliseColours } from './captureColours';

type Renderer = typeof html2canvas;

const pagecanvas: Renderer = (element, options = {}) =>
  html2canvas(element, {
    ...options,
    onclone: async (doc, clone) => {
      normaliseColours(doc);
      await options.onclone?.(doc, clone);
    },
  });

(window as unknown as { pagecanvas: Renderer }).pagecanvas = pagecanvas;
