import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { EnvironmentRecord } from '../../../services';
import { createTopBarContext, type TopBarContext } from '../../../workspace/topbar/context';
import { selectRepository } from '../../../workspace/topbar/selection';
import { notifyFailure } from '../../../workspace/notify';
import { ALICE, fakeWorkspace, linkAccounts, type FakeWorkspace } from './fakeWorkspace';

vi.mock('../../../workspace/notify', () => ({ notifyFailure: vi.fn() }));

let fake: FakeWorkspace;
let ctx: TopBarContext;

const BRANCHES = { body: { local: ['main', 'dev'], remote: ['origin/main'], current: 'main', ahead: 1, behind: 0 } };

beforeEach(() => {
  vi.mocked(notifyFailure).mockClear();
  fake = fakeWorkspace();
  linkAccounts(ALICE);
  ctx = createTopBarContext();
  ctx.global.currentOwner = { id: ALICE.id, login: 'alice', name: 'Alice Example', type: 'user' };
  fake.routes.set('POST /containers', (req) => ({ body: { containerId: (req.body as { projectId: string }).projectId } }));
  fake.routes.set('GET /git/*/branches', BRANCHES);
  fake.routes.set('GET /git/*/status', {
    body: { staged: [], unstaged: [], untracked: [], remoteUrl: 'file:///bare/alice/notes.git' },
  });
});

function environment(status: string): EnvironmentRecord {
  const now = new Date();
  return {
    id: 'env-1',
    name: 'notes',
    containerStatus: status,
    gitBranch: 'main',
    repoFullName: 'alice/notes',
    settings: {},
    createdAt: now,
    updatedAt: now,
  };
}

const notes = {
  path: 'alice/notes',
  name: 'notes',
  isGitRepo: true,
  remoteUrl: 'file:///bare/alice/notes.git',
  ownerId: ALICE.id,
};

describe('selectRepository', () => {
  it('starts a stopped environment, then selects it with its branches', async () => {
    ctx.environments.environments = [environment('stopped')];
    fake.routes.set('POST /containers/env-1/start', { body: { success: true } });
    await selectRepository(ctx, notes);
    expect(fake.calls()).toEqual(['POST /containers/env-1/start', 'GET /git/env-1/status', 'GET /git/env-1/branches']);
    expect(ctx.global.currentRepository).toMatchObject({
      path: 'alice/notes',
      environmentId: 'env-1',
      remoteUrl: notes.remoteUrl,
    });
    expect(ctx.global.availableBranches.map((b) => [b.name, b.isRemote, b.ahead])).toEqual([
      ['main', false, 1],
      ['dev', false, 0],
      ['origin/main', true, 0],
    ]);
    expect(ctx.global.currentBranch).toEqual({ name: 'main', isRemote: false, ahead: 1, behind: 0 });
  });

  it('selects a repository whose environment failed without branches', async () => {
    ctx.environments.environments = [environment('error')];
    await selectRepository(ctx, notes);
    expect(fake.calls()).toEqual([]);
    expect(ctx.global.currentRepository?.environmentId).toBe('env-1');
    expect(ctx.global.availableBranches).toEqual([]);
  });

  it('clones a full name that no store knows from the code host address at branch main', async () => {
    fake.routes.set('POST /git/*/clone', { body: { success: true } });
    await selectRepository(ctx, { path: 'bob/tool', name: 'tool', ownerId: ALICE.id });
    const clone = fake.fetch.requests.find((r) => r.url.endsWith('/clone'))!;
    expect(clone.body).toEqual({ url: 'https://github.com/bob/tool.git', branch: 'main', token: 'alice-token' });
    expect(ctx.global.currentRepository).toMatchObject({ path: 'bob/tool', remoteUrl: 'https://github.com/bob/tool.git' });
    expect(ctx.state.cloningVisible).toBe(false);
    expect(ctx.global.currentBranch?.name).toBe('main');
  });

  it('keeps the selection after a failed clone and shows the failure', async () => {
    fake.routes.set('POST /git/*/clone', { status: 500, body: { error: 'boom' } });
    ctx.global.currentRepository = {
      path: 'alice/other',
      name: 'other',
      isGitRepo: true,
      remoteUrl: 'x',
      environmentId: 'env-0',
    };
    await selectRepository(ctx, notes);
    expect(ctx.global.currentRepository.path).toBe('alice/other');
    expect(ctx.environments.environments[0]).toMatchObject({ containerStatus: 'error', error: 'boom' });
    expect(ctx.state.cloningVisible).toBe(false);
    expect(notifyFailure).toHaveBeenCalledWith('boom');
  });

  it('selects a local folder entry from the recent list without any container call', async () => {
    const now = new Date();
    ctx.state.localFolders = [
      {
        id: 'c1',
        name: 'sample',
        path: 'container://c1',
        isGitRepo: false,
        containerId: 'c1',
        addedAt: now,
        lastAccessedAt: now,
      },
    ];
    await selectRepository(ctx, { path: 'local:container://c1', name: 'sample', ownerId: 'local' });
    expect(fake.calls()).toEqual([]);
    expect(ctx.global.currentRepository).toMatchObject({ path: 'local:container://c1', environmentId: 'c1', isGitRepo: false });
    expect(fake.statements.map((s) => s.sql)).toContain('UPDATE local_repositories SET last_accessed_at = ? WHERE id = ?');
  });
});
