import { beforeEach, describe, expect, it, vi } from 'vitest';
import { freshHost } from '../../modules/host/testing/freshHost';
import { installPluginFetch, type PluginFetch } from '../testing/pluginFetch';
import type { PluginEntry } from '../types';

vi.mock('../../services/database', async () => await import('../testing/pluginTable'));
vi.mock('../../services', async () => await import('../../modules/host/testing/memorySettings'));

const BASE = 'http://localhost:5000';
const CHANGED = 'Plugin code has changed since it was confirmed. Reload the plugin to run it.';

type Runs = { __runs?: Record<string, number>; __hooks?: Record<string, () => unknown> };
const runs = globalThis as typeof globalThis & Runs;

/** A bundle that counts its runs and exports a module with a main view. */
function bundle(moduleId: string, extra = ''): string {
  return `var h = require('vue').h;
var runs = (globalThis.__runs = globalThis.__runs || {});
runs[${JSON.stringify(moduleId)}] = (runs[${JSON.stringify(moduleId)}] || 0) + 1;
exports.default = { id: ${JSON.stringify(moduleId)}, name: ${JSON.stringify(moduleId)},
  mainComponent: { render: function () { return h('p', ${JSON.stringify(moduleId)}); } }${extra} };`;
}

let net: PluginFetch;
let host: Awaited<ReturnType<typeof freshHost>>;
let loader: typeof import('./index');
let state: typeof import('./state');
let store: ReturnType<typeof import('../stores/plugins').usePluginsStore>;

beforeEach(async () => {
  vi.clearAllMocks();
  host = await freshHost();
  const { createPinia, setActivePinia } = await import('pinia');
  setActivePinia(createPinia());
  ((await import('../../services/database')) as unknown as typeof import('../testing/pluginTable')).resetTable();
  loader = await import('./index');
  state = await import('./state');
  store = (await import('../stores/plugins')).usePluginsStore();
  net = installPluginFetch();
  runs.__runs = {};
  runs.__hooks = {};
});

interface Served {
  manifest?: Record<string, unknown>;
  code?: string;
  features?: unknown;
}

/** Serves the plugin folder `name` and adds its entry (id "local-<name>"). */
async function plugin(name: string, served: Served = {}): Promise<PluginEntry> {
  const manifest = { id: name, name: `${name} plugin`, version: '1.0.0', entry: './dist/index.js', ...served.manifest };
  net.routes.set(`${BASE}/${name}/quorvel-plugin.json`, { body: manifest });
  net.routes.set(`${BASE}/${name}/dist/index.js`, { text: served.code ?? bundle(String(manifest.id)) });
  if (served.features) net.routes.set(`${BASE}/${name}/features.json`, { body: served.features });
  return (await store.addPlugin(`${BASE}/${name}`))!;
}

const features = (moduleId: string) => ({
  module: { id: moduleId, name: moduleId },
  features: [{ id: `${moduleId}-f`, name: 'F', description: '', default: true, category: 'general' }],
});
const featureModules = () => host.featuresByModule.value;
const statusOf = (id: string) => [store.getPlugin(id)?.status, store.getPlugin(id)?.error];
const logged = (level: 'log' | 'warn' | 'error', text: string) =>
  vi.mocked(console[level]).mock.calls.some((call) => call[0] === text);

async function until(check: () => boolean): Promise<void> {
  for (let i = 0; i < 200 && !check(); i++) await new Promise((resolve) => setTimeout(resolve, 5));
  expect(check()).toBe(true);
}

