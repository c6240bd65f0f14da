// The browser module in Chromium: the built page and the real service, which serves the product site.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page, Route } from 'playwright-core';
import { SERVICE_PORT, shotsDir, startPageHarness, type PageHarness } from './harness';

const SITE = `http://localhost:${SERVICE_PORT}/site/`;
const shot = (page: Page, name: string) => page.screenshot({ path: join(shotsDir, `browser-${name}.png`) });

// The tabs as the store holds them.
const tabs = (page: Page) =>
  page.evaluate(() => {
    const pinia = (
      document.querySelector('#q-app') as unknown as {
        __vue_app__: {
          config: {
            globalProperties: { $pinia: { _s: Map<string, { tabs: Array<{ url: string; title: string; loading: boolean }> }> } };
          };
        };
      }
    ).__vue_app__.config.globalProperties.$pinia;
    return pinia._s.get('browser')!.tabs.map(({ url, title, loading }) => ({ url, title, loading }));
  });

const inStore = (page: Page, script: string) =>
  page.evaluate((body) => {
    const pinia = (
      document.querySelector('#q-app') as unknown as { __vue_app__: { config: { globalProperties: { $pinia: unknown } } } }
    ).__vue_app__.config.globalProperties.$pinia;
    return new Function('pinia', body)(pinia);
  }, script);

const switchModule = (page: Page, id: string) => page.evaluate((moduleId) => window.__quorvel!.switchModule(moduleId), id);

const frame = (page: Page) => page.locator('[data-test="browser-frame"]');
const address = (page: Page) => page.locator('input[data-test="browser-address"]');

async function typeAddress(page: Page, text: string): Promise<void> {
  await address(page).fill(text);
  await address(page).press('Enter');
}

// Holds every request to an address until released, so that its frame stays loading.
async function holdRequests(page: Page, pattern: string) {
  const seen: string[] = [];
  const held: Route[] = [];
  await page.route(pattern, (route) => {
    // The view's question whether the host answers at all: it does.
    if (route.request().method() === 'HEAD') return route.fulfill({ status: 200 });
    seen.push(route.request().url());
    held.push(route);
  });
  return {
    seen,
    release: async () => {
      for (const route of held.splice(0)) {
        await route.fulfill({ contentType: 'text/html', body: '<title>Held</title>' }).catch(() => undefined);
      }
    },
  };
}

