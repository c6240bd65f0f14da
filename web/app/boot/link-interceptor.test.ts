import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { freshHost } from '../../modules/host/testing/freshHost';

let host: Awaited<ReturnType<typeof freshHost>>;
let interceptor: typeof import('./link-interceptor');
let browser: ReturnType<typeof import('../../modules/browser/browserStore').useBrowserStore>;

beforeEach(async () => {
  host = await freshHost();
  setActivePinia(createPinia());
  await host.registerModule({ id: 'code', name: 'Code' });
  await host.registerModule({ id: 'browser', name: 'Browser' });
  interceptor = await import('./link-interceptor');
  browser = (await import('../../modules/browser/browserStore')).useBrowserStore();
  interceptor.default();
});

afterEach(() => {
  document.removeEventListener('click', interceptor.interceptLinkClick, true);
  document.body.innerHTML = '';
  vi.restoreAllMocks();
});

/** Puts the markup into the page, clicks the element matching `selector`, and tells what happened. */
async function click(markup: string, selector: string) {
  document.body.innerHTML = markup;
  const ownHandler = vi.fn();
  const bubbling = vi.fn();
  document.querySelector('a')?.addEventListener('click', ownHandler);
  document.body.addEventListener('click', bubbling);
  const event = new MouseEvent('click', { bubbles: true, cancelable: true });
  document.querySelector(selector)!.dispatchEvent(event);
  await host.waitForLifecycle();
  return {
    prevented: event.defaultPrevented,
    // The handlers of the link and of the page around it.
    handlersRan: [ownHandler.mock.calls.length > 0, bubbling.mock.calls.length > 0],
    tabs: browser.tabs.map(({ url, title }) => [url, title]),
    active: host.activeModuleId.value,
  };
}

describe('link interceptor', () => {
  it('logs once that it is installed', () => {
    expect(console.log).toHaveBeenCalledWith('[LinkInterceptor] External links will open in embedded browser');
  });

  it.each([
    ['a relative address', '<a href="/docs">Docs</a>'],
    ['a fragment', '<a href="#top">Top</a>'],
    ['a mail address', '<a href="mailto:someone">Mail</a>'],
    ['an upper-case scheme', '<a href="HTTPS://example">Shout</a>'],
    ['a scheme-relative address', '<a href="//example.com/">Somewhere</a>'],
    ['an empty href', '<a href="">Nothing</a>'],
    ['no href', '<a>Nothing</a>'],
  ])('leaves %s to the page', async (_name, markup) => {
    const result = await click(markup, 'a');
    expect(result).toEqual({ prevented: false, handlersRan: [true, true], tabs: [], active: 'code' });
  });

  it.each([
    [
      'an image inside a link: the text of the link',
      '<a href="https://example.com/a"><img alt="x"> Example </a>',
      'img',
      'Example',
    ],
    ['an image alone: the address', '<a href="https://example.com/a"><img alt="x"></a>', 'img', 'https://example.com/a'],
    ['a plain http link', '<a href="http://example.com/b">Plain</a>', 'a', 'Plain'],
    ['a deeply nested target', '<a href="https://example.com/c"><span><b>Deep</b></span></a>', 'b', 'Deep'],
  ])(
    "opens %s as a tab and switches to the browser; the link's own handlers do not run",
    async (_name, markup, selector, title) => {
      const href = /href="([^"]+)"/.exec(markup)![1];
      const result = await click(markup, selector);
      expect(result).toEqual({ prevented: true, handlersRan: [false, false], tabs: [[href, title]], active: 'browser' });
      expect(console.log).toHaveBeenCalledWith('[LinkInterceptor] Intercepted link click:', href);
    },
  );

  it('lets a click outside any link go on', async () => {
    const result = await click('<a href="https://example.com/">Elsewhere</a><span>text</span>', 'span');
    expect(result).toEqual({ prevented: false, handlersRan: [false, true], tabs: [], active: 'code' });
  });

  it("runs ahead of a handler that the link's container registered for the capture phase", async () => {
    document.body.innerHTML = '<div class="editor"><a href="https://example.com/">Link</a></div>';
    const editorHandler = vi.fn((event: Event) => event.preventDefault());
    document.querySelector('.editor')!.addEventListener('click', editorHandler, true);
    document.querySelector('a')!.click();
    await host.waitForLifecycle();
    expect(editorHandler).not.toHaveBeenCalled();
    expect(browser.tabs).toHaveLength(1);
  });
});

describe('link interceptor over the Markdown editor', () => {
  it('opens a web link of a document in a browser tab; the editor still handles its other links', async () => {
    const { mountEditor, mouse } = await import('../../editors/markdown-editor/testing/mountEditor');
    const { wrapper, editable, events } = await mountEditor('[site](https://example.org/docs) and [[Notes]]');
    try {
      const [web, wiki] = [...editable.querySelectorAll('a')];
      expect(mouse(web, 'click').defaultPrevented).toBe(true);
      await host.waitForLifecycle();
      expect(browser.tabs.map(({ url, title }) => [url, title])).toEqual([['https://example.org/docs', 'site']]);
      expect(host.activeModuleId.value).toBe('browser');
      mouse(wiki, 'click');
      expect(events.links).toEqual([['Notes.md', 'file']]);
      expect(browser.tabs).toHaveLength(1);
    } finally {
      wrapper.unmount();
    }
  }, 60_000);
});