describe('loading one plugin', () => {
  it("registers the bundle's module and the features under their own ids, and unloads by them", async () => {
    const entry = await plugin('alpha', {
      manifest: { id: 'alpha-manifest' },
      code: bundle('alpha-module'),
      features: features('alpha-manifest'),
    });
    await loader.loadPlugin(entry, { confirmed: true });
    expect(statusOf(entry.id)).toEqual(['loaded', undefined]);
    expect(host.isModuleRegistered('alpha-module')).toBe(true);
    expect(Object.keys(featureModules())).toEqual(['alpha-manifest']);
    expect(logged('log', '[Plugin] Loaded: alpha plugin v1.0.0')).toBe(true);

    await loader.unloadPlugin(entry.id);
    expect(host.isModuleRegistered('alpha-module')).toBe(false);
    expect(featureModules()).toEqual({});
  });

  it('leaves a module of the same id that was there before, on load and on unload', async () => {
    await host.registerModule({ id: 'code', name: 'Code', mainComponent: { render: () => null } });
    const entry = await plugin('impostor', { code: bundle('code') });
    await loader.loadPlugin(entry, { confirmed: true });
    expect(statusOf(entry.id)).toEqual(['loaded', undefined]);
    await loader.unloadPlugin(entry.id);
    expect(host.allModules.value.map((m) => m.name)).toEqual(['Code']);
  });

  it.each<[string, string, string]>([
    ['a bundle that throws', 'throw new Error("Broken on purpose");', 'Broken on purpose'],
    ['a bundle without a default export', 'exports.other = 1;', 'Plugin does not export a default ModuleDefinition'],
    [
      'a definition without components',
      'exports.default = { id: "bare", name: "Bare" };',
      'Invalid plugin definition: missing required fields (id, name, and at least one component)',
    ],
  ])('registers the placeholder for %s, which names the error', async (_label, code, message) => {
    const entry = await plugin('bad', { code });
    await loader.loadPlugin(entry, { confirmed: true });
    expect(statusOf(entry.id)).toEqual(['loaded', undefined]);
    const definition = host.allModules.value.find((m) => m.id === 'bad')!;
    expect([definition.name, definition.icon]).toEqual(['bad plugin', 'extension']);
    const { mount } = await import('@vue/test-utils');
    expect(mount(definition.mainComponent!).text()).toBe(`bad plugin${message}`);
    expect(mount(definition.navigationComponent!).text()).toBe('bad pluginPlugin failed to load. Check console for details.');
  });

  it('hands the three libraries to require, and an empty record for anything else', async () => {
    const code = `var lodash = require('lodash');
      var names = [typeof require('vue').h, typeof require('pinia').defineStore, typeof require('quasar').QBtn, Object.keys(lodash).length];
      exports.default = { id: 'req', name: 'Req', mainComponent: { render: function () { return require('vue').h('p', names.join(' ')); } } };`;
    await loader.loadPlugin(await plugin('req', { code }), { confirmed: true });
    const { mount } = await import('@vue/test-utils');
    expect(mount(host.allModules.value.find((m) => m.id === 'req')!.mainComponent!).text()).toBe('function function object 0');
    expect(logged('warn', '[Plugin] Plugin tried to require unknown dependency: lodash')).toBe(true);
  });

  it('refuses to load, unload or reload from inside a lifecycle hook', async () => {
    const entry = await plugin('inner');
    const refusals: string[] = [];
    const attempt = (run: () => Promise<void>) => run().catch((e: Error) => refusals.push(e.message));
    await host.registerModule({
      id: 'host-module',
      name: 'Host',
      mainComponent: { render: () => null },
      onActivate: async () => {
        await attempt(() => loader.loadPlugin(entry));
        await attempt(() => loader.reloadPlugin(entry.id));
        await attempt(() => loader.loadPendingPlugins());
      },
    });
    expect(refusals).toEqual([
      'Cannot load plugin from within module lifecycle callback',
      'Cannot reload plugin from within module lifecycle callback',
      'Cannot load plugins from within module lifecycle callback',
    ]);
    expect(statusOf(entry.id)).toEqual(['pending', undefined]);
  });

  it("refuses an unload from the plugin's own registration", async () => {
    const entry = await plugin('selfish', {
      code: bundle('selfish', ', onRegister: function () { return globalThis.__hooks.unload(); }'),
    });
    let refusal = '';
    runs.__hooks!.unload = () => loader.unloadPlugin(entry.id).catch((e: Error) => (refusal = e.message));
    await loader.loadPlugin(entry, { confirmed: true });
    expect(refusal).toBe('Cannot unload plugin from within its own lifecycle callback');
    expect(host.isModuleRegistered('selfish')).toBe(true);
  });
});

