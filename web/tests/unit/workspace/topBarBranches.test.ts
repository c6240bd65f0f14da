import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  announceWorkingCopyChange,
  onWorkingCopyChange,
  type EnvironmentRecord,
  type WorkingCopyChange,
} from '../../../services';
import { createTopBarContext, type TopBarContext } from '../../../workspace/topbar/context';
import { followCommits, loadBranches, switchBranch } from '../../../workspace/topbar/branches';
import { syncLabel } from '../../../workspace/topbar/sync';
import { notifyFailure } from '../../../workspace/notify';
import { fakeWorkspace, type FakeWorkspace } from './fakeWorkspace';

vi.mock('../../../workspace/notify', () => ({ notifyFailure: vi.fn() }));

let fake: FakeWorkspace;
let ctx: TopBarContext;
// The branch the working copy is on, as the fake service answers.
let current: string | null;
let announced: Array<[string, WorkingCopyChange]>;
let stopListening: () => void;

beforeEach(() => {
  vi.mocked(notifyFailure).mockClear();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  fake = fakeWorkspace();
  ctx = createTopBarContext();
  ctx.global.currentRepository = { path: 'alice/notes', name: 'notes', isGitRepo: true, remoteUrl: 'u', environmentId: 'env-1' };
  ctx.environments.environments = [
    { id: 'env-1', name: 'notes', repoFullName: 'alice/notes', containerStatus: 'running' } as EnvironmentRecord,
  ];
  current = 'main';
  fake.routes.set('GET /git/env-1/branches', () => ({
    body: { local: ['main', 'feature'], remote: ['origin/main', 'origin/topic'], current, ahead: 0, behind: 0 },
  }));
  announced = [];
  stopListening = onWorkingCopyChange((projectId, change) => announced.push([projectId, change]));
});
afterEach(() => {
  stopListening();
  vi.restoreAllMocks();
});

const switchBodies = () => fake.fetch.requests.filter((r) => r.url.endsWith('/git/env-1/switch')).map((r) => r.body);

describe('choosing a branch', () => {
  it.each([
    ['a local branch', { name: 'feature', isRemote: false }, { branch: 'feature', remote: false }, 'feature'],
    [
      'a remote branch, through its tracking branch',
      { name: 'origin/topic', isRemote: true },
      { branch: 'origin/topic', remote: true },
      'topic',
    ],
  ])('moves the working copy to %s, and the label follows the working copy', async (_name, chosen, body, landed) => {
    fake.routes.set('POST /git/env-1/switch', () => {
      current = landed;
      return { body: { success: true, current: landed } };
    });
    await loadBranches(ctx, 'env-1');
    await switchBranch(ctx, chosen);
    expect(switchBodies()).toEqual([body]);
    expect(ctx.global.currentBranch).toEqual({ name: landed, isRemote: false, ahead: 0, behind: 0 });
    expect(announced).toEqual([['env-1', 'switch']]);
    expect(ctx.state.switchingBranch).toBe(false);
    expect(notifyFailure).not.toHaveBeenCalled();
  });

  it.each([
    [
      'a switch git refuses, with its own text',
      {
        body: {
          success: false,
          error: 'error: Your local changes to the following files would be overwritten by checkout:\n\tREADME.md',
        },
      },
      'error: Your local changes to the following files would be overwritten by checkout:\n\tREADME.md',
    ],
    ['a refusal without a text', { body: { success: false } }, 'Failed to switch branch'],
    ['a failed request', { status: 404, body: { error: 'No such branch: feature' } }, 'No such branch: feature'],
  ])('shows %s and keeps the label on the branch the working copy is on', async (_name, answer, text) => {
    fake.routes.set('POST /git/env-1/switch', answer);
    await loadBranches(ctx, 'env-1');
    await switchBranch(ctx, { name: 'feature', isRemote: false });
    expect(notifyFailure).toHaveBeenCalledWith(text);
    expect(ctx.global.currentBranch?.name).toBe('main');
    expect(announced).toEqual([]);
  });

  it('sends nothing for the branch already checked out', async () => {
    await loadBranches(ctx, 'env-1');
    await switchBranch(ctx, { name: 'main', isRemote: false });
    expect(switchBodies()).toEqual([]);
  });

  it('shows no branch while the working copy has none checked out, whatever was chosen before', async () => {
    ctx.global.setBranch({ name: 'feature' });
    current = null;
    await loadBranches(ctx, 'env-1');
    expect(ctx.global.currentBranch).toBeNull();
    expect(ctx.global.availableBranches.map((b) => b.name)).toEqual(['main', 'feature', 'origin/main', 'origin/topic']);
  });
});

describe('after a commit', () => {
  it('reads the branches of the repository shown again, so the sync button offers the push', async () => {
    const stop = followCommits(ctx);
    await loadBranches(ctx, 'env-1');
    expect(syncLabel(ctx.global.currentBranch)).toBe('Fetch Origin');
    fake.routes.set('GET /git/env-1/branches', {
      body: { local: ['main'], remote: ['origin/main'], current: 'main', ahead: 1, behind: 0 },
    });
    announceWorkingCopyChange('other-env', 'commit');
    announceWorkingCopyChange('env-1', 'switch');
    expect(fake.calls()).toEqual(['GET /git/env-1/branches']);
    announceWorkingCopyChange('env-1', 'commit');
    await vi.waitFor(() => expect(syncLabel(ctx.global.currentBranch)).toBe('Push (1)'));
    stop();
    announceWorkingCopyChange('env-1', 'commit');
    expect(fake.calls()).toEqual(['GET /git/env-1/branches', 'GET /git/env-1/branches']);
  });
});
