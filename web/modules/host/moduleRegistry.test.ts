import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { ModuleDefinition } from './types';
import { freshHost } from './testing/freshHost';

vi.mock('../../services', async () => await import('./testing/memorySettings'));

type Host = typeof import('./index');
let host: Host;

beforeEach(async () => {
  host = await freshHost();
});

const Dummy = { render: () => null };

/** A module whose hooks record their calls into `calls`. */
function recording(calls: string[], id: string, extra: Partial<ModuleDefinition> = {}): ModuleDefinition {
  return {
    id,
    name: id.toUpperCase(),
    onRegister: () => void calls.push(`${id}:register`),
    onActivate: () => void calls.push(`${id}:activate`),
    onDeactivate: () => void calls.push(`${id}:deactivate`),
    ...extra,
  };
}

describe('registration and activation', () => {
  it('registers without awaiting in call order; the first becomes active and the rest stay registered', async () => {
    const calls: string[] = [];
    void host.registerModule(recording(calls, 'code', { order: 1 }));
    void host.registerModule(recording(calls, 'terminal', { order: 5, renderMode: 'overlay' }));
    void host.registerModule(recording(calls, 'browser', { order: 3, renderMode: 'default' }));
    void host.registerModule(recording(calls, 'plain'));
    await host.waitForLifecycle();

    expect(calls).toEqual(['code:register', 'code:activate', 'terminal:register', 'browser:register', 'plain:register']);
    expect(host.activeModuleId.value).toBe('code');
    expect(['code', 'terminal', 'browser', 'plain'].map(host.getModuleState)).toEqual([
      'active',
      'registered',
      'registered',
      'registered',
    ]);
    // Sorted by order, absent counting as 99; overlays are not tabs.
    expect(host.allModules.value.map((m) => m.id)).toEqual(['code', 'browser', 'terminal', 'plain']);
    expect(host.defaultModules.value.map((m) => m.id)).toEqual(['code', 'browser', 'plain']);
    expect(host.overlayModules.value.map((m) => m.id)).toEqual(['terminal']);
  });

  it('draws the lists as they were while held, and catches up in one step when the last hold ends', async () => {
    const drawn = () => [host.drawnDefaultModules.value.map((m) => m.id), host.drawnOverlayModules.value.map((m) => m.id)];
    await host.registerModule(recording([], 'code', { order: 1 }));
    const outer = host.holdDrawnModuleLists();
    const inner = host.holdDrawnModuleLists();
    await host.registerModule(recording([], 'one', { order: 2 }));
    await host.registerModule(recording([], 'dock', { renderMode: 'overlay' }));
    // The lists themselves are current meanwhile.
    expect(host.defaultModules.value.map((m) => m.id)).toEqual(['code', 'one']);
    inner();
    inner(); // a hold ends once, however often it is let go
    expect(drawn()).toEqual([['code'], []]);
    outer();
    expect(drawn()).toEqual([['code', 'one'], ['dock']]);
    const next = host.holdDrawnModuleLists();
    await host.registerModule(recording([], 'two', { order: 3 }));
    expect(drawn()).toEqual([['code', 'one'], ['dock']]);
    next();
    expect(drawn()[0]).toEqual(['code', 'one', 'two']);
  });

  it('warns on a duplicate id and keeps the first definition', async () => {
    const first = recording([], 'a');
    await host.registerModule(first);
    await expect(host.registerModule({ id: 'a', name: 'Other' })).resolves.toBeUndefined();
    expect(console.warn).toHaveBeenCalledWith('[ModuleRegistry] Module "a" already registered');
    expect(host.allModules.value).toEqual([first]);
  });

  it('puts the module on the context stack only while its hooks run', async () => {
    const seen: (string | null)[] = [];
    await host.registerModule({
      id: 'a',
      name: 'A',
      onRegister: async () => {
        seen.push(host.getCurrentModule());
        await Promise.resolve();
        seen.push(host.getCurrentModule());
      },
    });
    expect(seen).toEqual(['a', 'a']);
    expect(host.getCurrentModule()).toBeNull();
  });

  it.each([
    ['onRegister', { onRegister: () => Promise.reject(new Error('boom')) }],
    [
      'onActivate',
      {
        onActivate: () => {
          throw new Error('boom');
        },
      },
    ],
  ])('rolls back a registration whose %s fails, declarations included', async (_hook, hooks) => {
    const module: ModuleDefinition = {
      id: 'bad',
      name: 'Bad',
      ...hooks,
    };
    const onRegister = module.onRegister;
    module.onRegister = async () => {
      host.registerSettingsPanel({ id: 'bad-settings', name: 'Bad', icon: 'x', component: Dummy });
      host.defineExtensionPoint({ id: 'bad:toolbar', name: 'T', description: '', type: 'buttons' });
      host.registerService('bad', 'run', () => 1);
      host.registerContextProvider({ id: 'bad', name: 'Bad', icon: 'x', component: Dummy });
      await onRegister?.();
    };

    await expect(host.registerModule(module)).rejects.toThrow('boom');

    expect(host.isModuleRegistered('bad')).toBe(false);
    expect(host.getModuleState('bad')).toBeUndefined();
    expect(host.activeModuleId.value).toBe('');
    expect(host.groupedSettingsPanels.value).toEqual([]);
    expect(host.hasExtensionPoint('bad:toolbar')).toBe(false);
    expect(host.hasService('bad', 'run')).toBe(false);
    expect(host.hasContextProvider('bad')).toBe(false);
    expect(host.isLifecycleInProgress()).toBe(false);
    expect(console.error).toHaveBeenCalledWith('[ModuleRegistry] Rolling back failed registration for "bad":', expect.any(Error));
  });

  it('goes on with the queue after a failed registration', async () => {
    const failing = host.registerModule({
      id: 'bad',
      name: 'Bad',
      onRegister: () => {
        throw new Error('x');
      },
    });
    const next = host.registerModule({ id: 'good', name: 'Good' });
    await expect(failing).rejects.toThrow('x');
    await expect(next).resolves.toBeUndefined();
    expect(host.activeModuleId.value).toBe('good');
  });
});