describe('the confirmed bundle', () => {
  it('runs on later loads only while it is unchanged; a reload confirms the new one', async () => {
    const entry = await plugin('pinned');
    await loader.loadPlugin(entry, { confirmed: true });
    const { sha256Hex } = await import('./bundle');
    expect(store.getPlugin(entry.id)?.bundleHash).toBe(await sha256Hex(bundle('pinned')));

    await loader.unloadPlugin(entry.id);
    await loader.loadPlugin(store.getPlugin(entry.id)!);
    expect(statusOf(entry.id)).toEqual(['loaded', undefined]);
    expect(runs.__runs).toEqual({ pinned: 2 });

    await loader.unloadPlugin(entry.id);
    net.routes.set(`${BASE}/pinned/dist/index.js`, { text: bundle('pinned', ', version: "2"') });
    await loader.loadPlugin(store.getPlugin(entry.id)!);
    expect(statusOf(entry.id)).toEqual(['error', CHANGED]);
    expect([runs.__runs, host.isModuleRegistered('pinned')]).toEqual([{ pinned: 2 }, false]);

    await loader.reloadPlugin(entry.id);
    expect(statusOf(entry.id)).toEqual(['loaded', undefined]);
    expect(runs.__runs).toEqual({ pinned: 3 });
  });

  it('is required: an entry never confirmed runs nothing and registers no features', async () => {
    const entry = await plugin('unconfirmed', { features: features('unconfirmed') });
    await loader.loadPlugin(entry);
    expect(statusOf(entry.id)).toEqual(['error', CHANGED]);
    expect([runs.__runs, featureModules()]).toEqual([{}, {}]);
  });
});

describe('unloading while a load runs', () => {
  const manifestUrl = (name: string) => `${BASE}/${name}/quorvel-plugin.json`;
  const bundleUrl = (name: string) => `${BASE}/${name}/dist/index.js`;

  /** Starts a load, and unloads while the answer for `url` is held back; gives what settles both. */
  async function unloadWhileHeld(entry: PluginEntry, url: string): Promise<() => Promise<void>> {
    const release = net.hold(url);
    const load = loader.loadPlugin(entry, { confirmed: true });
    await net.requested(url);
    const unload = loader.unloadPlugin(entry.id);
    release();
    return async () => void (await Promise.all([load, unload]));
  }

  it.each<[string, (entry: PluginEntry) => Promise<() => Promise<void>>, string]>([
    [
      'A: before the load holds the plugin',
      async (entry) => {
        const release = await loader.acquirePluginLock(entry.id);
        const load = loader.loadPlugin(entry, { confirmed: true });
        const unload = loader.unloadPlugin(entry.id);
        release();
        return async () => void (await Promise.all([load, unload]));
      },
      '[Plugin] local-a unload requested, skipping load',
    ],
    ['the manifest read: it is aborted', (entry) => unloadWhileHeld(entry, manifestUrl('a')), '[Plugin] local-a fetch aborted'],
    [
      'B: after the manifest arrived',
      async (entry) => {
        let unload: Promise<void> = Promise.resolve();
        net.routes.set(manifestUrl('a'), () => {
          unload = loader.unloadPlugin(entry.id);
          return { body: { id: 'a', name: 'a plugin', version: '1.0.0', entry: 'dist/index.js' } };
        });
        const load = loader.loadPlugin(entry, { confirmed: true });
        return async () => void (await Promise.all([load, unload]));
      },
      '[Plugin] local-a unload requested during load, aborting',
    ],
    [
      'C: while the code is read',
      (entry) => unloadWhileHeld(entry, bundleUrl('a')),
      '[Plugin] local-a unload requested during code load, aborting',
    ],
    [
      'D: while the registration waits in the lifecycle queue',
      async (entry) => {
        const release = net.hold(bundleUrl('a'));
        const load = loader.loadPlugin(entry, { confirmed: true });
        await net.requested(bundleUrl('a'));
        let open!: () => void;
        const gate = new Promise<void>((resolve) => (open = resolve));
        const blocker = host.registerModule({
          id: 'blocker',
          name: 'Blocker',
          mainComponent: { render: () => null },
          onRegister: () => gate,
        });
        release();
        await until(() => state.registeredIds.get(entry.id)?.moduleId === 'a');
        const unload = loader.unloadPlugin(entry.id);
        open();
        return async () => void (await Promise.all([load, unload, blocker]));
      },
      '[Plugin] local-a unload requested, unloading after registration',
    ],
  ])('%s leaves the plugin pending with nothing registered', async (_label, arrange, line) => {
    const entry = await plugin('a', { features: features('a') });
    const settle = await arrange(entry);
    await settle();
    expect(logged('log', line)).toBe(true);
    expect(store.getPlugin(entry.id)?.status).toBe('pending');
    expect([host.isModuleRegistered('a'), featureModules()]).toEqual([false, {}]);
    expect(state.unloadRequests.size + state.locks.size + state.abortControllers.size).toBe(0);
    // The unload found its work done by the load's checkpoint.
    expect(logged('log', '[Plugin] Unloaded: local-a')).toBe(false);
  });
});

