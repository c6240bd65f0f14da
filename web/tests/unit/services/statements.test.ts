import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installRecordingFetch, type RecordingFetch } from './recordingFetch';
import * as credentials from '../../../services/statements/credentials';
import * as plugins from '../../../services/statements/plugins';
import * as cache from '../../../services/statements/codeHostCache';
import * as environments from '../../../services/statements/environments';
import * as localRepos from '../../../services/statements/localRepositories';
import type { CachedProject } from '../../../services/records';

const NOW = '2026-03-04T05:06:07.089Z';
let fetch: RecordingFetch;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(NOW));
  fetch = installRecordingFetch((req) => ({ body: req.url.endsWith('/db/query') ? { rows: [] } : { changes: 1 } }));
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const CRED_COLS =
  'id, provider, provider_user_id, provider_username, provider_display_name, provider_email, provider_avatar_url, ' +
  'provider_account_type, access_token, refresh_token, token_expires_at, scopes, gitea_instance_url, created_at, updated_at, last_used_at';
const q16 = Array(16).fill('?').join(', ');
const ENV_COLS =
  'id, workspace_id, name, description, container_id, container_status, git_url, git_branch, repo_full_name, ' +
  'owner_login, owner_avatar_url, settings, error, created_at, updated_at, last_accessed_at';

type Case = [name: string, run: () => Promise<unknown>, path: string, sql: string, params: unknown[]];

const cases: Case[] = [
  ['listCredentialRecords', () => credentials.listCredentialRecords(), 'query', 'SELECT * FROM git_credentials', []],
  [
    'findCredentialRecord',
    () => credentials.findCredentialRecord('github', '42'),
    'query',
    'SELECT * FROM git_credentials WHERE provider = ? AND provider_user_id = ?',
    ['github', '42'],
  ],
  [
    'saveCredentialRecord sets updatedAt and a missing createdAt',
    () =>
      credentials.saveCredentialRecord({
        id: 'row-1',
        provider: 'github',
        providerUserId: '42',
        providerUsername: 'octo',
        providerDisplayName: '',
        providerAccountType: 'user',
        accessToken: 'gh-1',
        scopes: ['repo'],
      }),
    'execute',
    `INSERT OR REPLACE INTO git_credentials (${CRED_COLS}) VALUES (${q16})`,
    ['row-1', 'github', '42', 'octo', null, null, null, 'user', 'gh-1', null, null, '["repo"]', null, NOW, NOW, null],
  ],
  [
    'deleteCredentialRecord',
    () => credentials.deleteCredentialRecord('row-1'),
    'execute',
    'DELETE FROM git_credentials WHERE id = ?',
    ['row-1'],
  ],
  [
    'listPluginRecords',
    () => plugins.listPluginRecords(),
    'query',
    "SELECT * FROM plugins WHERE id NOT LIKE '\\_user\\_settings\\_%' ESCAPE '\\'",
    [],
  ],
  [
    'listLocalPluginRecords',
    () => plugins.listLocalPluginRecords(),
    'query',
    'SELECT * FROM plugins WHERE source = ?',
    ['local'],
  ],
  ['deletePluginRecord', () => plugins.deletePluginRecord('p1'), 'execute', 'DELETE FROM plugins WHERE id = ?', ['p1']],
  [
    'listProjectRecords',
    () => cache.listProjectRecords('acme'),
    'query',
    'SELECT * FROM gh_projects WHERE state = ? AND org_login = ?',
    ['OPEN', 'acme'],
  ],
  [
    'listRepositoryRecords',
    () => cache.listRepositoryRecords('acme'),
    'query',
    'SELECT * FROM gh_repositories WHERE owner_login = ?',
    ['acme'],
  ],
  ['listEnvironmentRecords', () => environments.listEnvironmentRecords(), 'query', 'SELECT * FROM environments', []],
  [
    'insertEnvironmentRecord is a plain INSERT',
    () =>
      environments.insertEnvironmentRecord({
        id: 'env-1',
        name: 'app',
        containerStatus: 'creating',
        gitBranch: 'main',
        owner: { login: 'octo' },
        settings: {},
      }),
    'execute',
    `INSERT INTO environments (${ENV_COLS}) VALUES (${q16})`,
    ['env-1', null, 'app', null, null, 'creating', null, 'main', null, 'octo', null, '{}', null, NOW, NOW, null],
  ],
  [
    'updateEnvironmentRecord with no present fields still sets updated_at',
    () => environments.updateEnvironmentRecord('env-1', { name: undefined }),
    'execute',
    'UPDATE environments SET updated_at = ? WHERE id = ?',
    [NOW, 'env-1'],
  ],
  [
    'updateEnvironmentRecord sets present fields in column order; null writes NULL',
    () =>
      environments.updateEnvironmentRecord('env-1', {
        lastAccessedAt: new Date(NOW),
        settings: { a: 1 },
        error: null as unknown as string,
        owner: { login: 'octo' },
        containerStatus: 'running',
        workspaceId: 'w',
      }),
    'execute',
    'UPDATE environments SET updated_at = ?, workspace_id = ?, container_status = ?, owner_login = ?, owner_avatar_url = ?, ' +
      'settings = ?, error = ?, last_accessed_at = ? WHERE id = ?',
    [NOW, 'w', 'running', 'octo', null, '{"a":1}', null, NOW, 'env-1'],
  ],
  [
    'updateEnvironmentRecord with owner null clears both owner columns',
    () => environments.updateEnvironmentRecord('env-1', { owner: null }),
    'execute',
    'UPDATE environments SET updated_at = ?, owner_login = ?, owner_avatar_url = ? WHERE id = ?',
    [NOW, null, null, 'env-1'],
  ],
  [
    'setEnvironmentRecordStatus keeps the error with status "error"',
    () => environments.setEnvironmentRecordStatus('env-1', 'error', 'clone failed'),
    'execute',
    'UPDATE environments SET container_status = ?, error = ?, updated_at = ? WHERE id = ?',
    ['error', 'clone failed', NOW, 'env-1'],
  ],
  [
    'setEnvironmentRecordStatus clears the error for other statuses',
    () => environments.setEnvironmentRecordStatus('env-1', 'running', 'stale'),
    'execute',
    'UPDATE environments SET container_status = ?, error = ?, updated_at = ? WHERE id = ?',
    ['running', null, NOW, 'env-1'],
  ],
  [
    'deleteEnvironmentRecord',
    () => environments.deleteEnvironmentRecord('env-1'),
    'execute',
    'DELETE FROM environments WHERE id = ?',
    ['env-1'],
  ],
  [
    'listLocalRepositoryRecords, newest first',
    () => localRepos.listLocalRepositoryRecords(),
    'query',
    'SELECT * FROM local_repositories ORDER BY last_accessed_at DESC',
    [],
  ],
  [
    'insertLocalRepositoryRecord takes the container id as id',
    () => localRepos.insertLocalRepositoryRecord({ name: 'n', path: 'container://c-1', isGitRepo: true, containerId: 'c-1' }),
    'execute',
    'INSERT INTO local_repositories (id, name, path, is_git_repo, default_branch, remote_url, container_id, added_at, last_accessed_at) ' +
      'VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)',
    ['c-1', 'n', 'container://c-1', 1, null, null, 'c-1', NOW, NOW],
  ],
  [
    'touchLocalRepositoryRecord',
    () => localRepos.touchLocalRepositoryRecord('c-1'),
    'execute',
    'UPDATE local_repositories SET last_accessed_at = ? WHERE id = ?',
    [NOW, 'c-1'],
  ],
  [
    'deleteLocalRepositoryRecord',
    () => localRepos.deleteLocalRepositoryRecord('c-1'),
    'execute',
    'DELETE FROM local_repositories WHERE id = ?',
    ['c-1'],
  ],
];

