import { afterEach, describe, expect, it, vi } from 'vitest';
import { createApp, defineComponent } from 'vue';
import { createPinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import { runBoot, type BootOutcome } from './runner';
import type { BootContext, BootStep, BootStepLoader } from './context';
import { routes } from '../router/routes';

type Behaviour = 'ok' | 'load-fails' | 'throws' | { redirect: unknown } | { throwUrl: string };

function setUp(behaviours: Behaviour[]) {
  const ran: number[] = [];
  const contexts: BootContext[] = [];
  const loaders: BootStepLoader[] = behaviours.map((behaviour, index) => {
    if (behaviour === 'load-fails') return () => Promise.reject(new Error(`chunk ${index} missing`));
    const step: BootStep = async (context) => {
      ran.push(index);
      contexts.push(context);
      if (behaviour === 'throws') throw new Error(`step ${index} broke`);
      if (typeof behaviour === 'object' && 'redirect' in behaviour) context.redirect(behaviour.redirect as string);
      if (typeof behaviour === 'object' && 'throwUrl' in behaviour)
        throw Object.assign(new Error('go'), { url: behaviour.throwUrl });
    };
    return () => Promise.resolve({ default: step });
  });
  const router = createRouter({ history: createMemoryHistory(), routes });
  const navigate = vi.fn();
  const mount = vi.fn();
  const app = createApp(defineComponent({ render: () => null }));
  return {
    ran,
    contexts,
    navigate,
    mount,
    run: () => runBoot({ app, router, store: createPinia(), steps: loaders, urlPath: '/x?y=1#z', navigate, mount }),
  };
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe('boot runner', () => {
  it.each<[string, Behaviour[], BootOutcome, number[], string | null, number]>([
    ['every step runs in order, then the app mounts', ['ok', 'ok', 'ok'], 'mounted', [0, 1, 2], null, 0],
    ['a chunk that fails to load costs only its step', ['ok', 'load-fails', 'ok'], 'mounted', [0, 2], null, 1],
    ['a step that throws stops the boot without a mount', ['ok', 'throws', 'ok'], 'failed', [0, 1], null, 1],
    [
      'a step that redirects to an https address ends the boot',
      [{ redirect: 'https://example.test/a' }, 'ok'],
      'redirected',
      [0],
      'https://example.test/a',
      0,
    ],
    [
      'a route redirect goes to the resolved address',
      [{ redirect: { name: 'terminal-popup', query: { s: '1' } } }, 'ok'],
      'redirected',
      [0],
      '/terminal-popup?s=1',
      0,
    ],
    ['an unresolvable route target is dropped', [{ redirect: { name: 'no-such-route' } }, 'ok'], 'redirected', [0], null, 0],
    [
      'an error that carries a url redirects there',
      ['ok', { throwUrl: 'http://example.test/login' }, 'ok'],
      'redirected',
      [0, 1],
      'http://example.test/login',
      0,
    ],
  ])('%s', async (_label, behaviours, outcome, ran, address, bootErrors) => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const boot = setUp(behaviours);
    expect(await boot.run()).toBe(outcome);
    expect(boot.ran).toEqual(ran);
    expect(boot.mount).toHaveBeenCalledTimes(outcome === 'mounted' ? 1 : 0);
    if (address === null) expect(boot.navigate).not.toHaveBeenCalled();
    else expect(boot.navigate).toHaveBeenCalledWith(address);
    expect(errors.mock.calls.filter(([first]) => first === '[Boot] Boot error:')).toHaveLength(bootErrors);
  });

  it('hands every step the same boot context', async () => {
    const boot = setUp(['ok', 'ok']);
    await boot.run();
    const [first, second] = boot.contexts;
    expect(first).toBe(second);
    expect(first).toMatchObject({ ssrContext: null, urlPath: '/x?y=1#z', publicPath: '/' });
    expect(typeof first?.redirect).toBe('function');
  });
});
