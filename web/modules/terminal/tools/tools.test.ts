import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { installRecordingFetch, type RecordingFetch } from '../../../tests/unit/services/recordingFetch';

vi.mock('../../../services', async () => await import('../../host/testing/memorySettings'));

type Settings = typeof import('../../host/testing/memorySettings');
let settings: Settings;
let store: ReturnType<typeof import('../terminalStore').useTerminalStore>;
let fetch: RecordingFetch;

beforeEach(async () => {
  vi.resetModules();
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
  settings = (await import('../../../services')) as unknown as Settings;
  settings.reset();
  setActivePinia(createPinia());
  store = (await import('../terminalStore')).useTerminalStore();
  fetch = installRecordingFetch();
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const KEY = 'terminal-enabled-tools';

describe('credential tools in the store', () => {
  it('detects with every tool in table order, and lets only available tools be switched on', async () => {
    fetch.reply(() => ({ body: { available: ['claude', 'ssh'] } }));
    await expect(store.detectAvailableTools()).resolves.toEqual(['claude', 'ssh']);
    const sent = fetch.last();
    expect(sent).toMatchObject({ url: 'http://localhost:4446/tools/detect', method: 'POST' });
    const { tools } = sent.body as { tools: { id: string; mounts: unknown[] }[] };
    expect(tools.map((t) => t.id)).toEqual(['claude', 'gh', 'docker', 'aws', 'gcloud', 'kube', 'ssh']);
    expect(tools[1]!.mounts).toEqual([{ hostPath: '~/.config/gh', containerPath: '/home/developer/.config/gh', readOnly: true }]);
    expect(
      store
        .getToolsWithStatus()
        .filter((t) => t.available)
        .map((t) => t.id),
    ).toEqual(['claude', 'ssh']);

    expect(await store.toggleTool('ssh', true)).toBe(true);
    expect(await store.toggleTool('claude', true)).toBe(true);
    expect(await store.toggleTool('ssh', true)).toBe(true);
    expect(await store.toggleTool('gh', true)).toBe(false);
    expect(await store.toggleTool('nope', true)).toBe(false);
    expect(await store.toggleTool('nope', false)).toBe(false);
    expect(store.enabledTools).toEqual(['ssh', 'claude']);
    // Stored as the JSON text of the list, which the table encodes once more.
    expect(settings.stored(KEY)).toBe('["ssh","claude"]');
    expect(store.getEnabledMounts()).toEqual([
      { hostPath: '~/.ssh', containerPath: '/home/developer/.ssh', readOnly: true },
      { hostPath: '~/.claude', containerPath: '/home/developer/.claude', readOnly: false },
    ]);
  });

  it('switches off a tool that is not available', async () => {
    settings.seed({ [KEY]: '["gh","ssh","gone"]' });
    await store.loadEnabledTools();
    expect(store.enabledTools).toEqual(['gh', 'ssh', 'gone']);
    expect(store.getEnabledMounts().map((m) => m.hostPath)).toEqual(['~/.config/gh', '~/.ssh']);
    expect(await store.toggleTool('gh', false)).toBe(true);
    expect(settings.stored(KEY)).toBe('["ssh","gone"]');
  });

  it('keeps the earlier availability after a failed detection, and shows its text', async () => {
    fetch.reply(() => ({ body: { available: ['aws'] } }));
    await store.detectAvailableTools();
    fetch.reply(() => ({ status: 500, body: { error: 'down' } }));
    await expect(store.detectAvailableTools()).resolves.toEqual([]);
    expect(store.availableTools).toEqual(['aws']);
    expect(store.toolDetectionError).toBe('Failed to detect tools');
    expect(store.detectingTools).toBe(false);
    fetch.reply(() => ({ body: {} }));
    await store.detectAvailableTools();
    expect([store.availableTools, store.toolDetectionError]).toEqual([[], null]);
  });

  it.each([
    ['encoded only once', ['gh']],
    ['not a list', '{"gh":true}'],
    ['a list of other things', '[1,2]'],
    ['not JSON', 'gh,ssh'],
  ])('leaves the list alone when the stored row is %s', async (_name, value) => {
    store.enabledTools = ['ssh'];
    settings.seed({ [KEY]: value });
    await store.loadEnabledTools();
    expect(store.enabledTools).toEqual(['ssh']);
  });
});

describe('restarting the container', () => {
  const mounts = [{ hostPath: '~/.ssh', containerPath: '/home/developer/.ssh', readOnly: true }];
  const restart = async () => (await import('./restartContainer')).restartContainer('env-1', mounts);

  it('stops, records the mounts and starts, in this order', async () => {
    await expect(restart()).resolves.toBeNull();
    expect(fetch.requests.map((r) => `${r.method} ${r.url}`)).toEqual([
      'POST http://localhost:4446/containers/env-1/stop',
      'PUT http://localhost:4446/containers/env-1/mounts',
      'POST http://localhost:4446/containers/env-1/start',
    ]);
    expect(fetch.requests[1]!.body).toEqual({ mounts });
    expect(console.log).toHaveBeenCalledWith('[TerminalTools] Container restarted with new mounts');
  });

  it('still starts after a 500 in the middle, and reports the service text', async () => {
    fetch.reply((req) =>
      req.method === 'PUT' ? { status: 500, body: { error: 'Mount 1 is not known' } } : { body: { success: true } },
    );
    await expect(restart()).resolves.toBe('Mount 1 is not known');
    expect(fetch.requests.map((r) => r.url.split('/').pop())).toEqual(['stop', 'mounts', 'start']);
    expect(console.error).toHaveBeenCalledWith('[TerminalTools] Failed to restart container:', new Error('Mount 1 is not known'));
    expect(console.log).not.toHaveBeenCalledWith('[TerminalTools] Container restarted with new mounts');
  });

  it.each([
    ['a failed stop', () => ({ status: 404, body: { error: 'Container not found: env-1' } }), 'Container not found: env-1'],
    [
      'a network failure',
      () => {
        throw new TypeError('Failed to fetch');
      },
      'Failed to fetch',
    ],
  ])('sends nothing after %s', async (_name, reply, text) => {
    fetch.reply(reply);
    await expect(restart()).resolves.toBe(text);
    expect(fetch.requests).toHaveLength(1);
  });

  it('reports a failed start without a body by its status', async () => {
    fetch.reply((req) => (req.url.endsWith('/start') ? { status: 503, text: '' } : { body: {} }));
    await expect(restart()).resolves.toBe('Container start failed (HTTP 503)');
  });
});
