import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { reactive } from 'vue';
import { installRecordingFetch, type RecordedRequest, type RecordingFetch } from './recordingFetch';
import * as db from '../../../services/database';
import * as settings from '../../../services/settings';
import * as prefs from '../../../services/preferences';
import { getRepoKey } from '../../../services/repoKey';
import { loadRepoModuleState, repoStateKey, saveRepoModuleState } from '../../../services/repoState';

// A settings table kept by the fake service: key -> value text (or null).
let table: Map<string, string | null>;
let fetch: RecordingFetch;

function settingsService(req: RecordedRequest) {
  const body = req.body as { sql: string; params: unknown[]; statements?: { sql: string; params: unknown[] }[] };
  const apply = ({ sql, params }: { sql: string; params: unknown[] }) => {
    if (sql.startsWith('INSERT OR REPLACE INTO settings')) table.set(params[0] as string, params[1] as string | null);
    else if (sql.startsWith('DELETE FROM settings')) table.delete(params[0] as string);
  };
  if (req.url.endsWith('/db/transaction')) {
    body.statements!.forEach(apply);
    return { body: { success: true } };
  }
  if (req.url.endsWith('/db/execute')) {
    apply(body);
    return { body: { changes: 1 } };
  }
  if (body.sql === 'SELECT value FROM settings WHERE key = ?') {
    const key = body.params[0] as string;
    return { body: { rows: table.has(key) ? [{ value: table.get(key) }] : [] } };
  }
  if (body.sql === 'SELECT key, value FROM settings') {
    return { body: { rows: [...table].map(([key, value]) => ({ key, value })) } };
  }
  return { status: 400, body: { error: `unexpected ${body.sql}` } };
}

