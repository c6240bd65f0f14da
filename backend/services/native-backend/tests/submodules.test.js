import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startCodeHostService, gitIn } from './git-helpers.js';

test('submodules: list with states, status and staging inside one, pull, push, fetch and init', async (t) => {
  const svc = await startCodeHostService(t);
  await svc.clone('app', 'acme/app');
  const root = svc.projectDir('app');
  // One submodule initialised by hand, the other left for the service.
  gitIn(root, 'submodule', 'update', '--init', '--', 'libs/core');

  const byPath = async () => Object.fromEntries((await svc.ok('GET', '/git/app/submodules')).submodules.map((s) => [s.path, s]));
  let subs = await byPath();
  assert.deepEqual(Object.keys(subs), ['libs/core', 'libs/extras']);
  assert.deepEqual(
    [subs['libs/core'].status, subs['libs/core'].ahead, subs['libs/core'].behind, subs['libs/core'].name],
    ['clean', 0, 0, 'libs/core'],
  );
  assert.equal(subs['libs/core'].url, `file://${svc.bare('acme/core-lib')}`);
  assert.equal(subs['libs/extras'].status, 'uninitialized');

  const notYet = await svc.ok('POST', '/git/app/submodules/pull', { submodulePath: 'libs/extras' });
  assert.equal(notYet.success, false);
  const notYetStatus = await svc.request('GET', '/git/app/status?submodulePath=libs%2Fextras');
  assert.equal(notYetStatus.status, 409);

  // Changes inside a submodule: its own status, stage and commit; the parent sees the submodule only.
  const core = path.join(root, 'libs', 'core');
  fs.writeFileSync(path.join(core, 'core.js'), 'export const core = 2;\n');
  assert.equal((await byPath())['libs/core'].status, 'dirty');
  const inner = await svc.ok('GET', '/git/app/status?submodulePath=.%2Flibs%2Fcore');
  assert.deepEqual(inner.unstaged, [{ path: 'core.js', status: 'M' }]);
  await svc.ok('POST', '/git/app/stage', { files: ['core.js'], submodulePath: 'libs/core' });
  const diff = await svc.ok('GET', '/git/app/diff?submodulePath=libs%2Fcore');
  assert.equal(diff.diff, '');
  const commit = await svc.ok('POST', '/git/app/commit', { message: 'Core two', submodulePath: 'libs/core' });
  assert.equal(commit.success, true, commit.error);
  assert.deepEqual((await svc.ok('GET', '/git/app/status')).unstaged, [{ path: 'libs/core', status: 'M' }]);
  subs = await byPath();
  assert.deepEqual([subs['libs/core'].status, subs['libs/core'].ahead], ['ahead', 1]);

  // Pushing the detached submodule HEAD lands on its remote branch.
  const push = await svc.ok('POST', '/git/app/submodules/push', { submodulePath: 'libs/core' });
  assert.equal(push.success, true, push.error);
  assert.equal(gitIn(svc.bare('acme/core-lib'), 'log', '-1', '--format=%s', 'main').trim(), 'Core two');
  assert.equal((await byPath())['libs/core'].status, 'clean');

  // Someone else pushes to the submodule's repository: fetch shows it behind, pull brings it in.
  const other = path.join(svc.home, 'other-core');
  gitIn(svc.home, 'clone', '-q', svc.bare('acme/core-lib'), other);
  gitIn(other, 'commit', '-q', '--allow-empty', '-m', 'Elsewhere');
  gitIn(other, 'push', '-q', 'origin', 'main');
  const fetched = await svc.ok('POST', '/git/app/submodules/fetch', { submodulePath: 'libs/core' });
  assert.equal(fetched.success, true, fetched.error);
  subs = await byPath();
  assert.deepEqual([subs['libs/core'].status, subs['libs/core'].behind], ['behind', 1]);

  // A local commit on top makes it diverged.
  gitIn(core, 'commit', '-q', '--allow-empty', '-m', 'Local');
  assert.equal((await byPath())['libs/core'].status, 'diverged');
  const pull = await svc.ok('POST', '/git/app/submodules/pull', { submodulePath: 'libs/core' });
  assert.equal(pull.success, true, pull.error);
  subs = await byPath();
  assert.deepEqual([subs['libs/core'].status, subs['libs/core'].ahead, subs['libs/core'].behind], ['ahead', 2, 0]);

  const init = await svc.ok('POST', '/git/app/submodules/init');
  assert.equal(init.success, true, init.error);
  subs = await byPath();
  assert.equal(subs['libs/extras'].status, 'clean');
  assert.ok(fs.existsSync(path.join(root, 'libs', 'extras', 'extras.js')));
});
