import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createTopBarContext, type TopBarContext } from '../../../workspace/topbar/context';
import { syncWithRemote } from '../../../workspace/topbar/sync';
import { notifyFailure } from '../../../workspace/notify';
import { fakeWorkspace, type FakeWorkspace } from './fakeWorkspace';

vi.mock('../../../workspace/notify', () => ({ notifyFailure: vi.fn() }));

let fake: FakeWorkspace;
let ctx: TopBarContext;

beforeEach(() => {
  vi.mocked(notifyFailure).mockClear();
  fake = fakeWorkspace();
  ctx = createTopBarContext();
  ctx.global.currentRepository = { path: 'alice/notes', name: 'notes', isGitRepo: true, remoteUrl: 'u', environmentId: 'env-1' };
  fake.routes.set('GET /git/env-1/branches', {
    body: { local: ['main'], remote: ['origin/main'], current: 'main', ahead: 0, behind: 0 },
  });
});

const pullBodies = () => fake.fetch.requests.filter((r) => r.url.endsWith('/git/env-1/pull')).map((r) => r.body);

describe('syncWithRemote', () => {
  it('pulls once more with autostash when local changes are in the way, then reloads the branches', async () => {
    const answers = [
      { success: false, stderr: 'error: Your local changes to the following files would be overwritten by merge' },
      { success: true },
    ];
    fake.routes.set('POST /git/env-1/pull', () => ({ body: answers.shift() }));
    ctx.global.currentBranch = { name: 'main', ahead: 1, behind: 2 };
    await syncWithRemote(ctx);
    expect(pullBodies()).toEqual([{ remote: 'origin' }, { remote: 'origin', autostash: true }]);
    expect(notifyFailure).not.toHaveBeenCalled();
    expect(ctx.global.currentBranch).toEqual({ name: 'main', isRemote: false, ahead: 0, behind: 0 });
    expect(ctx.state.syncing).toBe(false);
  });

  it.each([
    [
      'a pull refused for another reason',
      { behind: 1 },
      'POST /git/env-1/pull',
      { body: { success: false, error: 'refusing to merge unrelated histories' } },
      'refusing to merge unrelated histories',
      1,
    ],
    [
      'a pull that fails after the autostash',
      { behind: 1 },
      'POST /git/env-1/pull',
      { body: { success: false, stderr: 'uncommitted' } },
      'uncommitted',
      2,
    ],
    [
      'a push answered without success or text',
      { ahead: 1 },
      'POST /git/env-1/push',
      { body: { success: false } },
      'Push failed',
      0,
    ],
    [
      'a fetch request that fails',
      {},
      'POST /git/env-1/fetch',
      { status: 500, body: { error: 'network down' } },
      'network down',
      0,
    ],
  ])('shows %s', async (_name, counts, route, answer, text, pulls) => {
    fake.routes.set(route, answer);
    ctx.global.currentBranch = { name: 'main', ahead: 0, behind: 0, ...counts };
    await syncWithRemote(ctx);
    expect(notifyFailure).toHaveBeenCalledWith(text);
    expect(pullBodies()).toHaveLength(pulls);
  });

  it('pushes without a branch name and skips the reload after a failed request', async () => {
    fake.routes.set('POST /git/env-1/push', { status: 500, body: { error: 'gone' } });
    ctx.global.currentBranch = { name: 'main', ahead: 2, behind: 0 };
    await syncWithRemote(ctx);
    expect(fake.fetch.requests.find((r) => r.url.endsWith('/push'))!.body).toEqual({ remote: 'origin' });
    expect(fake.calls()).toEqual(['POST /git/env-1/push']);
  });

  it('does nothing without an environment', async () => {
    ctx.global.currentRepository = { path: 'local:x', name: 'x', isGitRepo: true };
    await syncWithRemote(ctx);
    expect(fake.fetch.requests).toEqual([]);
  });
});