describe('browser module in a browser', () => {
  let h: PageHarness;

  beforeAll(async () => {
    h = await startPageHarness();
    writeFileSync(join(h.servedDir, 'hello.html'), '<!doctype html><title>Hello</title><p>Hello from this origin</p>');
    await h.open('/');
    await h.page.locator('[data-module="browser"]').waitFor();
  });
  afterAll(async () => {
    await h?.close();
  });

  it('opens the product site once on activation; its title is its host name, as another origin', async () => {
    await h.page.locator('[data-module="browser"]').click();
    await h.page.locator('[data-view="browser-panel"]').waitFor();
    expect(await frame(h.page).getAttribute('src')).toBe(SITE);
    expect(await frame(h.page).getAttribute('sandbox')).toBe(
      'allow-scripts allow-same-origin allow-forms allow-popups allow-modals',
    );
    await expect.poll(() => tabs(h.page)).toEqual([{ url: SITE, title: 'localhost', loading: false }]);
    await expect
      .poll(() =>
        h.page
          .frames()
          .find((f) => f.url() === SITE)
          ?.title(),
      )
      .toBe('Quorvel');
    await h.page.locator('[data-test="browser-reload"]').waitFor();
    await shot(h.page, 'site');

    await switchModule(h.page, 'code');
    await switchModule(h.page, 'browser');
    await h.page.locator('[data-view="browser-panel"]').waitFor();
    expect((await tabs(h.page)).length).toBe(1);
    expect(h.consoleLines.filter((l) => l === 'log: [Browser] Module activated')).toHaveLength(2);
  });

  it('names a tab after the title of a page of its own origin', async () => {
    await typeAddress(h.page, `${h.origin}/hello.html`);
    await expect
      .poll(async () => (await tabs(h.page))[0])
      .toEqual({ url: `${h.origin}/hello.html`, title: 'Hello', loading: false });
    expect(await h.page.locator('.browser-panel__tab-title').allInnerTexts()).toEqual(['Hello']);
    expect(await h.page.locator('.browser-navigation__title').allInnerTexts()).toEqual(['Hello']);
  });

  it('puts https:// in front of a typed address and does nothing for spaces', async () => {
    await typeAddress(h.page, '   ');
    expect((await tabs(h.page))[0].url).toBe(`${h.origin}/hello.html`);
    await typeAddress(h.page, 'docs/page');
    await expect.poll(async () => (await tabs(h.page))[0].url).toBe('https://docs/page');
    expect(await frame(h.page).getAttribute('src')).toBe('https://docs/page');
    expect(await address(h.page).inputValue()).toBe('https://docs/page');
    await expect.poll(() => h.blockedRequests.includes('https://docs/page')).toBe(true);
  });

  it('stops to a blank frame and reloads the effective address, which carries the token the field never shows', async () => {
    await inStore(h.page, "pinia._s.get('quorvelAuth').accessToken = 'tok-123'");
    const held = await holdRequests(h.page, 'http://app.quorvel.localhost/**');
    await typeAddress(h.page, 'http://app.quorvel.localhost/home');
    const effective = 'http://app.quorvel.localhost/home?_quorvel_token=tok-123';
    await expect.poll(() => held.seen.length).toBe(1);
    expect(held.seen).toEqual([effective]);
    expect(await frame(h.page).getAttribute('src')).toBe(effective);
    expect(await address(h.page).inputValue()).toBe('http://app.quorvel.localhost/home');
    expect(await h.page.locator('.browser-view .q-linear-progress').count()).toBe(1);
    await shot(h.page, 'loading');

    await h.page.locator('[data-test="browser-stop"]').click();
    await h.page.locator('[data-test="browser-reload"]').waitFor();
    expect(await frame(h.page).evaluate((el: HTMLIFrameElement) => el.src)).toBe('about:blank');
    expect(await h.page.locator('.browser-view .q-linear-progress').count()).toBe(0);
    await shot(h.page, 'stopped');

    await h.page.locator('[data-test="browser-reload"]').click();
    await h.page.locator('[data-test="browser-stop"]').waitFor();
    await expect.poll(() => held.seen.length).toBe(2);
    expect(held.seen[1]).toBe(effective);
    await held.release();
    await h.page.locator('[data-test="browser-reload"]').waitFor();
    expect(await h.page.locator('button[aria-label="Back"]').isDisabled()).toBe(true);
    expect(await h.page.locator('button[aria-label="Forward"]').isDisabled()).toBe(true);
    // The saved state holds the address as typed.
    expect(await inStore(h.page, "return pinia._s.get('browser').exportRepoState().tabs[0].url")).toBe(
      'http://app.quorvel.localhost/home',
    );
    await h.page.unroute('http://app.quorvel.localhost/**');
  });

  it('switches tabs in the one view, closes them from the strip and the list, and shows the empty state', async () => {
    await h.page.locator('[data-view="browser-navigation"]').getByText('New Tab').click();
    await expect.poll(() => tabs(h.page)).toHaveLength(2);
    await expect.poll(() => frame(h.page).getAttribute('src')).toBe(SITE);
    await h.page.locator('.browser-panel__tab').first().click();
    await expect.poll(() => address(h.page).inputValue()).toBe('http://app.quorvel.localhost/home');
    expect(await h.page.locator('[data-test="browser-frame"]').count()).toBe(1);
    await shot(h.page, 'two-tabs');

    await h.page.locator('.browser-panel__tab').first().hover();
    await h.page.locator('.browser-panel__tab').first().locator('button[aria-label="Close tab"]').click();
    await expect.poll(async () => (await tabs(h.page)).map((t) => t.url)).toEqual([SITE]);
    await expect.poll(() => frame(h.page).getAttribute('src')).toBe(SITE);
    await h.page.locator('.browser-navigation__row').hover();
    await h.page.locator('.browser-navigation__row button[aria-label="Close tab"]').click();
    await h.page.locator('[data-test="browser-empty"]').waitFor();
    expect(await h.page.locator('[data-test="browser-empty"]').innerText()).toContain('No browser tabs open');
    expect(await h.page.locator('[data-view="browser-navigation"]').innerText()).toContain('No tabs open');
    await shot(h.page, 'empty');
  });

  it('opens a loopback address typed without a scheme over http, and says so when a page cannot be loaded', async () => {
    await h.page.locator('[data-view="browser-navigation"]').getByText('New Tab').click();
    await h.page.locator('[data-view="browser-view"]').waitFor();
    const port = new URL(h.origin).port;
    await typeAddress(h.page, `127.0.0.1:${port}/hello.html`);
    await expect
      .poll(async () => (await tabs(h.page))[0])
      .toEqual({ url: `${h.origin}/hello.html`, title: 'Hello', loading: false });
    expect(await h.page.locator('[data-test="browser-failure"]').count()).toBe(0);

    // Nothing listens on port 1.
    await typeAddress(h.page, '127.0.0.1:1/');
    const failure = h.page.locator('[data-test="browser-failure"]');
    await failure.waitFor();
    expect(await failure.innerText()).toContain('This page could not be loaded');
    expect(await failure.innerText()).toContain('http://127.0.0.1:1/');
    await expect.poll(async () => (await tabs(h.page))[0].loading).toBe(false);
    await h.page.locator('[data-test="browser-reload"]').waitFor();
    await shot(h.page, 'failed');
    // Reloading asks again; a page that loads clears the failure.
    await h.page.locator('[data-test="browser-reload"]').click();
    await failure.waitFor();
    await typeAddress(h.page, `${h.origin}/hello.html`);
    await failure.waitFor({ state: 'detached' });
    await expect
      .poll(async () => (await tabs(h.page))[0])
      .toEqual({ url: `${h.origin}/hello.html`, title: 'Hello', loading: false });
  });

  it('never loads an address of another scheme in the frame, however it got into the tab', async () => {
    // Saved state is written by any local client or plugin.
    await inStore(
      h.page,
      `pinia._s.get('browser').importRepoState({ activeTabIndex: 0, tabs: [
      { url: 'javascript:parent.__ranInFrame = "imported"', title: 'evil' }, { url: '${h.origin}/hello.html', title: 'Hello' }] })`,
    );
    await expect.poll(() => tabs(h.page)).toEqual([{ url: `${h.origin}/hello.html`, title: 'Hello', loading: false }]);
    // A tab changed behind the store's back.
    await inStore(h.page, `pinia._s.get('browser').tabs[0].url = 'javascript:parent.__ranInFrame = "changed"'`);
    const failure = h.page.locator('[data-test="browser-failure"]');
    await failure.waitFor();
    expect(await failure.innerText()).toContain('Only http and https addresses open in a tab');
    expect(await frame(h.page).getAttribute('src')).toBe('about:blank');
    await expect.poll(async () => (await tabs(h.page))[0].loading).toBe(false);
    expect(await h.page.evaluate(() => (window as unknown as { __ranInFrame?: string }).__ranInFrame)).toBeUndefined();
    await typeAddress(h.page, `${h.origin}/hello.html`);
    await failure.waitFor({ state: 'detached' });
  });

  it('opens a web link inside a shadow tree in a tab, as any other link of the page', async () => {
    const link = `${h.origin}/hello.html?from=shadow`;
    await h.page.evaluate((href) => {
      const host = document.createElement('div');
      host.id = 'shadow-host';
      host.style.cssText = 'position:fixed;left:300px;top:300px;z-index:99999';
      host.attachShadow({ mode: 'open' }).innerHTML =
        `<a href="${href}" style="font-size:30px;background:#fff"><b>Shadow</b> link</a>`;
      document.body.appendChild(host);
    }, link);
    const before = (await tabs(h.page)).length;
    await h.page.locator('#shadow-host a b').click();
    await expect.poll(async () => (await tabs(h.page)).at(-1)).toEqual({ url: link, title: 'Hello', loading: false });
    expect((await tabs(h.page)).length).toBe(before + 1);
    expect(h.page.url()).toBe(`${h.origin}/`);
    expect(h.consoleLines).toContain(`log: [LinkInterceptor] Intercepted link click: ${link}`);
    await h.page.evaluate(() => document.getElementById('shadow-host')?.remove());
    await inStore(h.page, "const b = pinia._s.get('browser'); b.closeTab(b.tabs.at(-1).id)");
  });
});
