// The page's service access against the real workspace service on a loopback port.
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { serviceAvailable, startWorkspaceService, type RunningService } from './workspaceService';
import type { FileChangeEvent } from '../../../services/fileChange';

let service: RunningService;
let s: Awaited<ReturnType<typeof loadPageServices>>;

async function loadPageServices(port: number) {
  vi.resetModules();
  vi.doMock('../../../app/buildSettings', () => ({
    CLOUD_SERVICE_URL: `http://localhost:${port}`,
    CONTAINER_MANAGER_PORT: String(port),
    NATIVE_BACKEND_HOST: '127.0.0.1',
    NATIVE_BACKEND_PORT: String(port),
    TERMINAL_PROXY_HOST: 'localhost',
    TERMINAL_PROXY_PORT: '4445',
  }));
  return {
    ...(await import('../../../services/settings')),
    ...(await import('../../../services/statements/credentials')),
    ...(await import('../../../services/statements/environments')),
    ...(await import('../../../services/statements/localRepositories')),
    ...(await import('../../../services/statements/plugins')),
    ...(await import('../../../services/statements/codeHostCache')),
    ...(await import('../../../services/stores/accounts')),
    ...(await import('../../../services/stores/quorvelAuth')),
    ...(await import('../../../services/clients/files')),
    ...(await import('../../../services/clients/containers')),
    ...(await import('../../../services/fileWatcher')),
    // As at start-up: the request helpers read the linked user's token through a provider.
    ...(await import('../../../app/start/providers')),
  };
}

