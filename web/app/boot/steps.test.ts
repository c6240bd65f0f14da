import { afterEach, describe, expect, it, vi } from 'vitest';
import nativeConsole from './native-console';
import automation from './automation';
import disableAutocomplete from './disable-autocomplete';
import { bootSteps } from './steps';

afterEach(() => {
  delete (window as { __ZELVO__?: unknown }).__ZELVO__;
  delete window.__ZELVO_AUTOMATION__;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('boot steps', () => {
  it('are six chunks in the order native-console, component-globals, plugin-api, link-interceptor, disable-autocomplete, automation', async () => {
    const steps = await Promise.all(bootSteps.map((load) => load()));
    expect(steps.map((step) => step.default)).toEqual([
      nativeConsole,
      (await import('./component-globals')).default,
      (await import('./plugin-api')).default,
      (await import('./link-interceptor')).default,
      disableAutocomplete,
      automation,
    ]);
  });

  it.each<[string, () => Promise<Response>, unknown[]]>([
    ['an answer', () => Promise.resolve(new Response('{}', { status: 200 })), ['log', '[Boot] Log endpoint responded:', 200]],
    [
      'a failure with a message',
      () => Promise.reject(new TypeError('Failed to fetch')),
      ['error', '[Boot] Failed to reach log endpoint:', 'Failed to fetch'],
    ],
    ['a failure without one', () => Promise.reject('offline'), ['error', '[Boot] Failed to reach log endpoint:', 'offline']],
  ])('native-console logs the log endpoint giving %s', async (_label, answer, [level, text, detail]) => {
    const fetchMock = vi.fn((_url: string, _init?: RequestInit) => answer());
    vi.stubGlobal('fetch', fetchMock);
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    nativeConsole();
    await settle();
    expect(log).toHaveBeenCalledWith('[Boot] Native console boot file starting, isZelvo=false, __ZELVO__=false');
    expect(JSON.parse(fetchMock.mock.calls[0]![1]!.body as string)).toEqual({
      level: 'log',
      message: '[Boot] Native console boot file loaded, isZelvo=false, __ZELVO__ in window=false',
    });
    expect(level === 'log' ? log : error).toHaveBeenCalledWith(text, detail);
  });

  it.each([
    ['a plain browser', false, false],
    ['the shell', true, true],
  ])('automation installs the bridge in %s: %s', async (_label, inShell, installed) => {
    if (inShell) Object.assign(window, { __ZELVO__: { core: { invoke: vi.fn() } } });
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    automation();
    await settle();
    expect(window.__ZELVO_AUTOMATION__ !== undefined).toBe(installed);
    expect(log.mock.calls.map(([first]) => first)).toEqual(
      installed ? ['[Automation] Initializing...', '[Automation] Ready. HTTP API available at http://localhost:9876'] : [],
    );
  });
});