beforeEach(() => {
  table = new Map();
  fetch = installRecordingFetch(settingsService);
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('database helpers', () => {
  const errors: [
    string,
    () => Promise<unknown>,
    { status: number; body?: unknown; text?: string },
    string | typeof SyntaxError,
  ][] = [
    ['query error text', () => db.dbQuery('SELECT 1'), { status: 400, body: { error: 'no such table: x' } }, 'no such table: x'],
    ['query fallback', () => db.dbQuery('SELECT 1'), { status: 500, body: { message: 'ignored' } }, 'Query failed'],
    ['execute fallback', () => db.dbExecute('DELETE FROM x'), { status: 500, body: {} }, 'Execute failed'],
    ['transaction fallback', () => db.dbTransaction([]), { status: 500, body: {} }, 'Transaction failed'],
    ['a failure body that is no JSON', () => db.dbQuery('SELECT 1'), { status: 500, text: 'oops' }, SyntaxError],
  ];
  it.each(errors)('%s', async (_name, run, reply, expected) => {
    fetch.reply(() => reply);
    if (typeof expected === 'string') await expect(run()).rejects.toThrow(new Error(expected));
    else await expect(run()).rejects.toBeInstanceOf(expected);
  });

  it('dbQueryOne gives the first row or nothing', async () => {
    fetch.reply(() => ({ body: { rows: [{ a: 1 }, { a: 2 }] } }));
    expect(await db.dbQueryOne('SELECT a FROM t')).toEqual({ a: 1 });
    fetch.reply(() => ({ body: { rows: [] } }));
    expect(await db.dbQueryOne('SELECT a FROM t')).toBeUndefined();
    expect(fetch.last().body).toEqual({ sql: 'SELECT a FROM t', params: [] });
  });
});

describe('settings accessors', () => {
  it('round-trips values; null stays null and beats the default; undefined stores NULL', async () => {
    await settings.setSetting('n', 14);
    await settings.setSetting('obj', reactive({ a: [1, { b: 'c' }] }));
    await settings.setSetting('nul', null);
    await settings.setSetting('undef', undefined);
    expect(table.get('undef')).toBeNull();
    expect(await settings.getSetting('n')).toBe(14);
    expect(await settings.getSetting('obj')).toEqual({ a: [1, { b: 'c' }] });
    expect(await settings.getSetting('nul')).toBeNull();
    expect(await settings.getSetting('undef')).toBeNull();
    expect(await settings.getSettingOr('nul', 'dflt')).toBeNull();
    expect(await settings.getSettingOr('missing', 'dflt')).toBe('dflt');
    expect(await settings.getSetting('missing')).toBeUndefined();
  });

  it('returns a stored value that is no JSON as its text', async () => {
    table.set('raw', 'abc');
    expect(await settings.getSetting('raw')).toBe('abc');
    expect(await settings.getAllSettings()).toEqual({ raw: 'abc' });
  });

  it('setSetting writes the exact statement with the time of writing', async () => {
    vi.useFakeTimers({ toFake: ['Date'], now: new Date('2026-01-02T03:04:05.006Z') });
    await expect(settings.setSetting('theme', 'dark')).resolves.toBe('theme');
    expect(fetch.last().body).toEqual({
      sql: 'INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES (?, ?, ?)',
      params: ['theme', '"dark"', '2026-01-02T03:04:05.006Z'],
    });
    await settings.deleteSetting('theme');
    expect(fetch.last().body).toEqual({ sql: 'DELETE FROM settings WHERE key = ?', params: ['theme'] });
  });

  it('setSettings sends one transaction with one time stamp, and nothing for an empty map', async () => {
    await settings.setSettings({});
    expect(fetch.requests).toHaveLength(0);
    await settings.setSettings({ a: 1, b: { c: true } });
    expect(fetch.requests).toHaveLength(1);
    const { statements } = fetch.last().body as { statements: { sql: string; params: unknown[] }[] };
    expect(statements.map((s) => s.params.slice(0, 2))).toEqual([
      ['a', '1'],
      ['b', '{"c":true}'],
    ]);
    expect(new Set(statements.map((s) => s.params[2])).size).toBe(1);
    expect(await settings.getAllSettings()).toEqual({ a: 1, b: { c: true } });
  });

  it('typed accessors use their keys and defaults', async () => {
    expect(
      await Promise.all([
        prefs.getTheme(),
        prefs.getEditorFontSize(),
        prefs.getEditorAutoSave(),
        prefs.getTelemetryEnabled(),
        prefs.getRecentReposEnabled(),
        prefs.getRecentReposCount(),
        prefs.getRecentReposList(),
      ]),
    ).toEqual(['system', 14, true, false, true, 5, []]);
    // One font size for the General and the Editor page: the code editor's key.
    await prefs.setEditorFontSize(18);
    expect(table.get(settings.SETTINGS_KEYS.CODE_FONT_SIZE)).toBe('18');
    expect(table.get('code-fontSize')).toBe('18');
  });

  it.each([
    ["the code editor's key", { 'code-fontSize': '16', editorFontSize: '20' }, 16],
    ["the older key of the General page when the editor's holds none", { editorFontSize: '20' }, 20],
    ['the default for values that are no size', { 'code-fontSize': 'null', editorFontSize: '"big"' }, 14],
  ])('reads the editor font size from %s', async (_name, stored, size) => {
    for (const [key, value] of Object.entries(stored)) table.set(key, value);
    expect(await prefs.getEditorFontSize()).toBe(size);
  });
});

describe('recent repositories', () => {
  const entry = (path: string) => ({ path, name: path, ownerId: 'octo', ownerName: 'Octo' });

  it('puts the newest first, moves a known path to the front with a new time, keeps the count', async () => {
    vi.useFakeTimers({ toFake: ['Date'], now: new Date('2026-01-01T00:00:00.000Z') });
    for (const p of ['a', 'b', 'c']) await prefs.addRecentRepo(entry(p));
    vi.setSystemTime(new Date('2026-01-01T00:01:00.000Z'));
    await prefs.addRecentRepo(entry('a'));
    const list = await prefs.getRecentReposList();
    expect(list.map((e) => e.path)).toEqual(['a', 'c', 'b']);
    expect(list[0]!.accessedAt).toBe('2026-01-01T00:01:00.000Z');
    expect(list[1]!.accessedAt).toBe('2026-01-01T00:00:00.000Z');
  });

  it('a lower count shortens the list at the next addition only', async () => {
    for (const p of ['a', 'b', 'c', 'd']) await prefs.addRecentRepo(entry(p));
    await prefs.setRecentReposCount(2);
    expect(await prefs.getRecentReposList()).toHaveLength(4);
    await prefs.addRecentRepo({ ...entry('local:/x'), ownerId: 'local', ownerName: 'Local' });
    expect((await prefs.getRecentReposList()).map((e) => e.path)).toEqual(['local:/x', 'd']);
  });
});

describe('getRepoKey', () => {
  const cases: [string, Parameters<typeof getRepoKey>[0], string | null][] = [
    ['https remote', { remoteUrl: 'https://github.com/acme/app.git' }, 'acme/app'],
    ['https remote without .git', { remoteUrl: 'https://github.com/acme/app' }, 'acme/app'],
    ['ssh remote', { remoteUrl: 'git@github.com:acme/app.git' }, 'acme/app'],
    ['name containing .git', { remoteUrl: 'https://github.com/acme/app.github.io.git' }, 'acme/app.github.io'],
    ['another host with nested groups', { remoteUrl: 'https://gitlab.example.com/group/sub/tool.git' }, 'sub/tool'],
    ['remote wins over path', { remoteUrl: 'https://github.com/a/b', path: '/x/y', name: 'y' }, 'a/b'],
    ['path and name', { path: '/Users/me/work/app', name: 'app' }, 'work/app'],
    ['path with trailing slash', { path: '/Users/me/work/app/', name: 'app' }, 'work/app'],
    ['container path', { path: 'container://abc', name: 'n' }, 'local/n'],
    ['single segment path', { path: 'app', name: 'app' }, 'local/app'],
    ['no remote and no name', { path: '/Users/me/app' }, null],
    ['nothing', {}, null],
  ];
  it.each(cases)('%s', (_name, repository, key) => {
    expect(getRepoKey(repository)).toBe(key);
  });
});

describe('per-repository module state', () => {
  it('is kept under repo:<key>:<module>:state and logged', async () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    expect(repoStateKey('acme/app', 'code', 'state')).toBe('repo:acme/app:code:state');
    await saveRepoModuleState('acme/app', 'terminal', { tabs: [1] });
    expect([...table.keys()]).toEqual(['repo:acme/app:terminal:state']);
    expect(log).toHaveBeenCalledWith('[RepoContext] Saved terminal state for:', 'acme/app');
    expect(await loadRepoModuleState('acme/app', 'terminal')).toEqual({ tabs: [1] });
    expect(await loadRepoModuleState('acme/app', 'browser')).toBeUndefined();
  });
});
