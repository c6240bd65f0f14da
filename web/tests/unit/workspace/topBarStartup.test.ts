import { beforeEach, describe, expect, it, vi } from 'vitest';
import { credentialToParams, GIT_CREDENTIAL_COLUMNS, REPOSITORY_COLUMNS, repositoryToParams } from '../../../services';
import { createTopBarContext } from '../../../workspace/topbar/context';
import { startTopBar } from '../../../workspace/topbar/startup';
import { toCachedRepository, type GitHubRepository } from '../../../workspace/stores/repositoryTypes';
import { ACME, ALICE, fakeWorkspace, listedRepo, type FakeWorkspace } from './fakeWorkspace';

vi.mock('../../../workspace/notify', () => ({ notifyFailure: vi.fn() }));

let fake: FakeWorkspace;

const columns = (spec: readonly (readonly [string, string])[], params: unknown[]) =>
  Object.fromEntries(spec.map(([c], i) => [c, params[i]]));

function link(account: typeof ALICE): void {
  const now = new Date();
  const params = credentialToParams({
    id: `row-${account.id}`,
    provider: 'github',
    providerUserId: account.id,
    providerUsername: account.login,
    providerDisplayName: account.name,
    providerAccountType: account.type,
    accessToken: account.token,
    createdAt: now,
    updatedAt: now,
  });
  fake.credentialRows.set(`row-${account.id}`, columns(GIT_CREDENTIAL_COLUMNS, params));
}

function cache(id: number, fullName: string): void {
  const repo = { ...listedRepo(id, fullName), isShared: false } as GitHubRepository;
  const params = repositoryToParams({ ...toCachedRepository(repo, new Date()), syncedAt: new Date() });
  fake.repositoryRows.set(id, columns(REPOSITORY_COLUMNS, params));
}

beforeEach(() => {
  fake = fakeWorkspace();
  fake.routes.set('POST /auth/github-register', { body: { success: true, accessToken: 'q', user: { id: 'q1' } } });
  link(ALICE);
  link(ACME);
  cache(1, 'alice/zeta');
  cache(2, 'acme/beta');
  const now = new Date().toISOString();
  fake.localRepositoryRows = [
    { id: 'c1', name: 'alpha', path: 'container://c1', is_git_repo: 1, container_id: 'c1', added_at: now, last_accessed_at: now },
    {
      id: 'c2',
      name: 'gone',
      path: 'container://c2',
      is_git_repo: 1,
      remote_url: 'file:///x.git',
      container_id: 'c2',
      added_at: now,
      last_accessed_at: now,
    },
  ];
});

describe('top bar start-up', () => {
  it('restores All Owners with the local folders and every account cached repositories, sorted by name', async () => {
    fake.settings.set('currentOwnerId', JSON.stringify('__all_owners__'));
    const ctx = createTopBarContext();
    await startTopBar(ctx);

    expect(ctx.state.localFolders.map((f) => f.name)).toEqual(['alpha']);
    expect(ctx.global.availableOwners.map((o) => o.id)).toEqual([ALICE.id, ACME.id, '__local__']);
    expect(ctx.global.currentOwner?.id).toBe('__all_owners__');
    expect(ctx.global.availableRepositories.map((e) => [e.name, e.ownerId])).toEqual([
      ['alpha', '__local__'],
      ['beta', ACME.id],
      ['zeta', ALICE.id],
    ]);
    // Nothing was asked of the code host: the cache is enough at start-up.
    expect(fake.calls()).not.toContain('GET /github/repos');
  });

  it('restores a single account owner from its own cache', async () => {
    fake.settings.set('currentOwnerId', JSON.stringify(ACME.id));
    const ctx = createTopBarContext();
    await startTopBar(ctx);
    expect(ctx.global.currentOwner?.id).toBe(ACME.id);
    expect(ctx.global.availableRepositories.map((e) => [e.path, e.ownerId])).toEqual([['acme/beta', undefined]]);
  });
});