describe('switching and unregistering', () => {
  it('runs no hooks when the active id is chosen again, and deactivates before activating otherwise', async () => {
    const calls: string[] = [];
    await host.registerModule(recording(calls, 'a'));
    await host.registerModule(recording(calls, 'b'));
    calls.length = 0;

    await host.setActiveModule('a');
    expect(calls).toEqual([]);

    await host.setActiveModule('b');
    expect(calls).toEqual(['a:deactivate', 'b:activate']);
    expect([host.getModuleState('a'), host.getModuleState('b')]).toEqual(['registered', 'active']);
  });

  it('leaves the active id naming nothing when switched to an unknown module', async () => {
    await host.registerModule({ id: 'a', name: 'A' });
    await host.setActiveModule('ghost');
    expect(host.activeModuleId.value).toBe('ghost');
    expect(host.activeModule.value).toBeUndefined();
    expect(host.getModuleState('a')).toBe('registered');
  });

  it('stops a switch where its hook throws and reports it', async () => {
    await host.registerModule({
      id: 'a',
      name: 'A',
      onDeactivate: () => {
        throw new Error('stuck');
      },
    });
    await host.registerModule({ id: 'b', name: 'B' });
    await expect(host.setActiveModule('b')).rejects.toThrow('stuck');
    expect(host.getModuleState('a')).toBe('deactivating');
    expect(host.activeModuleId.value).toBe('a');
    expect(host.isModuleInLifecycle('a')).toBe(false);
    expect(console.error).toHaveBeenCalledWith('[ModuleRegistry] Lifecycle error:', expect.any(Error));
  });

  it.each([
    {
      name: 'the only other module is an overlay: the overlay becomes active',
      modules: ['a', 'overlay'],
      remove: 'a',
      active: 'overlay',
      calls: ['a:deactivate', 'overlay:activate'],
    },
    {
      name: 'the successor is the first remaining in registration order, not by order',
      modules: ['a', 'late', 'early'],
      remove: 'a',
      active: 'late',
      calls: ['a:deactivate', 'late:activate'],
    },
    { name: 'the last module leaves no active module', modules: ['a'], remove: 'a', active: '', calls: ['a:deactivate'] },
    { name: 'an inactive module leaves the active one alone', modules: ['a', 'b'], remove: 'b', active: 'a', calls: [] },
  ])('unregistering: $name', async ({ modules, remove, active, calls: expected }) => {
    const calls: string[] = [];
    const orders: Record<string, number> = { late: 50, early: 2 };
    for (const id of modules) {
      await host.registerModule(
        recording(calls, id, { order: orders[id], renderMode: id === 'overlay' ? 'overlay' : undefined }),
      );
    }
    calls.length = 0;
    await host.unregisterModule(remove);
    expect(calls).toEqual(expected);
    expect(host.activeModuleId.value).toBe(active);
    expect(host.isModuleRegistered(remove)).toBe(false);
    if (active) expect(host.getModuleState(active)).toBe('active');
  });

  it('removes what the module declared and only that', async () => {
    await host.registerModule({
      id: 'owner',
      name: 'Owner',
      onRegister: () => {
        host.defineExtensionPoint({ id: 'owner:menu', name: 'Menu', description: '', type: 'menu-items' });
        host.injectAction('shared:toolbar', { id: 'o', label: 'O' });
      },
    });
    await host.registerModule({
      id: 'guest',
      name: 'Guest',
      onRegister: () => {
        host.injectAction('owner:menu', { id: 'g', label: 'G' });
        host.injectAction('shared:toolbar', { id: 'g', label: 'G' });
      },
    });

    await host.unregisterModule('guest');
    expect(host.getAllExtensionActions('owner:menu')).toEqual([]);
    expect(host.getAllExtensionActions('shared:toolbar').map((a) => a.id)).toEqual(['o']);

    await host.registerModule({
      id: 'guest',
      name: 'Guest',
      onRegister: () => host.injectAction('owner:menu', { id: 'g', label: 'G' }),
    });
    await host.unregisterModule('owner');
    // The point goes with every action in it, other modules' included.
    expect(host.hasExtensionPoint('owner:menu')).toBe(false);
    expect(host.getAllExtensionActions('owner:menu')).toEqual([]);
    expect(host.getAllExtensionActions('shared:toolbar')).toEqual([]);
  });

  it('resolves at once for an id that is not registered, without waiting for the queue', async () => {
    let release!: () => void;
    void host.registerModule({ id: 'slow', name: 'Slow', onRegister: () => new Promise<void>((r) => (release = r)) });
    let settled = false;
    await host.unregisterModule('ghost').then(() => (settled = true));
    expect(settled).toBe(true);
    expect(host.isModuleInLifecycle('slow')).toBe(true);
    release();
    await host.waitForLifecycle();
  });
});

