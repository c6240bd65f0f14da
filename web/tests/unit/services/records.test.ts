import { describe, expect, it } from 'vitest';
import * as r from '../../../services/records';
import type { ColumnSpec } from '../../../services/rowMapping';

const T1 = new Date('2025-05-06T07:08:09.010Z');
const T2 = new Date('2025-06-07T08:09:10.011Z');

function rowOf(columns: readonly ColumnSpec[], params: unknown[]): Record<string, unknown> {
  return Object.fromEntries(columns.map(([column], i) => [column, params[i]]));
}

const credential: r.GitCredential = {
  id: 'row-1',
  provider: 'gitea',
  providerUserId: '7',
  providerUsername: 'octo',
  providerDisplayName: 'Octo Cat',
  providerEmail: 'o@example.com',
  providerAvatarUrl: 'https://a/7.png',
  providerAccountType: 'organization',
  accessToken: 'tok',
  refreshToken: 'ref',
  tokenExpiresAt: T2,
  scopes: ['repo', 'read:org'],
  giteaInstanceUrl: 'https://git.example.com',
  createdAt: T1,
  updatedAt: T2,
  lastUsedAt: T1,
};

const plugin: r.PluginRecord = {
  id: 'p',
  name: 'p',
  displayName: 'P',
  description: 'd',
  version: '1.0.0',
  source: 'github',
  sourceUrl: 'u',
  sourceRef: 'main',
  localPath: '/x',
  containerId: 'c',
  enabled: true,
  sandboxed: false,
  author: 'a',
  homepage: 'h',
  license: 'MIT',
  keywords: ['k'],
  permissions: { fs: true },
  settings: { icon: 'x' },
  installedAt: T1,
  updatedAt: T2,
  lastEnabledAt: T2,
};

const project: r.CachedProject = {
  id: 'PVT_1',
  nodeId: 'N1',
  number: 3,
  title: 'Roadmap',
  description: 'desc',
  orgLogin: 'acme',
  ownerType: 'User',
  public: true,
  state: 'CLOSED',
  isTemplate: false,
  createdAt: T1,
  updatedAt: T2,
  closedAt: T2,
  syncedAt: T1,
};

const repository: r.CachedRepository = {
  id: 99,
  nodeId: 'R1',
  name: 'app',
  fullName: 'acme/app',
  ownerLogin: 'acme',
  ownerAvatarUrl: 'av',
  ownerType: 'Organization',
  private: true,
  fork: false,
  description: 'd',
  cloneUrl: 'c',
  sshUrl: 's',
  htmlUrl: 'h',
  defaultBranch: 'main',
  language: 'TS',
  stargazersCount: 0,
  forksCount: 2,
  openIssuesCount: 0,
  archived: false,
  disabled: true,
  pushedAt: T2,
  createdAt: T1,
  updatedAt: T2,
  syncedAt: T1,
  isShared: true,
};

const environment: r.EnvironmentRecord = {
  id: 'env',
  workspaceId: 'w',
  name: 'app',
  description: 'd',
  containerId: 'c',
  containerStatus: 'running',
  gitUrl: 'https://github.com/acme/app.git',
  gitBranch: 'main',
  repoFullName: 'acme/app',
  owner: { login: 'acme', avatarUrl: 'av' },
  settings: { a: [1] },
  error: 'e',
  createdAt: T1,
  updatedAt: T2,
  lastAccessedAt: T2,
};

const localRepository: r.LocalRepositoryRecord = {
  id: 'c-1',
  name: 'n',
  path: 'container://c-1',
  isGitRepo: true,
  defaultBranch: 'main',
  remoteUrl: 'git@x:y/z.git',
  containerId: 'c-1',
  addedAt: T1,
  lastAccessedAt: T2,
};

type RoundTrip = [string, object, readonly ColumnSpec[], (x: never) => unknown[], (row: Record<string, unknown>) => unknown];
const tables: RoundTrip[] = [
  ['git_credentials', credential, r.GIT_CREDENTIAL_COLUMNS, r.credentialToParams, r.credentialFromRow],
  ['plugins', plugin, r.PLUGIN_COLUMNS, r.pluginToParams, r.pluginFromRow],
  ['gh_projects', project, r.PROJECT_COLUMNS, r.projectToParams, r.projectFromRow],
  ['gh_repositories', repository, r.REPOSITORY_COLUMNS, r.repositoryToParams, r.repositoryFromRow],
  ['environments', environment, r.ENVIRONMENT_COLUMNS, r.environmentToParams, r.environmentFromRow],
  ['local_repositories', localRepository, r.LOCAL_REPOSITORY_COLUMNS, r.localRepositoryToParams, r.localRepositoryFromRow],
];

describe('row mapping', () => {
  it.each(tables)('%s: a full record survives the round trip', (_t, record, columns, toParams, fromRow) => {
    const params = toParams(record as never);
    expect(params).toHaveLength(columns.length);
    expect(fromRow(rowOf(columns, params))).toEqual(record);
  });

  it('column counts match the tables', () => {
    expect(tables.map(([t, , c]) => [t, c.length])).toEqual([
      ['git_credentials', 16],
      ['plugins', 21],
      ['gh_projects', 14],
      ['gh_repositories', 25],
      ['environments', 16],
      ['local_repositories', 9],
    ]);
  });

  it('writes times as ISO text, booleans as 1/0, lists and objects as JSON, empty optional text as NULL', () => {
    const row = rowOf(r.PLUGIN_COLUMNS, r.pluginToParams({ ...plugin, description: '', author: undefined, enabled: false }));
    expect(row).toMatchObject({
      installed_at: '2025-05-06T07:08:09.010Z',
      enabled: 0,
      sandboxed: 0,
      keywords: '["k"]',
      permissions: '{"fs":true}',
      settings: '{"icon":"x"}',
      description: null,
      author: null,
    });
  });

  it('reads only 1 as true, NULL and empty optional text as absent, keeps optional counts of 0', () => {
    const row = rowOf(r.REPOSITORY_COLUMNS, r.repositoryToParams(repository));
    Object.assign(row, {
      private: '1',
      fork: 2,
      archived: true,
      disabled: 1,
      description: '',
      language: null,
      forks_count: null,
    });
    const read = r.repositoryFromRow(row);
    expect([read.private, read.fork, read.archived, read.disabled]).toEqual([false, false, false, true]);
    expect('description' in read || 'language' in read || 'forksCount' in read).toBe(false);
    expect(read.stargazersCount).toBe(0);
    expect(read.createdAt).toBeInstanceOf(Date);
  });

  it('environment: no owner without owner_login, settings {} when empty or missing', () => {
    const cases: [unknown, unknown, unknown][] = [
      ['', 'av', null],
      [null, null, ''],
      ['acme', null, undefined],
    ];
    const read = cases.map(([login, avatar, settings]) =>
      r.environmentFromRow({
        ...rowOf(r.ENVIRONMENT_COLUMNS, r.environmentToParams(environment)),
        owner_login: login,
        owner_avatar_url: avatar,
        settings,
      }),
    );
    expect(read.map((e) => [e.owner, e.settings])).toEqual([
      [undefined, {}],
      [undefined, {}],
      [{ login: 'acme' }, {}],
    ]);
  });
});
