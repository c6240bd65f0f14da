import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { shotsDir, startPageHarness, type PageHarness } from './harness';

let h: PageHarness;

beforeAll(async () => {
  h = await startPageHarness();
});
afterAll(async () => {
  await h?.close();
});

const preloadsOf = (html: string) =>
  [...html.matchAll(/<link rel="modulepreload" crossorigin="" href="\/assets\/([^"]+)">/g)].map((m) => m[1]!);

const mounted = () => h.page.waitForFunction(() => (document.querySelector('#q-app')?.childElementCount ?? 0) > 0);

describe('start page', () => {
  it('has the head and the empty mount point the shell expects', async () => {
    const html = readFileSync(join(h.servedDir, 'index.html'), 'utf8');
    const doc = await h.page.evaluate((source) => {
      const parsed = new DOMParser().parseFromString(source, 'text/html');
      const meta = (name: string) => parsed.querySelector(`meta[name="${name}"]`)?.getAttribute('content');
      const script = parsed.querySelector('head script');
      const style = parsed.querySelector('head link[rel="stylesheet"]');
      return {
        title: parsed.title,
        charset: parsed.querySelector('meta[charset]')?.getAttribute('charset'),
        description: meta('description'),
        formatDetection: meta('format-detection'),
        tapHighlight: meta('msapplication-tap-highlight'),
        viewport: meta('viewport'),
        scriptType: script?.getAttribute('type'),
        scriptCrossorigin: script?.getAttribute('crossorigin'),
        scriptSrc: script?.getAttribute('src'),
        styleHref: style?.getAttribute('href'),
        app: parsed.body.innerHTML.replace(/\s+/g, ''),
      };
    }, html);
    expect(doc).toEqual({
      title: 'Quorvel',
      charset: 'utf-8',
      description: 'Collaborative Development Environment',
      formatDetection: 'telephone=no',
      tapHighlight: 'no',
      viewport: 'user-scalable=no,initial-scale=1,maximum-scale=1,minimum-scale=1,width=device-width',
      scriptType: 'module',
      scriptCrossorigin: '',
      scriptSrc: expect.stringMatching(/^\/assets\/index\.[0-9a-f]{8}\.js$/),
      styleHref: expect.stringMatching(/^\/assets\/index\.[0-9a-f]{8}\.css$/),
      app: '<divid="q-app"></div>',
    });
  });

  it('names the boot steps as preloads, to be fetched with the main chunk', () => {
    const preloads = preloadsOf(readFileSync(join(h.servedDir, 'index.html'), 'utf8'));
    const steps = ['native-console', 'component-globals', 'plugin-api', 'link-interceptor', 'disable-autocomplete', 'automation'];
    expect(steps.filter((step) => !preloads.some((file) => file.startsWith(`${step}.`)))).toEqual([]);
    // nothing the first view leaves for later
    expect(preloads.filter((file) => /^(MainLayout|kitComponents|codeStore|TerminalPopup)\./.test(file))).toEqual([]);
  });

  it('names every built file assets/<name>.<8 hex>.<ext>, the renderer included', () => {
    const files = readdirSync(join(h.servedDir, 'assets'));
    expect(files.filter((name) => !/^[^/]+\.[0-9a-f]{8}\.[a-z0-9]+$/.test(name))).toEqual([]);
    expect(files.some((name) => /^pagecanvas\.[0-9a-f]{8}\.js$/.test(name))).toBe(true);
  });
});

describe('boot in a plain browser', () => {
  it('posts the start line to the log, leaves forwarding and automation off, and mounts', async () => {
    await h.open('/');
    await mounted();
    await h.service.waitForLine('[page:log] [Boot] Native console boot file loaded, isZelvo=false, __ZELVO__ in window=false');
    expect(h.consoleLines).toContain('log: [Boot] Native console boot file starting, isZelvo=false, __ZELVO__=false');
    // registered from a chunk of their own once the page is idle after its start (within three seconds)
    await expect
      .poll(() => h.consoleLines, { timeout: 10_000 })
      .toContain('log: [ComponentGlobals] Registered 95 components for plugin access');
    await expect.poll(() => h.consoleLines).toContain('log: [Boot] Log endpoint responded: 200');
    // forwarding is off: nothing but the boot post reached the service
    expect(h.service.stdout.filter((line) => line.startsWith('[page:'))).toEqual([
      '[page:log] [Boot] Native console boot file loaded, isZelvo=false, __ZELVO__ in window=false',
    ]);
    expect(await h.page.evaluate(() => '__ZELVO_AUTOMATION__' in window)).toBe(false);
    // every preload is fetched, and no chunk a second time
    const fetched = await h.page.evaluate(() =>
      performance
        .getEntriesByType('resource')
        .filter((entry) => new URL(entry.name).pathname.startsWith('/assets/'))
        .map((entry) => entry.name.split('/').pop()!),
    );
    const preloads = preloadsOf(readFileSync(join(h.servedDir, 'index.html'), 'utf8'));
    expect(preloads.filter((file) => !fetched.includes(file))).toEqual([]);
    expect(fetched.filter((file, index) => fetched.indexOf(file) !== index)).toEqual([]);
    await h.page.screenshot({ path: join(shotsDir, 'home-plain-browser.png') });
  });
});

