import pagecanvasUrl from 'virtual:pagecanvas-url';

export interface CaptureOptions {
  backgroundColor: string;
  scale: number;
  logging: boolean;
  useCORS: boolean;
}
export type PageCapture = (element: HTMLElement, options: CaptureOptions) => Promise<HTMLCanvasElement>;

declare global {
  interface Window {
    pagecanvas?: PageCapture;
  }
}

let pending: Promise<PageCapture> | null = null;

// The renderer ships as a script asset of the page's own build and defines window.pagecanvas.
export function loadPageCaptureLibrary(scriptUrl: string = pagecanvasUrl): Promise<PageCapture> {
  if (typeof window.pagecanvas === 'function') return Promise.resolve(window.pagecanvas);
  pending ??= new Promise<PageCapture>((resolve, reject) => {
    const script = document.createElement('script');
    script.src = scriptUrl;
    // A failed attempt takes its script element away again, so that the next screenshot retries cleanly.
    const fail = (message: string) => {
      script.remove();
      reject(new Error(message));
    };
    script.onload = () => {
      if (typeof window.pagecanvas === 'function') resolve(window.pagecanvas);
      else fail('pagecanvas failed to load');
    };
    script.onerror = () => fail('Failed to load pagecanvas');
    document.head.appendChild(script);
  }).finally(() => {
    pending = null;
  });
  return pending;
}

export async function capturePage(load: () => Promise<PageCapture> = loadPageCaptureLibrary): Promise<string> {
  const capture = await load();
  const canvas = await capture(document.body, { backgroundColor: '#121212', scale: 1, logging: false, useCORS: true });
  return canvas.toDataURL('image/png');
}
