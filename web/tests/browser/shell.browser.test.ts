import { join } from 'node:path';
import { writeFileSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { shotsDir, startPageHarness, type PageHarness } from './harness';

// A stand-in for the shell's global object: it records every framework command.
const fakeShell = `
  window.__invoked = [];
  window.__ZELVO__ = { core: { invoke: (cmd, args) => { window.__invoked.push({ cmd, args }); return Promise.resolve(null) } } };
`;

let h: PageHarness;

beforeAll(async () => {
  h = await startPageHarness({ initScript: fakeShell });
  await h.open('/');
  await h.page.waitForFunction(() => window.__ZELVO_AUTOMATION__ !== undefined);
});
afterAll(async () => {
  await h?.close();
});

declare global {
  interface Window {
    __invoked: Array<{ cmd: string; args: Record<string, unknown> }>;
  }
}

describe('inside the shell', () => {
  it('forwards the boot lines and every later console line to the service log', async () => {
    for (const line of [
      '[page:log] [Boot] Native console boot file loaded, isZelvo=true, __ZELVO__ in window=true',
      '[page:log] [Platform] Native console forwarding enabled',
      '[page:log] [Boot] Log endpoint responded: 200',
      '[page:log] [ComponentGlobals] Registered 95 components for plugin access',
      '[page:log] [Automation] Ready. HTTP API available at http://localhost:9876',
    ]) {
      await h.service.waitForLine(line);
    }
    await h.page.evaluate(() => console.warn('text', { a: [1, 2] }, 3, undefined));
    await h.service.waitForLine('[page:warn] text {"a":[1,2]} 3 undefined');
    // the first boot line is written before forwarding is on
    expect(h.consoleLines).toContain('log: [Boot] Native console boot file starting, isZelvo=true, __ZELVO__=true');
    expect(h.service.stdout.some((line) => line.includes('boot file starting'))).toBe(false);
    // the original console still prints the line, once
    expect(h.consoleLines.filter((line) => line === 'log: [Platform] Native console forwarding enabled')).toHaveLength(1);
  });

  it('answers automation commands against the page', async () => {
    const run = (command: string, args: Record<string, unknown> = {}) =>
      h.page.evaluate(([c, a]) => window.__ZELVO_AUTOMATION__!.execute(c as string, a as Record<string, unknown>), [
        command,
        args,
      ] as const);
    expect(await run('getTitle')).toBe('Quorvel');
    await h.service.waitForLine('[page:log] [Automation] Result: Quorvel');
    expect(await run('eval', { script: 'return document.title + "!"' })).toBe('Quorvel!');
    expect(await run('exists', { selector: '#q-app' })).toBe(true);
    await expect(run('nope')).rejects.toThrow('Unknown command: nope');
  });

  it.each([
    ['cannot be loaded', { abort: true }, 'Failed to load pagecanvas'],
    ['defines no renderer', { body: 'window.somethingElse = 1' }, 'pagecanvas failed to load'],
  ])('fails the capture when the renderer script %s, and leaves the slot alone', async (_label, answer, message) => {
    await h.page.route(/\/assets\/pagecanvas\.[0-9a-f]{8}\.js$/, (route) =>
      'abort' in answer ? route.abort() : route.fulfill({ contentType: 'text/javascript', body: answer.body }),
    );
    try {
      const failure = await h.page.evaluate(() =>
        window.__ZELVO_AUTOMATION__!.captureAndSend().then(
          () => 'sent',
          (error: Error) => error.message,
        ),
      );
      expect(failure).toBe(message);
      expect(await h.page.evaluate(() => window.__invoked.some((call) => call.cmd === 'automation_screenshot_data'))).toBe(false);
      await h.service.waitForLine(`[page:error] [Automation] Screenshot capture failed: {}`);
    } finally {
      await h.page.unrouteAll();
    }
  });

  it('captures colours the renderer cannot parse itself (color-mix(), color(), oklch())', async () => {
    await h.page.evaluate(() => {
      const box = document.createElement('div');
      box.id = 'modern-colours';
      box.style.cssText =
        'color: color-mix(in srgb, red 50%, blue); background: color(srgb 0 0.5 0); box-shadow: 0 0 4px oklch(0.7 0.1 200)';
      box.textContent = 'modern colours';
      document.body.appendChild(box);
    });
    try {
      await h.page.evaluate(() => window.__ZELVO_AUTOMATION__!.captureAndSend());
      const sent = await h.page.evaluate(() => window.__invoked.filter((call) => call.cmd === 'automation_screenshot_data'));
      expect(sent).toHaveLength(1);
      expect(String(sent[0]!.args.data).startsWith('data:image/png;base64,')).toBe(true);
      // the page itself keeps its own styles
      expect(await h.page.locator('#modern-colours').getAttribute('style')).toContain('color-mix');
    } finally {
      await h.page.evaluate(() => {
        document.getElementById('modern-colours')?.remove();
        window.__invoked.length = 0;
      });
    }
  });

  it('captures the page as a PNG with its own renderer and hands it to the shell', async () => {
    // The kit mixes the colours of list captions: their computed colour is "color(srgb …)".
    await h.page.evaluate(() => {
      const caption = document.createElement('div');
      caption.className = 'q-item__label q-item__label--caption';
      caption.style.boxShadow = '0 1px 3px color-mix(in srgb, currentColor 30%, transparent)';
      caption.textContent = 'a mixed colour';
      document.querySelector('#q-app')!.append(caption);
    });
    await h.page.evaluate(() => window.__ZELVO_AUTOMATION__!.captureAndSend());
    const sent = await h.page.evaluate(() => window.__invoked.filter((call) => call.cmd === 'automation_screenshot_data'));
    expect(sent).toHaveLength(1);
    const data = String(sent[0]!.args.data);
    expect(data.startsWith('data:image/png;base64,')).toBe(true);
    const png = Buffer.from(data.slice('data:image/png;base64,'.length), 'base64');
    expect(png.subarray(1, 4).toString('latin1')).toBe('PNG');
    writeFileSync(join(shotsDir, 'automation-capture.png'), png);

    const scripts = await h.page.evaluate(() => [...document.querySelectorAll('script[src]')].map((s) => s.getAttribute('src')));
    const renderer = scripts.filter((src) => /pagecanvas\.[0-9a-f]{8}\.js$/.test(src ?? ''));
    // the failed attempts above took their script elements away again
    expect(renderer).toHaveLength(1);
    expect(new URL(renderer[0]!, h.origin).origin).toBe(h.origin);
    await h.service.waitForLine('[page:log] [Automation] Screenshot sent to backend');
    expect(h.blockedRequests).toEqual([]);
  });
});
