import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { freshHost } from '../host/testing/freshHost';

vi.mock('../../services', async () => await import('../host/testing/memorySettings'));

type Host = Awaited<ReturnType<typeof freshHost>>;
let host: Host;
let store: ReturnType<typeof import('./terminalStore').useTerminalStore>;

beforeEach(async () => {
  host = await freshHost();
  setActivePinia(createPinia());
  store = (await import('./terminalStore')).useTerminalStore();
  await host.registerModule((await import('./terminalModule')).terminalModule);
});

afterEach(() => vi.restoreAllMocks());

describe('terminal module services', () => {
  it('open and execute create sessions outside the layout; sendToActive and getActive act on the active one', async () => {
    await host.invokeService('terminal', 'open', { cwd: '/w', environmentId: 'env-1' });
    expect(store.sessions.map((s) => [s.name, s.cwd, s.environmentId])).toEqual([['Terminal 1', '/w', 'env-1']]);
    await host.invokeService('terminal', 'execute', { cwd: '/w', environmentId: 'env-1', command: 'make' });
    const executed = store.sessions[1]!;
    expect(console.log).toHaveBeenCalledWith('[Terminal] Execute command:', 'make', 'in session:', executed.id);
    expect(store.tiledSessionIds).toEqual([]);
    expect(await host.invokeService('terminal', 'getActive')).toStrictEqual(store.activeSession);
    await host.invokeService('terminal', 'sendToActive', { text: 'ls' });
    expect(console.log).toHaveBeenCalledWith('[Terminal] Send to active:', 'ls');
    store.setActiveSession(null);
    vi.mocked(console.log).mockClear();
    await host.invokeService('terminal', 'sendToActive', { text: 'ls' });
    expect(console.log).not.toHaveBeenCalledWith('[Terminal] Send to active:', 'ls');
    expect(await host.invokeService('terminal', 'getActive')).toBeNull();
  });
});