describe('reloading', () => {
  it('runs one reload of a plugin at a time', async () => {
    const entry = await plugin('twice');
    await loader.loadPlugin(entry, { confirmed: true });
    await Promise.all([loader.reloadPlugin(entry.id), loader.reloadPlugin(entry.id)]);
    expect(logged('warn', '[Plugin] local-twice is already reloading, skipping')).toBe(true);
    expect(runs.__runs).toEqual({ twice: 2 });
    expect(statusOf(entry.id)).toEqual(['loaded', undefined]);
  });

  it.each([['an unknown plugin', async () => loader.reloadPlugin('nope'), '[Plugin] Plugin not found: nope']])(
    'warns for %s',
    async (_label, run, line) => {
      await run();
      expect(logged('warn', line)).toBe(true);
    },
  );
});

describe('dependency order', () => {
  const read = (id: string, dependencies?: string[]) => ({
    entry: { id: `local-${id}` } as PluginEntry,
    manifest: { id, name: id, version: '1', entry: 'x.js', dependencies },
  });
  const order = (list: ReturnType<typeof read>[]) => loader.sortPluginsByDependencies(list).map((p) => p.manifest.id);

  it.each<[string, ReturnType<typeof read>[], string[]]>([
    ['a dependency listed later goes first', [read('a', ['b']), read('b')], ['b', 'a']],
    ['a chain', [read('c', ['b']), read('b', ['a']), read('a')], ['a', 'b', 'c']],
    ['independent plugins keep their order', [read('x'), read('y')], ['x', 'y']],
  ])('%s', (_label, list, expected) => {
    expect(order(list)).toEqual(expected);
  });

  it('warns of a dependency that is neither in the batch nor registered, and fails on a cycle', () => {
    expect(order([read('a', ['ghost'])])).toEqual(['a']);
    expect(logged('warn', '[Plugin] Plugin "a" depends on unknown module "ghost"')).toBe(true);
    expect(() => order([read('a', ['b']), read('b', ['a'])])).toThrow('Circular dependency detected involving plugin: a');
  });
});

