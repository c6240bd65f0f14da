// Web links clicked anywhere in the page open in a tab of the browser module. The listener runs in
// the capture phase, ahead of every handler of the link and its ancestors (the Markdown editor's
// included), and reads the link as written: relative links, fragments and other schemes stay the
// page's. The link is looked for along the event's composed path, so links inside the shadow trees of
// components are found too. Links inside a page shown in a browser tab belong to the frame's document
// and are not seen.
import { isWebAddress } from '../../modules/browser/addresses';
import { openInBrowser } from '../../modules/browser/openInBrowser';

const TAG = '[LinkInterceptor]';

function linkOf(event: Event): Element | null {
  for (const node of event.composedPath()) {
    if (node instanceof Element && node.localName === 'a') return node;
  }
  return null;
}

export function interceptLinkClick(event: MouseEvent): void {
  const anchor = linkOf(event);
  const href = anchor?.getAttribute('href');
  if (!anchor || !href || !isWebAddress(href)) return;
  console.log(`${TAG} Intercepted link click:`, href);
  event.preventDefault();
  event.stopPropagation();
  const text = anchor.textContent?.trim() ?? '';
  void openInBrowser(href, text || undefined).catch((error) => console.error(`${TAG} Failed to open link:`, error));
}

export default function linkInterceptor(): void {
  document.addEventListener('click', interceptLinkClick, true);
  console.log(`${TAG} External links will open in embedded browser`);
}