// Generous limits: the service builds its offline code host (git repositories) on first use.
describe.skipIf(!serviceAvailable())('against the workspace service', { timeout: 240_000 }, () => {
  beforeAll(async () => {
    service = await startWorkspaceService(location.origin);
    await fetch(`http://localhost:${service.port}/health`);
    s = await loadPageServices(service.port);
    setActivePinia(createPinia());
    s.registerProviders();
    for (const level of ['log', 'warn'] as const) vi.spyOn(console, level).mockImplementation(() => {});
  }, 60_000);

  afterAll(async () => {
    vi.restoreAllMocks();
    await service?.stop();
  });

  it('round-trips settings through /db', async () => {
    await s.setSetting('theme', 'dark');
    await s.setSettings({
      editorFontSize: 16,
      moduleUiStates: { code: { leftPanelOpen: true, rightPanelWidth: 320 } },
      nul: null,
    });
    await s.setSetting('undef', undefined);
    expect(await s.getSetting('theme')).toBe('dark');
    expect(await s.getSettingOr('nul', 'x')).toBeNull();
    expect(await s.getSetting('undef')).toBeNull();
    // Several at once, in the order asked for: none for a key without a row, null for a null value.
    expect(await s.getSettings(['editorFontSize', 'missing', 'nul', 'theme', 'theme'])).toEqual([
      16,
      undefined,
      null,
      'dark',
      'dark',
    ]);
    expect(await s.getSettings([])).toEqual([]);
    expect(await s.getAllSettings()).toMatchObject({
      theme: 'dark',
      editorFontSize: 16,
      moduleUiStates: { code: { leftPanelOpen: true, rightPanelWidth: 320 } },
    });
    await s.deleteSetting('theme');
    expect(await s.getSetting('theme')).toBeUndefined();
    await expect(s.getSetting("x' OR '1'='1")).resolves.toBeUndefined();
  });

  it('the statements fit the service schema', async () => {
    const now = new Date();
    await s.insertEnvironmentRecord({
      id: 'env-1',
      name: 'app',
      containerStatus: 'creating',
      gitBranch: 'main',
      settings: { a: 1 },
    });
    await expect(
      s.insertEnvironmentRecord({ id: 'env-1', name: 'again', containerStatus: 'creating', gitBranch: 'main', settings: {} }),
    ).rejects.toThrow(/UNIQUE|constraint/i);
    expect(
      await s.updateEnvironmentRecord('env-1', { owner: { login: 'octo' }, repoFullName: 'octo/app', lastAccessedAt: now }),
    ).toBe(1);
    expect(await s.setEnvironmentRecordStatus('env-1', 'error', 'clone failed')).toBe(1);
    const [env] = await s.listEnvironmentRecords();
    expect(env).toMatchObject({
      id: 'env-1',
      owner: { login: 'octo' },
      containerStatus: 'error',
      error: 'clone failed',
      settings: { a: 1 },
    });
    expect(env!.lastAccessedAt).toEqual(now);

    const id = await s.insertLocalRepositoryRecord({ name: 'n', path: 'container://c-9', isGitRepo: true, containerId: 'c-9' });
    expect(await s.touchLocalRepositoryRecord(id)).toBe(1);
    expect((await s.listLocalRepositoryRecords()).map((r) => r.id)).toEqual(['c-9']);

    const plugin = { id: 'p', name: 'p', version: '1', source: 'local', enabled: true, sandboxed: true };
    await s.savePluginRecord(plugin);
    await s.savePluginRecord({ ...plugin, id: '_user_settings_p', source: 'github' });
    // Only the settings rows are left out, not ids that merely have their shape.
    await s.savePluginRecord({ ...plugin, id: 'auser-settings-x', source: 'github' });
    expect((await s.listPluginRecords()).map((p) => p.id).sort()).toEqual(['auser-settings-x', 'p']);
    expect((await s.listLocalPluginRecords()).map((p) => p.id)).toEqual(['p']);

    await s.saveProjectRecords([
      {
        id: 'PVT_1',
        nodeId: 'N',
        number: 1,
        title: 'T',
        orgLogin: 'acme',
        ownerType: 'Organization',
        public: false,
        state: 'OPEN',
        isTemplate: false,
        createdAt: now,
        updatedAt: now,
      },
      {
        id: 'PVT_2',
        nodeId: 'N',
        number: 2,
        title: 'T',
        orgLogin: 'acme',
        ownerType: 'Organization',
        public: false,
        state: 'CLOSED',
        isTemplate: false,
        createdAt: now,
        updatedAt: now,
      },
    ]);
    expect((await s.listProjectRecords('acme')).map((p) => p.id)).toEqual(['PVT_1']);
  });

  it('signs in with the device flow of the offline code host', async () => {
    const accounts = s.useAccountsStore();
    const { userCode } = await accounts.startGitHubAuth();
    expect(userCode).toMatch(/^[A-Z]{4}-[A-Z]{4}$/);
    let account = null;
    for (let i = 0; i < 5 && !account; i++) account = await accounts.pollDeviceFlow();
    expect(account).toMatchObject({ login: 'demo-user', type: 'user' });
    expect(accounts.accounts.map((a) => [a.login, a.type])).toEqual([
      ['demo-user', 'user'],
      ['demo-org', 'organization'],
    ]);
    expect(s.useQuorvelAuthStore().isAuthenticated).toBe(true);
    // The token reaches no log line of the service.
    expect(service.output.join('')).not.toContain(account!.token);
  });

  it('delivers a file created in an environment through /ws/files', async () => {
    await s.createContainer('env-ws');
    const watcher = new s.FileWatcher({ isZelvo: () => false, socketUrl: () => `ws://localhost:${service.port}/ws/files` });
    const batches: FileChangeEvent[][] = [];
    watcher.onFileChange((b) => batches.push(b));
    await watcher.subscribe('env-ws');
    // The service confirms before it sends changes; wait for its watch to be ready.
    await vi.waitFor(() => expect(console.log).toHaveBeenCalledWith('[FileWatcher] Subscribed to:', 'env-ws'));
    await s.filesApi.writeFile('env-ws', 'notes/todo.md', '# todo\n');
    expect(fs.existsSync(path.join(service.home, 'Quorvel', 'env-ws', 'notes', 'todo.md'))).toBe(true);
    await vi.waitFor(() => expect(batches.flat().map((e) => [e.type, e.path])).toContainEqual(['add', 'notes/todo.md']));
    watcher.unsubscribe();
  });

  it('a file call after a service restart gets a new token in place of the one the service forgot', async () => {
    s.useAccountsStore().accounts = [
      { id: '9', login: 'octo', name: 'Octo', type: 'user', token: 'gh-restart', endpoint: 'github.com' },
    ];
    await s.createContainer('env-restart');
    await s.filesApi.writeFile('env-restart', 'a.txt', 'written before');
    await service.restart();
    await expect(s.filesApi.readFile('env-restart', 'a.txt')).resolves.toMatchObject({ content: 'written before' });
  });
});
