import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { nextSessionName } from './sessionNaming';
import { DEFAULT_TERMINAL_SETTINGS } from './terminalTypes';

vi.mock('../../services', async () => await import('../host/testing/memorySettings'));

type Settings = typeof import('../host/testing/memorySettings');
let settings: Settings;
let store: ReturnType<typeof import('./terminalStore').useTerminalStore>;

beforeEach(async () => {
  vi.resetModules();
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
  settings = (await import('../../services')) as unknown as Settings;
  settings.reset();
  localStorage.clear();
  setActivePinia(createPinia());
  store = (await import('./terminalStore')).useTerminalStore();
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('naming rule', () => {
  const cases: [string, string[], string | undefined, string][] = [
    ['first terminal', [], undefined, 'Terminal 1'],
    ['after two', ['Terminal 1', 'Terminal 2'], undefined, 'Terminal 3'],
    ['gaps are not reused', ['Terminal 1', 'Terminal 3'], undefined, 'Terminal 4'],
    ['an empty repository name', ['Terminal 1'], '', 'Terminal 2'],
    ['a repository', ['Terminal 1'], 'org/api', 'api 1'],
    ['no slash', ['web 2'], 'web', 'web 3'],
    ['only exact "<base> <n>" names count', ['web 2x', 'web  3', 'web 0', 'web', 'Web 5', 'web -1'], 'acme/web', 'web 1'],
    ['a name with regex characters', ['c++ 1', 'cxx 7'], 'me/c++', 'c++ 2'],
    ['a name that is a pattern', ['a.b 1', 'axb 4'], 'a.b', 'a.b 2'],
    ['a trailing slash falls back to Terminal', ['Terminal 1'], 'acme/', 'Terminal 2'],
  ];
  it.each(cases)('%s', (_name, names, repo, expected) => {
    expect(nextSessionName(names, repo)).toBe(expected);
  });
});

describe('sessions', () => {
  it('creates, names, types and activates sessions', () => {
    store.createSession();
    store.createSession();
    const third = store.createSession();
    const api = store.createSession({ repoName: 'org/api' });
    const env = store.createSession({ environmentId: 'env1', name: 'Mine', cwd: '/w', initialCommand: 'ls' });
    expect(store.sessions.map((s) => s.name)).toEqual(['Terminal 1', 'Terminal 2', 'Terminal 3', 'api 1', 'Mine']);
    expect(third).toMatchObject({ type: 'local', state: 'disconnected', tmuxSessionId: undefined });
    expect(third.id).toMatch(/^term-\d+-[0-9a-z]{1,9}$/);
    expect(env).toMatchObject({ type: 'container', environmentId: 'env1', cwd: '/w', initialCommand: 'ls' });
    expect(env.tmuxSessionId).toMatch(/^sess-\d+-[0-9a-z]{1,13}$/);
    expect(store.createSession({ environmentId: 'env1', tmuxSessionId: 'given' }).tmuxSessionId).toBe('given');
    expect(api.repoName).toBe('org/api');
    expect(store.activeSessionId).toBe(store.sessions.at(-1)!.id);
    expect(store.tiledSessionIds).toEqual([]);
  });

  it('updates states, tmux ids and client counts; unknown ids change nothing', () => {
    vi.useFakeTimers({ now: 1000 });
    const s = store.createSession({ environmentId: 'e' });
    vi.setSystemTime(5000);
    store.updateSessionState(s.id, 'error', 'Boom');
    expect(store.sessions[0]).toMatchObject({ state: 'error', error: 'Boom', lastUsed: 5000 });
    store.updateSessionState(s.id, 'disconnected');
    expect(store.sessions[0]!.error).toBeUndefined();
    store.updateSessionTmuxId(s.id, '');
    expect(store.sessions[0]!.tmuxSessionId).toBe(s.tmuxSessionId);
    store.updateSessionTmuxId(s.id, 'sess-x');
    store.updateSessionClientCount(s.id, 3);
    store.renameSession(s.id, 'Renamed');
    expect(store.sessions[0]).toMatchObject({ tmuxSessionId: 'sess-x', wsClientCount: 3, name: 'Renamed' });
    store.updateSessionState('nope', 'connected');
    store.setActiveSession('nope');
    expect(store.activeSessionId).toBe('nope');
    expect(store.activeSession).toBeNull();
  });

  it('limits the layout to 4 tiled and 6 stacked panes; removing keeps what it should', () => {
    store.toggleLayoutMode();
    expect(store.layoutMode).toBe('tiled');
    const tiled = [1, 2, 3, 4].map(() => store.addTiledTerminal()!);
    expect(store.canAddTiledTerminal).toBe(false);
    expect(store.addTiledTerminal()).toBeUndefined();
    store.toggleLayoutMode();
    expect([store.maxTerminals, store.canAddTiledTerminal]).toEqual([6, true]);
    store.addTiledTerminal();
    store.addTiledTerminal();
    expect(store.addTiledTerminal()).toBeUndefined();
    // Back to tiled with six: all ids are kept, four are shown.
    store.toggleLayoutMode();
    expect([store.tiledCount, store.visibleCount, store.tiledSessions.length]).toEqual([6, 4, 4]);

    store.removeTiledTerminal(tiled[0]!.id);
    expect(store.sessions).toHaveLength(6);
    store.setActiveSession(tiled[1]!.id);
    store.removeSession(tiled[1]!.id);
    expect(store.tiledSessionIds).not.toContain(tiled[1]!.id);
    expect(store.activeSessionId).toBe(store.sessions.at(-1)!.id);
    for (const s of [...store.sessions]) store.removeSession(s.id);
    expect(store.activeSessionId).toBeNull();
  });

  it('search: an empty query does not trigger, clearing always does', () => {
    store.setGlobalSearch('');
    expect(store.globalSearchTrigger).toBe(0);
    store.searchNext();
    expect(store.globalSearchTrigger).toBe(0);
    store.setGlobalSearch('foo');
    store.searchPrev();
    expect([store.globalSearchTrigger, store.globalSearchDirection]).toEqual([2, 'prev']);
    store.searchNext();
    expect(store.globalSearchDirection).toBe('next');
    store.clearGlobalSearch();
    store.clearGlobalSearch();
    expect([store.globalSearchQuery, store.globalSearchTrigger]).toEqual(['', 5]);
  });

  it('exports the per-repository record; importing changes nothing', () => {
    expect(store.exportRepoState()).toEqual({
      tabs: [],
      layoutMode: 'stacked',
      splitDirection: 'horizontal',
      mainTerminalSide: 'left',
    });
    store.toggleSplitDirection();
    store.toggleMainTerminalSide();
    store.importRepoState({ tabs: [], layoutMode: 'tiled', splitDirection: 'horizontal', mainTerminalSide: 'left' }, 'env');
    store.importRepoState(null);
    expect(store.exportRepoState()).toEqual({
      tabs: [],
      layoutMode: 'stacked',
      splitDirection: 'vertical',
      mainTerminalSide: 'right',
    });
  });
});

describe('settings', () => {
  it('loads a stored record (encoded twice) over the defaults, once', async () => {
    settings.seed({ 'terminal-settings': JSON.stringify({ fontSize: 16 }) });
    await store.init();
    expect(store.settings).toEqual({ ...DEFAULT_TERMINAL_SETTINGS, fontSize: 16 });
    expect(store.isInitialized).toBe(true);
    settings.seed({ 'terminal-settings': JSON.stringify({ fontSize: 20 }) });
    await store.init();
    expect(store.settings.fontSize).toBe(16);
  });

  it.each([
    ['encoded once', { fontSize: 16 }],
    ['not JSON', 'nope'],
    ['a list', '[1]'],
  ])('a stored value %s fails the load: defaults stay and the token is not restored', async (_name, value) => {
    settings.seed({ 'terminal-settings': value });
    localStorage.setItem('quorvel-terminal-token', 't');
    localStorage.setItem('quorvel-terminal-token-expiry', String(Date.now() + 3600_000));
    await store.init();
    expect(store.settings).toEqual(DEFAULT_TERMINAL_SETTINGS);
    expect(store.terminalToken).toBeNull();
    expect(store.isInitialized).toBe(true);
    expect(console.error).toHaveBeenCalledWith('[Terminal] Failed to load settings:', expect.any(Error));
  });

  it('stores the whole record as JSON text; a failed write reaches the caller', async () => {
    await store.updateSettings({ theme: 'monokai' });
    expect(settings.stored('terminal-settings')).toBe(JSON.stringify({ ...DEFAULT_TERMINAL_SETTINGS, theme: 'monokai' }));
    await store.resetSettings();
    expect(JSON.parse(settings.stored('terminal-settings') as string)).toEqual(DEFAULT_TERMINAL_SETTINGS);
    settings.failures.write = true;
    await expect(store.updateSettings({ fontSize: 20 })).rejects.toThrow('write failed');
    expect(store.settings.fontSize).toBe(20);
  });

  it('keeps the token with its expiry in browser storage; it counts as valid until 5 minutes before', () => {
    vi.useFakeTimers({ now: 1_000_000 });
    expect(store.hasValidToken()).toBe(false);
    store.setToken('t', 600);
    expect([localStorage.getItem('quorvel-terminal-token'), localStorage.getItem('quorvel-terminal-token-expiry')]).toEqual([
      't',
      '1600000',
    ]);
    vi.setSystemTime(1_000_000 + 299_999);
    expect(store.hasValidToken()).toBe(true);
    vi.setSystemTime(1_000_000 + 300_000);
    expect(store.hasValidToken()).toBe(false);
  });
});
