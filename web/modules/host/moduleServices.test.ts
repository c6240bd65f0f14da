import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { freshHost } from './testing/freshHost';

vi.mock('../../services', async () => await import('./testing/memorySettings'));

type Host = typeof import('./index');
let host: Host;

beforeEach(async () => {
  host = await freshHost();
});

afterEach(() => {
  vi.useRealTimers();
});

const Dummy = { render: () => null };

describe('invoking services by lifecycle state', () => {
  it('waits while the provider activates and then calls it', async () => {
    let release!: () => void;
    const seen: string[] = [];
    void host.registerModule({
      id: 'svc',
      name: 'Svc',
      onRegister: () => host.registerService('svc', 'ping', (args) => `pong ${args.n}`),
      onActivate: () => new Promise<void>((r) => (release = r)),
    });
    await vi.waitFor(() => expect(host.getModuleState('svc')).toBe('activating'));

    const call = host.invokeService<string>('svc', 'ping', { n: 1 }).then((r) => seen.push(r));
    await Promise.resolve();
    expect(seen).toEqual([]);
    release();
    await call;
    expect(seen).toEqual(['pong 1']);
    expect(console.log).toHaveBeenCalledWith('[ModuleServices] Service "svc.ping" waiting for module activation...');
  });

  it('refuses a module that is deactivating although the handler exists', async () => {
    let release!: () => void;
    const handler = vi.fn();
    await host.registerModule({
      id: 'svc',
      name: 'Svc',
      onRegister: () => host.registerService('svc', 'ping', handler),
      onDeactivate: () => new Promise<void>((r) => (release = r)),
    });
    const switching = host.setActiveModule('other');
    await vi.waitFor(() => expect(host.getModuleState('svc')).toBe('deactivating'));
    await expect(host.invokeService('svc', 'ping')).rejects.toThrow(
      'Cannot invoke service "svc.ping" - module is deactivating. The service may be in an inconsistent state.',
    );
    expect(handler).not.toHaveBeenCalled();
    release();
    await switching;
  });

  it.each([
    { name: 'no services at all', setup: () => undefined, error: 'Module "m" has no registered services' },
    {
      name: 'another service only',
      setup: () => host.registerService('m', 'other', () => 1),
      error: 'Service "m.run" not found',
    },
    {
      name: 'its last service removed',
      setup: () => {
        host.registerService('m', 'run', () => 1);
        host.unregisterService('m', 'run');
      },
      error: 'Module "m" has no registered services',
    },
  ])('fails for $name', async ({ setup, error }) => {
    setup();
    await expect(host.invokeService('m', 'run')).rejects.toThrow(error);
    expect(await host.tryInvokeService('m', 'run')).toBeUndefined();
  });

  it('calls services of a module that is not registered, and turns failures into warnings in tryInvokeService', async () => {
    host.registerService('loose', 'ok', (args) => args.value);
    host.registerService('loose', 'bad', () => Promise.reject(new Error('failed')));
    expect(await host.invokeService('loose', 'ok', { value: 7 })).toBe(7);
    expect(await host.tryInvokeService('loose', 'bad')).toBeUndefined();
    expect(console.warn).toHaveBeenCalledWith('[ModuleServices] Service "loose.bad" call failed:', expect.any(Error));
    await host.openBrowserUrl('https://example.test');
    expect(console.warn).toHaveBeenCalledWith('[ModuleServices] Service "browser.openUrl" not available');
  });
});

describe('waiting for a service', () => {
  it('finds a service registered 120 ms after the call at the check at 150 ms', async () => {
    vi.useFakeTimers();
    const waiting = host.waitForService('late', 'run', 1000);
    setTimeout(() => host.registerService('late', 'run', () => 1), 120);
    let result: boolean | undefined;
    void waiting.then((r) => (result = r));
    await vi.advanceTimersByTimeAsync(149);
    expect(result).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(result).toBe(true);
  });

  it('gives up at the first check after the time-out, with a warning', async () => {
    vi.useFakeTimers();
    const waiting = host.waitForService('none', 'run', 0);
    const invoking = host.waitAndInvokeService('none', 'run', {}, 0);
    await vi.advanceTimersByTimeAsync(50);
    expect(await waiting).toBe(false);
    expect(await invoking).toBeUndefined();
    expect(console.warn).toHaveBeenCalledWith('[ModuleServices] Timeout waiting for service "none.run" after 0ms');
  });
});

describe('context providers', () => {
  it('clears an open override when its module is unregistered, so the module context shows again', async () => {
    await host.registerModule({
      id: 'mod',
      name: 'Mod',
      onRegister: () => host.registerContextProvider({ id: 'info', name: 'Info', icon: 'i', component: Dummy }),
    });
    expect(host.getContextProvider('info')?.moduleId).toBe('mod');

    host.openInContext('info', { path: 'a' });
    expect(host.hasContextOverride.value).toBe(true);
    expect(host.currentContextProvider.value?.id).toBe('info');
    expect(host.currentContextProps.value).toEqual({ path: 'a' });

    await host.unregisterModule('mod');
    expect(host.currentContextOverride.value).toBeNull();
    expect(host.currentContextProps.value).toEqual({});
  });

  it('keeps the second of two registrations and ignores opening an unknown provider', () => {
    const Second = { render: () => null };
    host.registerContextProvider({ id: 'p', name: 'First', icon: 'a', component: Dummy });
    host.registerContextProvider({ id: 'p', name: 'Second', icon: 'b', component: Second });
    expect(console.warn).toHaveBeenCalledWith('[ContextController] Context provider "p" already registered, overwriting');
    expect(host.allContextProviders.value.map((p) => p.name)).toEqual(['Second']);

    host.openInContext('p');
    host.setContextPanelOpen(false);
    host.openDiffInContext('a.ts', true);
    expect(console.warn).toHaveBeenCalledWith('[ContextController] Context provider "git-diff" not found');
    expect(host.currentContextOverride.value).toEqual({ providerId: 'p', props: {}, isOverride: true });
    expect(host.isContextPanelOpen.value).toBe(false);
  });
});
