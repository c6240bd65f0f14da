import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { failures, resetTable, rows, statements, storedSettings } from '../testing/pluginTable';
import { installPluginFetch, type PluginFetch } from '../testing/pluginFetch';
import { usePluginsStore } from './plugins';
import { generateId, useLocalPluginsStore } from './localPlugins';
import type { LocalPluginEntry } from '../types';

vi.mock('../../services/database', async () => await import('../testing/pluginTable'));

let warn: ReturnType<typeof vi.spyOn>;
let error: ReturnType<typeof vi.spyOn>;
let net: PluginFetch;

const SERVICE = 'http://localhost:4446';
const FOLDERS = `${SERVICE}/plugins/local/folders`;
const folderCalls = () =>
  net.requests
    .filter((r) => r.url.startsWith(FOLDERS))
    .map((r) => [r.init.method, r.init.body ? JSON.parse(String(r.init.body)).path : new URL(r.url).searchParams.get('path')]);

beforeEach(() => {
  vi.restoreAllMocks();
  resetTable();
  net = installPluginFetch();
  net.routes.set(FOLDERS, { body: { valid: true } });
  setActivePinia(createPinia());
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
  warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

/** The stores of a new page load over the same table. */
async function restart() {
  setActivePinia(createPinia());
  const plugins = usePluginsStore();
  const local = useLocalPluginsStore();
  await Promise.all([plugins.initialize(), local.initialize()]);
  return { plugins, local };
}

const devPlugin = (id: string, port = 5100): Omit<LocalPluginEntry, 'createdAt'> => ({
  id,
  name: id,
  description: '',
  icon: 'extension',
  containerId: id,
  containerPort: port,
  baseUrl: `http://localhost:${port}`,
  status: 'running',
  enabled: true,
  includesExample: true,
});

describe('plugins store: adding by address', () => {
  it.each([
    [
      'a GitHub address with .git',
      'https://github.com/Acme/My-Plugin.git',
      'github',
      'acme-my-plugin',
      'https://github.com/Acme/My-Plugin',
    ],
    ['a GitLab address', ' https://gitlab.com/group/tool ', 'gitlab', 'group-tool', 'https://gitlab.com/group/tool'],
    ['a container without a path', 'http://localhost:3001', 'container', 'local-localhost:3001', 'http://localhost:3001'],
    [
      'a container path with "/"',
      'http://127.0.0.1:4000/plugins/Hello/',
      'container',
      'local-hello',
      'http://127.0.0.1:4000/plugins/Hello/',
    ],
    ['the IPv6 loopback', 'http://[::1]:4000/x', 'container', 'local-x', 'http://[::1]:4000/x'],
    ['a loopback host without a scheme', 'localhost:3000/p', 'container', 'local-p', 'localhost:3000/p'],
    [
      'a foreign host with a port',
      'http://example.org:8080/p',
      'github',
      'plugin-httpexampleorg8080p',
      'http://example.org:8080/p',
    ],
    [
      'a foreign host named localhost.example',
      'https://localhost.example/p',
      'github',
      'plugin-tpslocalhostexamplep',
      'https://localhost.example/p',
    ],
  ])('%s', async (_label, address, sourceType, id, url) => {
    const store = usePluginsStore();
    const entry = await store.addPlugin(address);
    expect(entry).toMatchObject({ id, sourceType, url, branch: 'main', name: id, enabled: true, status: 'pending' });
    // Saved by the time it is handed back.
    expect(rows.get(id)).toMatchObject({ id, source_url: url, source: sourceType === 'container' ? 'local' : sourceType });
  });

  it('refuses the same address and a GitLab twin of a GitHub id', async () => {
    const store = usePluginsStore();
    await store.addPlugin('https://github.com/acme/my-plugin', 'dev');
    expect(await store.addPlugin('https://github.com/acme/my-plugin.git')).toBeNull();
    expect(warn).toHaveBeenCalledWith('[Plugins] Plugin already added:', 'https://github.com/acme/my-plugin');
    expect(await store.addPlugin('https://gitlab.com/acme/my-plugin')).toBeNull();
    expect(warn).toHaveBeenCalledWith('[Plugins] Plugin ID collision:', 'acme-my-plugin');
    expect(store.plugins.map((p) => [p.id, p.branch])).toEqual([['acme-my-plugin', 'dev']]);
  });

  it('adds a folder under its name, saved before it is handed back', async () => {
    const store = usePluginsStore();
    const entry = await store.addLocalPlugin('/Users/me/tools/My Plugin/');
    expect(entry).toMatchObject({
      id: 'local-my-plugin',
      name: 'My Plugin',
      sourceType: 'local',
      localPath: '/Users/me/tools/My Plugin',
      url: 'local:///Users/me/tools/My Plugin',
    });
    // The service, which reads only the folders it was told the user confirmed, was told first.
    expect(folderCalls()).toEqual([['POST', '/Users/me/tools/My Plugin']]);
    expect(storedSettings('local-my-plugin')).toMatchObject({ localPath: '/Users/me/tools/My Plugin', sourceType: 'local' });
    expect(await store.addLocalPlugin('/Users/me/tools/My Plugin')).toBeNull();
    expect(warn).toHaveBeenCalledWith('[Plugins] Local plugin already added:', '/Users/me/tools/My Plugin');
    expect(await store.addLocalPlugin('/elsewhere/my plugin')).toBeNull();
    expect(warn).toHaveBeenCalledWith('[Plugins] Plugin ID collision:', 'local-my-plugin');
    expect(folderCalls()).toHaveLength(1);
  });

  it('stores nothing for a folder the service refuses, and gives its reason', async () => {
    net.routes.set(FOLDERS, { status: 400, body: { error: 'No quorvel-plugin.json found in /' } });
    const store = usePluginsStore();
    await expect(store.addLocalPlugin('/')).rejects.toThrow('No quorvel-plugin.json found in /');
    expect(store.plugins).toEqual([]);
    expect(rows.size).toBe(0);
  });

  it('tells the service a removed folder plugin is gone, and nothing for other kinds', async () => {
    const store = usePluginsStore();
    await store.addLocalPlugin('/src/tools');
    await store.addPlugin('https://github.com/acme/tools');
    net.routes.set(`${FOLDERS}?path=${encodeURIComponent('/src/tools')}`, { body: { success: true } });
    await store.removePlugin('acme-tools');
    await store.removePlugin('local-tools');
    expect(folderCalls()).toEqual([
      ['POST', '/src/tools'],
      ['DELETE', '/src/tools'],
    ]);
    expect(rows.size).toBe(0);
  });
});

describe('the two stores share the plugins table', () => {
  it.each([
    ['an address', (s: ReturnType<typeof usePluginsStore>) => s.addPlugin('https://github.com/acme/tools'), 'acme-tools'],
    ['a folder', (s: ReturnType<typeof usePluginsStore>) => s.addLocalPlugin('/src/tools'), 'local-tools'],
  ])('refuses %s whose id a development plugin holds, and leaves its row alone', async (_label, add, id) => {
    const local = useLocalPluginsStore();
    await local.addPlugin(devPlugin(id));
    const before = rows.get(id);
    expect(await add(usePluginsStore())).toBeNull();
    expect(warn).toHaveBeenCalledWith('[Plugins] Plugin ID collision:', id);
    expect(rows.get(id)).toEqual(before);
  });

  it('lists each row once after a restart: development plugins, their address entries and settings rows apart', async () => {
    const plugins = usePluginsStore();
    const local = useLocalPluginsStore();
    await local.addPlugin(devPlugin('hello-world', 5100));
    await plugins.addPlugin('http://localhost:5100');
    await plugins.addLocalPlugin('/src/folder-plugin');
    rows.set('_user_settings_hello', {
      id: '_user_settings_hello',
      name: '_user_settings_hello',
      source: 'local',
      settings: '{"a":1}',
    });

    const after = await restart();
    expect(after.plugins.plugins.map((p) => [p.id, p.sourceType])).toEqual([
      ['local-localhost:5100', 'container'],
      ['local-folder-plugin', 'local'],
    ]);
    expect(after.local.plugins.map((p) => [p.id, p.baseUrl, p.status])).toEqual([
      ['hello-world', 'http://localhost:5100', 'stopped'],
    ]);
  });
});

describe('plugins store: rows', () => {
  it('round-trips an entry; statuses come back "pending" with the last error kept', async () => {
    const store = usePluginsStore();
    await store.addPlugin('https://github.com/acme/widgets', 'next');
    await store.updatePluginFromManifest('acme-widgets', {
      id: 'widgets',
      name: 'Widgets',
      version: '2.1.0',
      entry: 'dist/index.js',
      icon: 'widgets',
      description: 'Many widgets',
    });
    await store.setBundleHash('acme-widgets', 'ab'.repeat(32));
    await store.setPluginStatus('acme-widgets', 'error', 'Boom');
    const saved = { ...store.getPlugin('acme-widgets')! };

    const { plugins } = await restart();
    // The save stamps its own time.
    expect(plugins.plugins).toEqual([{ ...saved, status: 'pending', updatedAt: expect.any(Number) }]);
    expect(rows.get('acme-widgets')).toMatchObject({
      name: 'acme-widgets',
      display_name: 'Widgets',
      version: '2.1.0',
      source_ref: 'next',
      sandboxed: 1,
    });
  });

  it('stores an entry without a version as 0.0.0', async () => {
    await usePluginsStore().addPlugin('https://github.com/acme/bare');
    expect(rows.get('acme-bare')!.version).toBe('0.0.0');
  });

  it.each([
    ['error', 'pending'],
    ['loaded', 'loaded'],
  ] as const)('enabling an entry in status %s leaves it %s', async (status, expected) => {
    const store = usePluginsStore();
    await store.addPlugin('https://github.com/acme/toggle');
    await store.togglePlugin('acme-toggle');
    await store.setPluginStatus('acme-toggle', status);
    await store.togglePlugin('acme-toggle');
    expect(store.getPlugin('acme-toggle')).toMatchObject({ enabled: true, status: expected });
    expect(rows.get('acme-toggle')!.enabled).toBe(1);
  });

  it('writes a quick run of changes to a row once, as it is after the last of them', async () => {
    const store = usePluginsStore();
    await store.addPlugin('https://github.com/acme/quick');
    const saves = () => statements.filter((s) => s.sql.startsWith('INSERT') && s.params[0] === 'acme-quick').length;
    const before = saves();
    await Promise.all([
      store.setPluginStatus('acme-quick', 'loading'),
      store.updatePluginFromManifest('acme-quick', { id: 'quick', name: 'Quick', version: '1.2.0', entry: 'dist/index.js' }),
      store.setPluginStatus('acme-quick', 'loaded'),
    ]);
    expect(saves() - before).toBe(1);
    expect(rows.get('acme-quick')).toMatchObject({ display_name: 'Quick', version: '1.2.0' });
    expect(storedSettings('acme-quick')).toMatchObject({ status: 'loaded' });
  });

  it('holds the saves of held rows until they are let go, then writes each once as it is then', async () => {
    const store = usePluginsStore();
    await store.addPlugin('https://github.com/acme/held');
    await store.addPlugin('https://github.com/acme/free');
    const saves = (id: string) => statements.filter((s) => s.sql.startsWith('INSERT') && s.params[0] === id).length;
    const [held, free] = [saves('acme-held'), saves('acme-free')];
    const letGo = store.holdRowSaves(['acme-held']);
    const writes = [
      store.setPluginStatus('acme-held', 'loading'),
      store.updatePluginFromManifest('acme-held', { id: 'held', name: 'Held', version: '2.0.0', entry: 'dist/index.js' }),
      store.setPluginStatus('acme-free', 'loading'),
    ];
    await writes[2];
    writes.push(store.setPluginStatus('acme-held', 'loaded'));
    expect([saves('acme-held') - held, saves('acme-free') - free]).toEqual([0, 1]);
    letGo();
    letGo(); // a second call changes nothing
    await Promise.all(writes);
    expect(saves('acme-held') - held).toBe(1);
    expect([rows.get('acme-held')?.version, storedSettings('acme-held')?.status]).toEqual(['2.0.0', 'loaded']);
  });

  it('never writes a removed row back, whatever writes were still on their way', async () => {
    const store = usePluginsStore();
    await store.addPlugin('https://github.com/acme/gone');
    const writes = [
      store.setPluginStatus('acme-gone', 'loading'),
      store.setPluginStatus('acme-gone', 'loaded'),
      store.removePlugin('acme-gone'),
    ];
    await store.setPluginStatus('acme-gone', 'error', 'late');
    await Promise.all(writes);
    expect(rows.has('acme-gone')).toBe(false);
  });

  it('keeps working in memory when the table cannot be read or written', async () => {
    failures.read = true;
    const store = usePluginsStore();
    await store.initialize();
    expect(error).toHaveBeenCalledWith('[Plugins] Failed to load from SQLite:', expect.any(Error));
    failures.read = false;
    failures.write = true;
    const entry = await store.addPlugin('https://github.com/acme/offline');
    expect(entry?.id).toBe('acme-offline');
    expect(error).toHaveBeenCalledWith('[Plugins] Failed to save to SQLite:', expect.any(Error));
    await store.removePlugin('acme-offline');
    expect(error).toHaveBeenCalledWith('[Plugins] Failed to delete from SQLite:', expect.any(Error));
    expect(store.plugins).toEqual([]);
  });

  it('loads its rows once however often it is initialised', async () => {
    const store = usePluginsStore();
    await Promise.all([store.initialize(), store.initialize()]);
    await store.initialize();
    expect(vi.mocked(console.log).mock.calls).toEqual([['[Plugins] Initialized with', 0, 'plugins']]);
  });
});

describe('localPlugins store', () => {
  it.each([
    ['My Cool Plugin!', 'my-cool-plugin'],
    ['Hello World', 'hello-world'],
    ['  --A__b--  ', 'a-b'],
    ['2048 Game', '2048-game'],
  ])('proposes for %j the id %j', (name, id) => {
    expect(generateId(name)).toBe(id);
  });

  it('round-trips a development plugin; it comes back stopped', async () => {
    const local = useLocalPluginsStore();
    await local.addPlugin(devPlugin('hello-world', 5100));
    await local.setPluginStatus('hello-world', 'running');
    await local.updatePort('hello-world', 5200);
    await local.setEnabled('hello-world', false);
    const saved = { ...local.getPlugin('hello-world')! };
    expect(saved).toMatchObject({ baseUrl: 'http://localhost:5200', containerPort: 5200, lastStartedAt: expect.any(Number) });

    const after = await restart();
    expect(after.local.plugins).toEqual([{ ...saved, status: 'stopped' }]);
    expect(rows.get('hello-world')).toMatchObject({
      local_path: '/plugins/hello-world',
      source: 'local',
      version: '0.0.0',
      enabled: 0,
    });
  });

  it('saves an unchanged switch not at all, and names the creation while it runs', async () => {
    const local = useLocalPluginsStore();
    await local.addPlugin(devPlugin('quiet'));
    const count = rows.size;
    rows.clear();
    await local.setEnabled('quiet', true);
    expect(rows.size).toBe(0);
    expect(count).toBe(1);
    local.setCreating(true, 'Quiet');
    expect([local.isCreating, local.creatingPluginName]).toEqual([true, 'Quiet']);
    local.setCreating(false, 'Quiet');
    expect([local.isCreating, local.creatingPluginName]).toEqual([false, null]);
  });
});
