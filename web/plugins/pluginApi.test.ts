import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { ALL_OWNERS, LOCAL_OWNER, useGlobalStore } from '../app/stores/global';
import { useCodeModuleStore } from '../modules/code/codeStore';
import { activeModuleId, waitForLifecycle } from '../modules/host/moduleRegistry';
import { useAccountsStore } from '../services/stores/accounts';
import { createPluginApi, installPluginApi, type QuorvelPluginApi } from './pluginApi';
import { installPluginFetch, type PluginFetch } from './testing/pluginFetch';

vi.mock('../services', async () => await import('../modules/host/testing/memorySettings'));

let pinia: Pinia;
let api: QuorvelPluginApi;
let net: PluginFetch;

beforeEach(() => {
  vi.restoreAllMocks();
  pinia = createPinia();
  setActivePinia(pinia);
  api = createPluginApi(pinia);
  net = installPluginFetch();
  localStorage.clear();
  activeModuleId.value = '';
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
});

/** Selects a repository of environment `environmentId` and opens `openProject` in the code store. */
function select(environmentId: string | undefined, openProject: string | null) {
  useGlobalStore().currentRepository = { path: 'repo', name: 'repo', isGitRepo: true, environmentId };
  const code = useCodeModuleStore();
  code.currentProjectId = openProject;
  const openFile = vi.spyOn(code, 'openFile').mockResolvedValue(undefined as never);
  return openFile;
}

describe('__quorvel.openFile', () => {
  it.each<[string, string | undefined, string | null, string | undefined, string[] | null, unknown[] | null]>([
    ['a path in the selected repository', 'env-1', 'env-1', undefined, ['env-1', 'src/a.ts'], null],
    ['a path in a given project that is open', 'env-1', 'env-2', 'env-2', ['env-2', 'src/a.ts'], null],
    ['no repository selected', undefined, null, undefined, null, ['[PluginAPI] No project selected']],
    ['a project other than the open one', 'env-1', 'env-1', 'env-9', null, ['[PluginAPI] Project is not open:', 'env-9']],
    [
      'a selection the code module has not opened yet',
      'env-1',
      null,
      undefined,
      null,
      ['[PluginAPI] Project is not open:', 'env-1'],
    ],
  ])('%s', async (_label, selected, open, given, opened, warning) => {
    const openFile = select(selected, open);
    await api.openFile('src/a.ts', given);
    if (opened) {
      expect(openFile).toHaveBeenCalledWith(...opened);
      await waitForLifecycle();
      expect(activeModuleId.value).toBe('code');
    } else {
      expect(openFile).not.toHaveBeenCalled();
      expect(activeModuleId.value).toBe('');
      expect(console.warn).toHaveBeenCalledWith(...warning!);
    }
  });
});

describe('__quorvel selection', () => {
  it.each([
    ['All Owners', ALL_OWNERS, null],
    ['Local', LOCAL_OWNER, null],
    ['a linked account', { id: 'u1', login: 'alice', name: 'Alice', type: 'user' }, 'alice-token'],
  ])('gives the token of %s', (_label, owner, token) => {
    useAccountsStore().accounts = [
      { id: 'u1', login: 'alice', name: 'Alice', type: 'user', token: 'alice-token', endpoint: 'github.com' },
    ];
    useGlobalStore().currentOwner = { ...owner };
    expect(api.getGitHubToken()).toBe(token);
    expect(api.getGitHubUsername()).toBe(owner.login);
  });

  it('gives the selected environment, or nothing, and switches modules', async () => {
    expect([api.getProjectId(), api.getGitHubToken(), api.getGitHubUsername()]).toEqual([undefined, null, null]);
    select('env-1', 'env-1');
    expect(api.getProjectId()).toBe('env-1');
    api.switchModule('browser');
    await waitForLifecycle();
    expect(activeModuleId.value).toBe('browser');
  });

  it('is installed on the window once the boot step runs', () => {
    installPluginApi(pinia);
    expect(Object.keys(window.__quorvel!).sort()).toEqual([
      'getGitHubToken',
      'getGitHubUsername',
      'getPluginSettings',
      'getProjectId',
      'openFile',
      'savePluginSettings',
      'switchModule',
    ]);
    expect(console.log).toHaveBeenCalledWith('[PluginAPI] Exposed Quorvel API for plugins');
  });
});

describe('__quorvel plugin settings', () => {
  const URL_AB = 'http://localhost:4446/plugins/a%2Fb/settings';

  it("reads and writes at the local service with the id encoded and the build's credential", async () => {
    net.routes.set(URL_AB, { body: { settings: { theme: 'dark' } } });
    expect(await api.getPluginSettings('a/b')).toEqual({ theme: 'dark' });
    await api.savePluginSettings('a/b', { theme: 'light' });
    expect(net.requests.map((r) => [r.url, r.init.method ?? 'GET', new Headers(r.init.headers).get('Authorization')])).toEqual([
      [URL_AB, 'GET', 'Bearer default'],
      [URL_AB, 'PUT', 'Bearer default'],
    ]);
    expect(JSON.parse(String(net.requests[1]!.init.body))).toEqual({ settings: { theme: 'light' } });
  });

  it('sends a stored plugin token instead', async () => {
    localStorage.setItem('quorvel-token', 'terminal-token');
    net.routes.set(URL_AB, { body: { settings: null } });
    expect(await api.getPluginSettings('a/b')).toBeNull();
    expect(new Headers(net.requests[0]!.init.headers).get('Authorization')).toBe('Bearer terminal-token');
  });

  it.each<[string, { status?: number; statusText?: string } | 'network', unknown]>([
    ['a refusal', { status: 401, statusText: 'Unauthorized' }, null],
    ['a network failure', 'network', '[PluginAPI] Failed to get plugin settings:'],
  ])('reads null after %s', async (_label, answer, logged) => {
    net.routes.set(URL_AB, answer === 'network' ? () => Promise.reject(new TypeError('Failed to fetch')) : answer);
    expect(await api.getPluginSettings('a/b')).toBeNull();
    if (logged) expect(console.error).toHaveBeenCalledWith(logged, expect.any(TypeError));
  });

  it('fails a refused save with the status text the service sent', async () => {
    net.routes.set(URL_AB, { status: 500, statusText: 'Disk Full' });
    await expect(api.savePluginSettings('a/b', {})).rejects.toThrow('Failed to save settings: Disk Full');
    expect(console.error).toHaveBeenCalledWith('[PluginAPI] Failed to save plugin settings:', expect.any(Error));
  });
});
