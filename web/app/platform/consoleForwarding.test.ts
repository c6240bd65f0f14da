import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

type Module = typeof import('./consoleForwarding');

const originals = { log: console.log, warn: console.warn, error: console.error, info: console.info, debug: console.debug };
let printed: Array<[string, unknown[]]>;
let fetchMock: ReturnType<typeof vi.fn>;

// Loads the module fresh, so that it saves the console methods installed here.
async function load(inShell: boolean): Promise<Module> {
  printed = [];
  for (const level of Object.keys(originals) as Array<keyof typeof originals>) {
    console[level] = (...args: unknown[]) => printed.push([level, args]);
  }
  if (inShell) Object.assign(window, { __ZELVO__: {} });
  vi.resetModules();
  return import('./consoleForwarding');
}

function posted(): Array<{ level: string; message: string }> {
  return fetchMock.mock.calls.map(([url, init]) => {
    expect(url).toBe('http://127.0.0.1:4446/log');
    expect(init.method).toBe('POST');
    expect(init.headers).toEqual({ 'Content-Type': 'application/json' });
    return JSON.parse(init.body as string);
  });
}

beforeEach(() => {
  fetchMock = vi.fn(() => Promise.resolve(new Response('{}')));
  vi.stubGlobal('fetch', fetchMock);
});
afterEach(() => {
  Object.assign(console, originals);
  delete (window as { __ZELVO__?: unknown }).__ZELVO__;
  vi.unstubAllGlobals();
});

describe('console forwarding', () => {
  it('changes nothing in a plain browser', async () => {
    const bridge = await load(false);
    const before = console.log;
    bridge.setupNativeConsole();
    bridge.forwardConsoleLine('log', ['x']);
    expect(console.log).toBe(before);
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it('prints and posts each line once per level, even when set up twice', async () => {
    const bridge = await load(true);
    bridge.setupNativeConsole();
    bridge.setupNativeConsole();
    fetchMock.mockClear();
    printed = [];
    console.log('text', { a: 1 }, 5);
    console.warn('careful');
    console.error('broken');
    console.info('fyi');
    console.debug('detail');
    expect(printed).toEqual([
      ['log', ['text', { a: 1 }, 5]],
      ['warn', ['careful']],
      ['error', ['broken']],
      ['info', ['fyi']],
      ['debug', ['detail']],
    ]);
    expect(posted()).toEqual([
      { level: 'log', message: 'text {"a":1} 5' },
      { level: 'warn', message: 'careful' },
      { level: 'error', message: 'broken' },
      { level: 'info', message: 'fyi' },
      { level: 'debug', message: 'detail' },
    ]);
  });

  it('announces itself through the forwarded console', async () => {
    const bridge = await load(true);
    bridge.setupNativeConsole();
    expect(printed).toEqual([['log', ['[Platform] Native console forwarding enabled']]]);
    expect(posted()).toEqual([{ level: 'log', message: '[Platform] Native console forwarding enabled' }]);
  });

  const circular: Record<string, unknown> = { name: 'loop' };
  circular.self = circular;
  const bare = Object.create(null) as Record<string, unknown>;
  bare.self = bare;

  it.each<[string, unknown, string]>([
    ['a text as it is', 'plain "quoted"', 'plain "quoted"'],
    ['a number', 42, '42'],
    ['null', null, 'null'],
    ['undefined', undefined, 'undefined'],
    ['a record as JSON', { a: [1, 'b'] }, '{"a":[1,"b"]}'],
    ['an error as its own enumerable fields', new Error('boom'), '{}'],
    ['a circular record as its plain text', circular, '[object Object]'],
    ['a circular record without prototype', bare, '[object Object]'],
    ['a big integer', 10n, '10'],
  ])('turns %s into text', async (_label, value, text) => {
    const bridge = await load(true);
    bridge.forwardConsoleLine('log', [value]);
    expect(posted()).toEqual([{ level: 'log', message: text }]);
  });

  it('drops a failed post silently', async () => {
    const bridge = await load(true);
    fetchMock.mockImplementation(() => Promise.reject(new TypeError('Failed to fetch')));
    bridge.setupNativeConsole();
    printed = [];
    console.log('service down');
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(printed).toEqual([['log', ['service down']]]);
  });
});
