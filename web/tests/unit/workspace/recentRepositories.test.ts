import { beforeEach, describe, expect, it } from 'vitest';
import { ALL_OWNERS, LOCAL_OWNER } from '../../../app/stores/global';
import type { RecentRepository } from '../../../services';
import { createTopBarContext, type TopBarContext } from '../../../workspace/topbar/context';
import { addRecentLocalFolder, addRecentRepository } from '../../../workspace/topbar/recent';
import { ALICE, fakeWorkspace, linkAccounts, type FakeWorkspace } from './fakeWorkspace';

let fake: FakeWorkspace;
let ctx: TopBarContext;

beforeEach(() => {
  fake = fakeWorkspace();
  linkAccounts(ALICE);
  ctx = createTopBarContext();
  ctx.global.currentOwner = { ...ALL_OWNERS };
});

const stored = () => JSON.parse(fake.settings.get('recentReposList') ?? '[]') as RecentRepository[];
const choose = (name: string) => addRecentRepository(ctx, { path: `alice/${name}`, name, ownerId: ALICE.id });

describe('the recent list', () => {
  it('keeps the five last chosen, newest first, and moves a repeated choice to the front', async () => {
    for (const name of ['a', 'b', 'c', 'd', 'e', 'f']) await choose(name);
    expect(stored().map((r) => r.name)).toEqual(['f', 'e', 'd', 'c', 'b']);
    await choose('c');
    expect(stored().map((r) => r.name)).toEqual(['c', 'f', 'e', 'd', 'b']);
    expect(stored()[0]).toMatchObject({ ownerId: ALICE.id, ownerName: 'Alice Example', ownerAvatarUrl: ALICE.avatarUrl });
    // The bar reads the list again after each addition.
    expect(ctx.state.recentRepos.map((r) => r.name)).toEqual(['c', 'f', 'e', 'd', 'b']);
  });

  it('marks local folders with the owner "local"', async () => {
    const now = new Date();
    await addRecentLocalFolder(ctx, {
      id: 'c1',
      name: 'sample',
      path: 'container://c1',
      isGitRepo: true,
      containerId: 'c1',
      addedAt: now,
      lastAccessedAt: now,
    });
    expect(stored()).toEqual([
      { path: 'local:container://c1', name: 'sample', ownerId: 'local', ownerName: 'Local', accessedAt: expect.any(String) },
    ]);
  });

  it.each([
    ['a single owner', () => (ctx.global.currentOwner = { id: ALICE.id, login: 'alice', name: 'Alice', type: 'user' })],
    ['Local', () => (ctx.global.currentOwner = { ...LOCAL_OWNER })],
    ['the list switched off', () => (ctx.state.recentEnabled = false)],
  ])('changes nothing under %s', async (_name, arrange) => {
    arrange();
    await choose('a');
    expect(fake.settings.has('recentReposList')).toBe(false);
  });

  it('adds nothing for an entry without a linked account', async () => {
    await addRecentRepository(ctx, { path: 'x/y', name: 'y', ownerId: 'nobody' });
    expect(fake.settings.has('recentReposList')).toBe(false);
  });
});