describe('registerModules', () => {
  it('registers dependencies first and warns about dependencies outside the batch', async () => {
    const calls: string[] = [];
    await host.registerModules([
      recording(calls, 'a', { dependencies: ['b', 'outside'] }),
      recording(calls, 'b'),
      recording(calls, 'c', { dependencies: ['a'] }),
    ]);
    expect(calls.filter((c) => c.endsWith(':register'))).toEqual(['b:register', 'a:register', 'c:register']);
    expect(console.warn).toHaveBeenCalledWith('[ModuleRegistry] Module "a" depends on unknown module "outside"');
  });

  it('refuses a cycle, naming the module first reached again, and registers nothing', async () => {
    await expect(
      host.registerModules([
        { id: 'a', name: 'A', dependencies: ['b'] },
        { id: 'b', name: 'B', dependencies: ['a'] },
        { id: 'c', name: 'C' },
      ]),
    ).rejects.toThrow('Circular dependency detected involving module: a');
    expect(host.allModules.value).toEqual([]);
  });
});

describe('overlays', () => {
  it('toggles overlays outside the queue without changing lifecycle states', async () => {
    const calls: string[] = [];
    await host.registerModule(recording(calls, 'main'));
    await host.registerModule(recording(calls, 'term', { renderMode: 'overlay' }));
    await host.registerModule(recording(calls, 'chat', { renderMode: 'overlay' }));
    calls.length = 0;

    await host.toggleOverlay('chat');
    await host.toggleOverlay('term');
    expect([...host.activeOverlays.value]).toEqual(['chat', 'term']);
    expect(host.isOverlayOpen('term')).toBe(true);
    expect(host.getModuleState('term')).toBe('registered');
    expect(host.activeModuleId.value).toBe('main');

    const before = host.activeOverlays.value;
    await host.closeAllOverlays();
    expect(before).not.toBe(host.activeOverlays.value);
    expect(calls).toEqual(['chat:activate', 'term:activate', 'chat:deactivate', 'term:deactivate']);
    expect(host.activeOverlays.value.size).toBe(0);
  });

  it('an open overlay whose module is unregistered, or whose registration is rolled back, is open no more', async () => {
    const calls: string[] = [];
    await host.registerModule(recording(calls, 'main'));
    await host.registerModule(recording(calls, 'term', { renderMode: 'overlay' }));
    await host.registerModule(recording(calls, 'chat', { renderMode: 'overlay' }));
    await host.toggleOverlay('term');
    await host.toggleOverlay('chat');
    calls.length = 0;

    await host.unregisterModule('term');
    expect([...host.activeOverlays.value]).toEqual(['chat']);
    expect(calls).toEqual(['term:deactivate']);
    expect(host.isOverlayOpen('term')).toBe(false);

    // Toggled open while its registration is still under way, then rolled back by a failing hook.
    let fail!: (error: Error) => void;
    const registering = host.registerModule({
      id: 'late',
      name: 'Late',
      renderMode: 'overlay',
      onRegister: () => new Promise<void>((_, reject) => (fail = reject)),
    });
    await vi.waitFor(() => expect(fail).toBeTypeOf('function'));
    await host.toggleOverlay('late');
    expect(host.isOverlayOpen('late')).toBe(true);
    fail(new Error('no'));
    await expect(registering).rejects.toThrow('no');
    expect([...host.activeOverlays.value]).toEqual(['chat']);
  });

  it.each(['main', 'ghost'])('refuses to toggle %s, which is no overlay module', async (id) => {
    await host.registerModule({ id: 'main', name: 'Main' });
    await host.toggleOverlay(id);
    expect(console.warn).toHaveBeenCalledWith(`[ModuleRegistry] Cannot toggle non-overlay module: ${id}`);
    expect(host.activeOverlays.value.size).toBe(0);
  });
});
