import { beforeEach, describe, expect, it } from 'vitest';
import { repositoryToParams, REPOSITORY_COLUMNS } from '../../../services';
import { useRepositoriesStore } from '../../../workspace/stores/repositories';
import { toCachedRepository, type GitHubRepository } from '../../../workspace/stores/repositoryTypes';
import { ALICE, fakeWorkspace, linkAccounts, listedRepo, type FakeWorkspace } from './fakeWorkspace';

let fake: FakeWorkspace;

beforeEach(() => {
  fake = fakeWorkspace();
  linkAccounts(ALICE);
});

const MINUTE = 60_000;

// Puts one repository row into the cache, synced `ageMs` ago.
function cache(id: number, fullName: string, ageMs: number): void {
  const repo = { ...listedRepo(id, fullName), isShared: false } as GitHubRepository;
  const row = { ...toCachedRepository(repo, new Date()), syncedAt: new Date(Date.now() - ageMs) };
  const params = repositoryToParams(row);
  fake.repositoryRows.set(id, Object.fromEntries(REPOSITORY_COLUMNS.map(([c], i) => [c, params[i]])));
}

const listings = () => fake.calls().filter((c) => c === 'GET /github/repos');
const cacheReadsBeforeListing = () => {
  const index = fake.fetch.requests.findIndex((r) => r.url.includes('/github/repos'));
  const before = index < 0 ? fake.fetch.requests : fake.fetch.requests.slice(0, index);
  return before.filter((r) => (r.body as { sql?: string })?.sql?.startsWith('SELECT * FROM gh_repositories')).length;
};

type Case = {
  name: string;
  cached?: [number, string, number][];
  present?: GitHubRepository[];
  answer: 'ok' | 'fail';
  force?: boolean;
  append?: boolean;
  requests: number;
  ids: (number | string)[];
  error: string | null;
};

const present = (id: number, name: string) => ({ ...listedRepo(id, `alice/${name}`), isShared: false }) as GitHubRepository;

describe('fetchRepos', () => {
  it.each<Case>([
    { name: 'fresh cache: no request', cached: [[1, 'alice/cached', MINUTE]], answer: 'ok', requests: 0, ids: [1], error: null },
    {
      name: 'stale cache: the listing replaces it',
      cached: [[1, 'alice/cached', 10 * MINUTE]],
      answer: 'ok',
      requests: 1,
      ids: [2, 3],
      error: null,
    },
    {
      name: 'force: no cache read before the request',
      cached: [[1, 'alice/cached', MINUTE]],
      answer: 'ok',
      force: true,
      requests: 1,
      ids: [2, 3],
      error: null,
    },
    {
      name: 'failure with a cache: the cache stands in',
      cached: [[1, 'alice/cached', 10 * MINUTE]],
      answer: 'fail',
      requests: 1,
      ids: [1],
      error: null,
    },
    {
      name: 'failure without a cache: list unchanged, error kept',
      present: [present(9, 'old')],
      answer: 'fail',
      requests: 1,
      ids: [9],
      error: 'boom',
    },
    {
      name: 'append keeps the entry already present',
      present: [present(2, 'mine')],
      answer: 'ok',
      force: true,
      append: true,
      requests: 1,
      ids: [2, 3],
      error: null,
    },
  ])('$name', async ({ cached = [], present: initial = [], answer, force, append, requests, ids, error }) => {
    for (const [id, name, age] of cached) cache(id, name, age);
    fake.routes.set(
      'GET /github/repos',
      answer === 'ok'
        ? { body: [listedRepo(3, 'alice/newer', '2026-02-01T00:00:00.000Z'), listedRepo(2, 'alice/older')] }
        : { status: 500, body: { error: 'boom' } },
    );
    const store = useRepositoriesStore();
    store.repositories = initial;
    await store.fetchRepos(ALICE.id, force, append);

    expect(listings()).toHaveLength(requests);
    expect(store.repositories.map((r) => r.id).sort()).toEqual([...ids].sort());
    expect(store.error).toBe(error);
    expect(store.isLoading).toBe(false);
    if (force) expect(cacheReadsBeforeListing()).toBe(0);
    if (append) expect(store.repositories.find((r) => r.id === 2)?.name).toBe('mine');
  });

  it('asks for the account own listing, marks shared repositories, caches all and sorts newest first', async () => {
    fake.routes.set('GET /github/repos', {
      body: [listedRepo(2, 'alice/older'), listedRepo(5, 'Bob/open', '2026-03-01T00:00:00.000Z')],
    });
    const store = useRepositoriesStore();
    await store.fetchRepos(ALICE.id);
    const request = fake.fetch.requests.find((r) => r.url.includes('/github/repos'))!;
    expect(new URL(request.url).search).toBe('?owner=alice&owner_type=user');
    expect(request.headers['x-github-token']).toBe('alice-token');
    expect(store.sortedRepos.map((r) => [r.fullName, r.isShared])).toEqual([
      ['Bob/open', true],
      ['alice/older', false],
    ]);
    expect([...fake.repositoryRows.values()].map((r) => [r.full_name, r.is_shared, r.owner_login])).toEqual([
      ['alice/older', 0, 'alice'],
      ['Bob/open', 1, 'Bob'],
    ]);
    expect(store.isCacheStale).toBe(false);

    // The cached load of the account finds only what its login owns.
    store.repositories = [];
    expect(await store.loadFromCache(ALICE.id)).toBe(true);
    expect(store.repositories.map((r) => r.fullName)).toEqual(['alice/older']);
  });

  it('fails without a token and loads no cache for an unknown owner', async () => {
    const store = useRepositoriesStore();
    await store.fetchRepos('nobody');
    expect(store.error).toBe('No token found for this account');
    expect(await store.loadFromCache('nobody')).toBe(false);
    expect(fake.fetch.requests).toHaveLength(0);
  });
});