describe('statements', () => {
  it.each(cases)('%s', async (_name, run, path, sql, params) => {
    await run();
    expect(fetch.requests).toHaveLength(1);
    const req = fetch.last();
    expect(req.url).toBe(`http://localhost:4446/db/${path}`);
    expect(req.method).toBe('POST');
    expect(req.headers).toEqual({ 'content-type': 'application/json', 'x-user-id': 'default' });
    expect(req.body).toEqual({ sql, params });
  });

  it('insertLocalRepositoryRecord without a container id makes a UUID', async () => {
    const id = await localRepos.insertLocalRepositoryRecord({ name: 'n', path: '/p', isGitRepo: false });
    expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect((fetch.last().body as { params: unknown[] }).params[0]).toBe(id);
  });

  it('the mutating statements return the rows changed', async () => {
    fetch.reply(() => ({ body: { changes: 3 } }));
    expect(await environments.updateEnvironmentRecord('e', { name: 'x' })).toBe(3);
    expect(await environments.setEnvironmentRecordStatus('e', 'stopped')).toBe(3);
    expect(await localRepos.touchLocalRepositoryRecord('e')).toBe(3);
  });
});

describe('bulk saves of the code-host cache', () => {
  const project = (id: string): Omit<CachedProject, 'syncedAt'> => ({
    id,
    nodeId: `N_${id}`,
    number: 1,
    title: 'Board',
    orgLogin: 'acme',
    ownerType: 'Organization',
    public: false,
    state: 'OPEN',
    isTemplate: true,
    createdAt: new Date('2025-01-01T00:00:00.000Z'),
    updatedAt: new Date('2025-01-02T00:00:00.000Z'),
  });

  it('sends nothing for an empty list', async () => {
    await cache.saveProjectRecords([]);
    await cache.saveRepositoryRecords([]);
    expect(fetch.requests).toHaveLength(0);
  });

  it('puts every record in one transaction with the same sync time', async () => {
    await cache.saveProjectRecords([project('1'), project('2')]);
    expect(fetch.requests).toHaveLength(1);
    expect(fetch.last().url).toBe('http://localhost:4446/db/transaction');
    const { statements } = fetch.last().body as { statements: { sql: string; params: unknown[] }[] };
    const cols =
      'id, node_id, number, title, description, org_login, owner_type, public, state, is_template, created_at, updated_at, closed_at, synced_at';
    expect(statements.map((s) => s.sql)).toEqual(
      Array(2).fill(`INSERT OR REPLACE INTO gh_projects (${cols}) VALUES (${Array(14).fill('?').join(', ')})`),
    );
    expect(statements[0]!.params).toEqual([
      '1',
      'N_1',
      1,
      'Board',
      null,
      'acme',
      'Organization',
      0,
      'OPEN',
      1,
      '2025-01-01T00:00:00.000Z',
      '2025-01-02T00:00:00.000Z',
      null,
      NOW,
    ]);
    expect(statements[1]!.params.at(-1)).toBe(NOW);
  });
});