describe('routes', () => {
  it('shows the 404 page on an unknown path, and "Go Home" leads to "/"', async () => {
    await h.open('/no/such/page');
    await mounted();
    const text = await h.page.locator('#q-app').innerText();
    expect(text).toContain('404');
    expect(text).toContain('Page not found');
    const colours = await h.page.locator('.error-not-found').evaluate((el) => {
      const style = getComputedStyle(el);
      return { background: style.backgroundColor, color: style.color };
    });
    expect(colours).toEqual({ background: 'rgb(26, 26, 30)', color: 'rgb(255, 255, 255)' });
    const button = h.page.getByRole('link', { name: 'Go Home' });
    expect(await button.evaluate((el) => getComputedStyle(el).backgroundColor)).toBe('rgb(232, 106, 58)');
    await h.page.screenshot({ path: join(shotsDir, 'not-found.png') });
    await button.click();
    await h.page.waitForURL(`${h.origin}/`);
    await h.page.waitForFunction(() => !document.body.innerText.includes('Page not found'));
  });

  it('shows the pop-out terminal page at /terminal-popup, not the 404 page', async () => {
    await h.open('/terminal-popup?sessionId=abc');
    await h.page.waitForSelector('[data-view="terminal-popup"]', { state: 'attached' });
    expect(await h.page.locator('#q-app').innerText()).not.toContain('Page not found');
  });
});

describe('look', () => {
  it('wears the brand colours and loads its fonts from its own assets with the network blocked', async () => {
    await h.open('/no/such/page');
    await mounted();
    const look = await h.page.evaluate(async () => {
      await document.fonts.load('400 16px Roboto');
      await document.fonts.load('24px "Material Icons"', 'tune');
      await document.fonts.ready;
      const probe = (className: string, property: 'color' | 'backgroundColor') => {
        const el = document.createElement('div');
        el.className = className;
        document.body.appendChild(el);
        const value = getComputedStyle(el)[property];
        el.remove();
        return value;
      };
      const body = getComputedStyle(document.body);
      return {
        body: [body.backgroundColor, body.color],
        primary: [probe('text-primary', 'color'), probe('bg-primary', 'backgroundColor')],
        secondary: probe('text-secondary', 'color'),
        negative: probe('bg-negative', 'backgroundColor'),
        darkPage: probe('bg-dark-page', 'backgroundColor'),
        surfaceLight: probe('bg-surface-light', 'backgroundColor'),
        statusModified: probe('status-modified', 'color'),
        roboto: document.fonts.check('400 16px Roboto'),
        icons: document.fonts.check('24px "Material Icons"', 'tune'),
        loadedFaces: [...document.fonts].filter((face) => face.status === 'loaded').map((face) => face.family),
        fontRequests: performance
          .getEntriesByType('resource')
          .map((entry) => entry.name)
          .filter((name) => /\.(woff2?|ttf)$/.test(name)),
      };
    });
    expect(look.body).toEqual(['rgb(26, 26, 30)', 'rgb(224, 221, 216)']);
    expect(look.primary).toEqual(['rgb(232, 106, 58)', 'rgb(232, 106, 58)']);
    expect(look.secondary).toBe('rgb(242, 169, 59)');
    expect(look.negative).toBe('rgb(193, 0, 21)');
    expect(look.darkPage).toBe('rgb(26, 26, 30)');
    expect(look.surfaceLight).toBe('rgb(47, 47, 53)');
    expect(look.statusModified).toBe('rgb(226, 192, 141)');
    expect(look.roboto && look.icons).toBe(true);
    expect(look.loadedFaces).toEqual(expect.arrayContaining(['Roboto', 'Material Icons']));
    expect(look.fontRequests.length).toBeGreaterThan(0);
    for (const url of look.fontRequests) expect(url.startsWith(`${h.origin}/assets/`)).toBe(true);
    expect(h.blockedRequests).toEqual([]);
  });

  it('refuses requests and sockets that would leave the machine', async () => {
    const outcome = await h.page.evaluate(async () => {
      const fetched = await fetch('https://example.com/x').then(
        () => 'answered',
        () => 'refused',
      );
      const socket = await new Promise<string>((done) => {
        const ws = new WebSocket('wss://example.com/socket');
        ws.onopen = () => done('open');
        ws.onclose = () => done('closed');
      });
      return { fetched, socket };
    });
    expect(outcome).toEqual({ fetched: 'refused', socket: 'closed' });
    expect(h.blockedRequests).toEqual(expect.arrayContaining(['https://example.com/x', 'wss://example.com/socket']));
    h.blockedRequests.length = 0;
  });
});
