import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { RepositoryEntry } from '../../../app/stores/selectionTypes';
import { createTopBarContext, type TopBarContext } from '../../../workspace/topbar/context';
import { onRepositoryMenuOpen } from '../../../workspace/topbar/menus';
import { loadProjectsForOwner } from '../../../workspace/topbar/projects';
import type { OwnerEntry } from '../../../app/stores/selectionTypes';
import { ACME, ALICE, fakeWorkspace, linkAccounts, listedRepo, type FakeWorkspace } from './fakeWorkspace';

vi.mock('../../../workspace/notify', () => ({ notifyFailure: vi.fn() }));

let fake: FakeWorkspace;
let ctx: TopBarContext;
// Logins whose listing the code host refuses.
let refused: Set<string>;

const LISTINGS: Record<string, ReturnType<typeof listedRepo>[]> = {
  alice: [listedRepo(1, 'alice/notes')],
  acme: [listedRepo(2, 'acme/site')],
};

beforeEach(() => {
  fake = fakeWorkspace();
  refused = new Set();
  fake.routes.set('GET /github/repos', (req) => {
    const owner = new URL(req.url).searchParams.get('owner')!;
    return refused.has(owner) ? { status: 502, body: { error: 'code host unreachable' } } : { body: LISTINGS[owner] };
  });
  fake.routes.set('POST /git/batch-status', { body: { statuses: {} } });
  ctx = createTopBarContext();
});

const shown = () => ctx.global.availableRepositories.map((e) => [e.path, e.ownerId]);
const entry = (path: string, ownerId?: string): RepositoryEntry => ({
  path,
  name: path.split('/')[1]!,
  isGitRepo: true,
  ownerId,
});

describe('opening the repository menu', () => {
  it('lists every account under All Owners, each with its own repositories', async () => {
    linkAccounts(ALICE, ACME);
    ctx.global.currentOwner = { id: '__all_owners__', login: '__all__', name: 'All Owners', type: 'all' };
    await onRepositoryMenuOpen(ctx);
    expect(shown()).toEqual([
      ['alice/notes', ALICE.id],
      ['acme/site', ACME.id],
    ]);
  });

  it.each([
    ['a refused listing with nothing cached', () => refused.add('acme')],
    ['an account without a token', () => linkAccounts(ALICE, { ...ACME, token: '' })],
  ])('keeps what All Owners showed for %s, never another account list', async (_name, breakAcme) => {
    linkAccounts(ALICE, ACME);
    breakAcme();
    ctx.global.currentOwner = { id: '__all_owners__', login: '__all__', name: 'All Owners', type: 'all' };
    ctx.global.availableRepositories = [entry('acme/old', ACME.id)];
    await onRepositoryMenuOpen(ctx);
    expect(shown()).toEqual([
      ['alice/notes', ALICE.id],
      ['acme/old', ACME.id],
    ]);
  });

  it('keeps a single owner list when the code host does not answer, instead of the last account shown', async () => {
    linkAccounts(ALICE, ACME);
    ctx.global.currentOwner = { id: ALICE.id, login: 'alice', name: 'Alice Example', type: 'user' };
    await onRepositoryMenuOpen(ctx);
    expect(shown()).toEqual([['alice/notes', undefined]]);

    refused.add('acme');
    ctx.global.currentOwner = { id: ACME.id, login: 'acme', name: 'Acme', type: 'organization' };
    ctx.global.availableRepositories = [];
    await onRepositoryMenuOpen(ctx);
    expect(shown()).toEqual([]);
    expect(ctx.repositories.error).toBe('code host unreachable');
  });
});

describe('answers that come after another owner was chosen', () => {
  const alice: OwnerEntry = { id: ALICE.id, login: 'alice', name: 'Alice Example', type: 'user' };
  const acme: OwnerEntry = { id: ACME.id, login: 'acme', name: 'Acme', type: 'organization' };
  const allOwners: OwnerEntry = { id: '__all_owners__', login: '__all__', name: 'All Owners', type: 'all' };

  // Holds the code host's answers for one login until released.
  function holdListings(route: string, login: string, answer: (owner: string) => unknown) {
    let release!: () => void;
    const held = new Promise<void>((done) => (release = done));
    fake.routes.set(route, async (req) => {
      const owner = new URL(req.url).searchParams.get('owner')!;
      if (owner === login) await held;
      return { body: answer(owner) };
    });
    return () => release();
  }

  it.each([
    ['one account', alice, acme],
    ['All Owners', allOwners, acme],
    ['one account, for All Owners', alice, allOwners],
  ])('a repository list of %s is dropped', async (_name, first, second) => {
    linkAccounts(ALICE, ACME);
    const release = holdListings('GET /github/repos', 'alice', (owner) => LISTINGS[owner]);
    ctx.global.setOwner(first);
    const opening = onRepositoryMenuOpen(ctx);
    await vi.waitFor(() => expect(fake.calls()).toContain('GET /github/repos'));
    ctx.global.setOwner(second);
    release();
    await opening;
    expect(shown()).toEqual([]);
    // The store's later changes are not taken for the new owner either.
    await vi.waitFor(() => expect(ctx.state.repositoryLoads).toBe(0));
    expect(shown()).toEqual([]);
  });

  it("a project list of an owner left behind is dropped, the current owner's stays", async () => {
    linkAccounts(ALICE, ACME);
    const project = (owner: string) => [{ id: `P_${owner}`, number: 1, title: `Board of ${owner}`, closed: false }];
    const release = holdListings('GET /github/projects', 'alice', project);
    ctx.global.setOwner(alice);
    const late = loadProjectsForOwner(ctx, alice);
    await vi.waitFor(() => expect(fake.calls()).toContain('GET /github/projects'));
    ctx.global.setOwner(acme);
    await loadProjectsForOwner(ctx, acme);
    expect(ctx.global.availableProjects.map((p) => p.id)).toEqual(['P_acme']);
    release();
    await late;
    expect(ctx.global.availableProjects.map((p) => p.id)).toEqual(['P_acme']);
  });
});