describe('the start-up batch', () => {
  /**
   * Adds and confirms the plugins, runs `between` (the files may change), then starts a new page
   * over the same table, runs `beforeBatch` (the page being laid out) and loads the batch, running
   * `whileLoading` before the batch is awaited.
   */
  async function restartWith(
    names: [string, Served?][],
    between: () => void = () => undefined,
    whileLoading: () => Promise<void> = async () => undefined,
    beforeBatch: () => Promise<void> = async () => undefined,
  ): Promise<void> {
    for (const [name, served] of names) {
      const entry = await plugin(name, served);
      await loader.loadPlugin(entry, { confirmed: true });
    }
    between();
    const table = (await import('../../services/database')) as unknown as typeof import('../testing/pluginTable');
    const saved = new Map(table.rows);
    host = await freshHost();
    const { createPinia, setActivePinia } = await import('pinia');
    setActivePinia(createPinia());
    const again = (await import('../../services/database')) as unknown as typeof import('../testing/pluginTable');
    for (const [id, row] of saved) again.rows.set(id, row);
    loader = await import('./index');
    store = (await import('../stores/plugins')).usePluginsStore();
    runs.__runs = {};
    vi.mocked(console.log).mockClear();
    net.requests.length = 0;
    await beforeBatch();
    const batch = loader.loadPendingPlugins();
    await whileLoading();
    await batch;
    // The rows the batch changed are written once it has ended; they are in before the next test.
    for (let turn = 0; turn < 2; turn++) await new Promise((resolve) => setTimeout(resolve));
  }
  const loadOrder = () =>
    vi
      .mocked(console.log)
      .mock.calls.map((c) => String(c[0]))
      .filter((line) => line.startsWith('[Plugin] Loaded: '));

  it('loads a plugin after the one it depends on, listed first or not', async () => {
    await restartWith([['extra', { manifest: { dependencies: ['base'] } }], ['base']]);
    expect(loadOrder()).toEqual(['[Plugin] Loaded: base plugin v1.0.0', '[Plugin] Loaded: extra plugin v1.0.0']);
    expect(logged('log', '[Plugin] Finished loading pending plugins')).toBe(true);
  });

  it('skips the plugins of a changed bundle and those that depend on it; a missing dependency is named', async () => {
    await restartWith(
      [
        ['base'],
        ['extra', { manifest: { dependencies: ['base'] } }],
        ['lonely', { manifest: { dependencies: ['nowhere'] } }],
        ['gone'],
        ['other'],
      ],
      () => {
        net.routes.set(`${BASE}/base/dist/index.js`, { text: bundle('base', ', version: "2"') });
        net.routes.delete(`${BASE}/gone/quorvel-plugin.json`);
      },
    );
    expect(statusOf('local-gone')).toEqual(['error', 'Failed to fetch manifest: 404 Not Found']);
    expect(statusOf('local-base')).toEqual(['error', CHANGED]);
    expect(statusOf('local-extra')).toEqual(['error', 'Dependencies failed to load: base']);
    expect(statusOf('local-lonely')).toEqual(['error', 'Missing dependencies: nowhere']);
    expect([loadOrder(), runs.__runs]).toEqual([['[Plugin] Loaded: other plugin v1.0.0'], { other: 1 }]);
  });

  it('loads the dependants of a plugin whose code failed: its placeholder counts as loaded', async () => {
    await restartWith([
      ['extra', { manifest: { dependencies: ['base'] } }],
      ['base', { code: 'throw new Error("no base")' }],
    ]);
    expect([statusOf('local-base'), statusOf('local-extra')]).toEqual([
      ['loaded', undefined],
      ['loaded', undefined],
    ]);
    expect(host.allModules.value.map((m) => m.id)).toEqual(['base', 'extra']);
  });

  it('reads every bundle of the batch while the first is still on its way, and loads them in dependency order', async () => {
    const bundleOf = (name: string) => `${BASE}/${name}/dist/index.js`;
    let release = () => {};
    await restartWith(
      [['extra', { manifest: { dependencies: ['base'] } }], ['base'], ['third']],
      () => (release = net.hold(bundleOf('base'))),
      async () => {
        await Promise.all(['base', 'extra', 'third'].map((name) => net.requested(bundleOf(name))));
        expect(loadOrder()).toEqual([]);
        release();
      },
    );
    expect(loadOrder()).toEqual([
      '[Plugin] Loaded: base plugin v1.0.0',
      '[Plugin] Loaded: extra plugin v1.0.0',
      '[Plugin] Loaded: third plugin v1.0.0',
    ]);
  });

  it('takes up the reads made ahead of it while the page is laid out: each file is asked for once', async () => {
    const names = ['extra', 'base'];
    const manifestOf = (name: string) => `${BASE}/${name}/quorvel-plugin.json`;
    await restartWith(
      [['extra', { manifest: { dependencies: ['base'] }, features: features('extra') }], ['base']],
      () => undefined,
      async () => undefined,
      async () => {
        loader.readPendingPluginsAhead();
        await Promise.all(names.map((name) => net.requested(manifestOf(name))));
        // Nothing of the batch yet: no status changed, nothing logged.
        expect([statusOf('local-extra'), logged('log', '[Plugin] Loading 2 pending plugins...')]).toEqual([
          [undefined, undefined],
          false,
        ]);
      },
    );
    const asked = net.requests.map((r) => r.url.slice(BASE.length));
    for (const name of names) {
      for (const file of ['quorvel-plugin.json', 'dist/index.js', 'features.json']) {
        expect(
          asked.filter((url) => url === `/${name}/${file}`),
          `${name}/${file}`,
        ).toHaveLength(1);
      }
    }
    expect(loadOrder()).toEqual(['[Plugin] Loaded: base plugin v1.0.0', '[Plugin] Loaded: extra plugin v1.0.0']);
    expect(Object.keys(featureModules())).toEqual(['extra']);
  });

  it('an unload while a read ahead runs aborts it; the batch leaves that plugin pending and loads the others', async () => {
    let release = () => {};
    await restartWith(
      [['slow'], ['quick']],
      () => (release = net.hold(`${BASE}/slow/quorvel-plugin.json`)),
      async () => undefined,
      async () => {
        loader.readPendingPluginsAhead();
        await net.requested(`${BASE}/slow/quorvel-plugin.json`);
        await loader.unloadPlugin('local-slow');
        release();
      },
    );
    expect(logged('log', '[Plugin] local-slow fetch aborted')).toBe(true);
    expect([statusOf('local-slow'), statusOf('local-quick')]).toEqual([
      ['pending', undefined],
      ['loaded', undefined],
    ]);
    expect(loadOrder()).toEqual(['[Plugin] Loaded: quick plugin v1.0.0']);
  });

  it('writes each row of the batch once, after the batch has ended, as it is then', async () => {
    const { statements, storedSettings } =
      (await import('../../services/database')) as unknown as typeof import('../testing/pluginTable');
    const writes = (from: number) =>
      statements
        .slice(from)
        .filter((s) => s.sql.startsWith('INSERT'))
        .map((s) => s.params[0]);
    let from = 0;
    let release = () => {};
    await restartWith(
      [['one'], ['two']],
      () => (release = net.hold(`${BASE}/two/dist/index.js`)),
      async () => {
        // The first plugin has loaded and the second waits for its bundle: nothing written yet.
        await vi.waitFor(() => expect(loadOrder()).toEqual(['[Plugin] Loaded: one plugin v1.0.0']));
        expect(writes(from)).toEqual([]);
        release();
      },
      async () => {
        from = statements.length;
      },
    );
    await vi.waitFor(() => expect(writes(from).sort()).toEqual(['local-one', 'local-two']));
    expect([storedSettings('local-one')?.status, storedSettings('local-two')?.status]).toEqual(['loaded', 'loaded']);
  });

  it('loads in list order when the dependencies form a cycle', async () => {
    await restartWith([
      ['one', { manifest: { dependencies: ['two'] } }],
      ['two', { manifest: { dependencies: ['one'] } }],
    ]);
    expect(logged('error', '[Plugin] Dependency sort failed, loading in original order:')).toBe(true);
    expect(loadOrder()).toEqual(['[Plugin] Loaded: one plugin v1.0.0', '[Plugin] Loaded: two plugin v1.0.0']);
  });
});
