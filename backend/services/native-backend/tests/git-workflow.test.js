import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { startCodeHostService, gitIn } from './git-helpers.js';
import { DEADLINE_MS } from './helpers/server.js';

// One service for the file: every test works in projects of its own.
let svc;
before(async () => {
  svc = await startCodeHostService(null);
});
after(() => svc?.close());

test('clone, edit, status, stage, commit, history and diffs', async () => {
  // The environment folder exists, empty, because the container was created first.
  fs.mkdirSync(svc.projectDir('env1'), { recursive: true });
  const cloned = await svc.clone('env1', 'alice/notes', { branch: 'main' });
  assert.equal(cloned.success, true);
  assert.ok(fs.existsSync(path.join(svc.projectDir('env1'), 'README.md')));

  const clean = await svc.ok('GET', '/git/env1/status');
  assert.deepEqual([clean.staged, clean.unstaged, clean.untracked], [[], [], []]);
  assert.equal(clean.remoteUrl, `file://${svc.bare('alice/notes')}`);

  svc.write('env1', 'README.md', '# notes\n\nline 2 changed\nline three\n');
  svc.write('env1', 'new dir/fresh.txt', 'fresh\n');
  fs.rmSync(path.join(svc.projectDir('env1'), 'todo.md'));
  const dirty = await svc.ok('GET', '/git/env1/status');
  assert.deepEqual(dirty.unstaged, [
    { path: 'README.md', status: 'M' },
    { path: 'todo.md', status: 'D' },
  ]);
  assert.deepEqual(dirty.untracked, [{ path: 'new dir/fresh.txt', status: '?' }]);

  const fileDiff = await svc.ok('GET', '/git/env1/diff?file=README.md');
  assert.match(fileDiff.diff, /^-line two$/m);
  assert.match(fileDiff.diff, /^\+line 2 changed$/m);
  const untrackedDiff = await svc.ok('GET', `/git/env1/diff?file=${encodeURIComponent('./new dir/fresh.txt')}`);
  assert.match(untrackedDiff.diff, /^\+fresh$/m);

  // "./x", "/x" and "x" all name the same file; a deleted file is staged as a deletion.
  await svc.ok('POST', '/git/env1/stage', { files: ['./README.md', '/todo.md', 'new dir/fresh.txt'] });
  const staged = await svc.ok('GET', '/git/env1/status');
  assert.deepEqual(staged.staged, [
    { path: 'README.md', status: 'M' },
    { path: 'new dir/fresh.txt', status: 'A' },
    { path: 'todo.md', status: 'D' },
  ]);
  assert.deepEqual(staged.unstaged, []);

  await svc.ok('POST', '/git/env1/unstage', { files: ['todo.md'] });
  const partly = await svc.ok('GET', '/git/env1/status');
  assert.deepEqual(partly.unstaged, [{ path: 'todo.md', status: 'D' }]);

  const commit = await svc.ok('POST', '/git/env1/commit', { message: 'Edit notes\n\nLonger description.' });
  assert.equal(commit.success, true);
  assert.match(commit.hash, /^[0-9a-f]{40}$/);

  const nothing = await svc.ok('POST', '/git/env1/commit', { message: 'Nothing staged' });
  assert.equal(nothing.success, false);
  assert.match(nothing.error, /nothing (added )?to commit|no changes added/);

  const log = await svc.ok('GET', '/git/env1/log?limit=2');
  assert.equal(log.commits.length, 2);
  const [latest, previous] = log.commits;
  assert.equal(latest.hash, commit.hash);
  assert.equal(latest.shortHash, commit.hash.slice(0, latest.shortHash.length));
  assert.equal(latest.message, 'Edit notes\n\nLonger description.');
  assert.equal(latest.author, 'Test Author');
  assert.ok(!Number.isNaN(Date.parse(latest.date)));
  assert.equal(previous.message, 'Add todo\n\nWith a body line.');

  const files = await svc.ok('GET', `/git/env1/commit/${latest.hash}/files`);
  assert.deepEqual(files.files, [
    { path: 'README.md', status: 'M' },
    { path: 'new dir/fresh.txt', status: 'A' },
  ]);
  const whole = await svc.ok('GET', `/git/env1/commit/${latest.hash}/diff`);
  assert.match(whole.diff, /new dir\/fresh\.txt/);
  const one = await svc.ok('GET', `/git/env1/commit/${latest.shortHash}/diff?path=README.md`);
  assert.match(one.diff, /^\+line 2 changed$/m);
  assert.doesNotMatch(one.diff, /fresh/);

  // The root commit lists its files too.
  const first = (await svc.ok('GET', '/git/env1/log')).commits.at(-1);
  assert.deepEqual((await svc.ok('GET', `/git/env1/commit/${first.hash}/files`)).files, [{ path: 'README.md', status: 'A' }]);

  // A clone that names a branch other than the default one has that branch checked out.
  const branched = path.join(svc.home, 'branched.git');
  gitIn(svc.home, 'clone', '-q', '--bare', svc.bare('alice/notes'), branched);
  gitIn(branched, 'branch', 'topic', 'main~1');
  await svc.ok('POST', '/git/env2/clone', { url: `file://${branched}`, branch: 'topic' });
  assert.equal(gitIn(svc.projectDir('env2'), 'branch', '--show-current').trim(), 'topic');
  assert.equal(fs.existsSync(path.join(svc.projectDir('env2'), 'todo.md')), false);
});

test('stages and commits beside status and diff reads all succeed', async () => {
  await svc.clone('busy', 'alice/notes');
  const dir = svc.projectDir('busy');
  // Tracked files large enough that refreshing their times in the index takes a while.
  const large = Array.from({ length: 8 }, (_, i) => `large-${i}.bin`);
  for (const name of large) svc.write('busy', name, crypto.randomBytes(2 * 1024 * 1024));
  gitIn(dir, 'add', '--', ...large);
  gitIn(dir, 'commit', '-q', '-m', 'Large files');
  // New files the user stages all at once; each stage, too, holds the index for a while.
  const names = Array.from({ length: 12 }, (_, i) => `file-${i}.bin`);
  for (const name of names) svc.write('busy', name, crypto.randomBytes(1024 * 1024));

  // What the page does beside the user: an editor saves files unchanged (a new file renamed into
  // place, never one rewritten under a reader), and the file watcher's refresh reads the status
  // and the diffs.
  const contents = large.map((name) => [path.join(dir, name), fs.readFileSync(path.join(dir, name))]);
  const saveUnchanged = (reader) => {
    for (const [file, bytes] of contents) {
      const fresh = path.join(svc.home, `save-${reader}`);
      fs.writeFileSync(fresh, bytes);
      fs.renameSync(fresh, file);
    }
  };
  let reading = true;
  const reads = Array.from({ length: 3 }, async (_, reader) => {
    while (reading) {
      saveUnchanged(reader);
      for (const url of ['/git/busy/diff', '/git/busy/diff?file=README.md', '/git/busy/status']) {
        const r = await svc.request('GET', url);
        assert.equal(r.status, 200, `${url}: ${r.text}`);
      }
    }
  });
  const stages = await Promise.all(names.map((name) => svc.request('POST', '/git/busy/stage', { files: [name] })));
  const unstaged = await svc.request('POST', '/git/busy/unstage', { files: [names[0]] });
  const commits = await Promise.all([
    svc.request('POST', '/git/busy/commit', { message: 'All but the first' }),
    svc.request('POST', '/git/busy/stage', { files: [names[0]] }),
  ]);
  reading = false;
  await Promise.all(reads);
  for (const r of [...stages, unstaged, ...commits]) {
    assert.equal(r.status, 200, r.text);
    assert.notEqual(r.json.success, false, r.text);
  }
  // The commit took the files staged before it; the first file was staged again beside it.
  const staged = (await svc.ok('GET', '/git/busy/status')).staged.map((f) => f.path);
  const committed = gitIn(dir, 'show', '--name-only', '--format=', 'HEAD').trim().split('\n');
  assert.deepEqual([...committed, ...staged].sort(), [...names].sort());
});

test('a status has the index of a fresh clone refreshed, and an edit its times hide is still seen', async () => {
  await svc.clone('fresh', 'alice/notes');
  const dir = svc.projectDir('fresh');
  const index = path.join(dir, '.git', 'index');
  const cloned = fs.statSync(index).mtimeMs;
  // An edit of the same length, dated as the index: only reading the file shows it changed.
  const readme = path.join(dir, 'README.md');
  const text = fs.readFileSync(readme, 'utf8');
  fs.writeFileSync(readme, text.replace('notes', 'NOTES'));
  fs.utimesSync(readme, cloned / 1000, cloned / 1000);
  const seen = async () => (await svc.ok('GET', '/git/fresh/status')).unstaged;
  assert.deepEqual(await seen(), [{ path: 'README.md', status: 'M' }]);

  const deadline = Date.now() + DEADLINE_MS;
  while (fs.statSync(index).mtimeMs === cloned) {
    assert.ok(Date.now() < deadline, 'the index was not refreshed');
    await new Promise((r) => setTimeout(r, 25));
  }
  // Refreshed a second after the clone at least: no file is dated as late as the index any more.
  assert.ok(fs.statSync(index).mtimeMs - cloned >= 1000);
  assert.deepEqual(await seen(), [{ path: 'README.md', status: 'M' }]);
  assert.equal(gitIn(dir, 'status', '--porcelain'), ' M README.md\n');
  assert.equal(fs.existsSync(`${index}.lock`) || fs.existsSync(`${index}.refreshing`), false);
});

test('push and pull between two clones, ahead and behind, autostash, batch status', async () => {
  await svc.clone('a', 'alice/notes');
  await svc.clone('b', 'alice/notes');

  svc.write('a', 'README.md', '# notes changed in a\n\nline two\nline three\n');
  await svc.ok('POST', '/git/a/stage', { files: ['README.md'] });
  await svc.ok('POST', '/git/a/commit', { message: 'Change title' });

  const aheadA = await svc.ok('GET', '/git/a/branches');
  assert.deepEqual(aheadA, { local: ['main'], remote: ['origin/main'], current: 'main', ahead: 1, behind: 0 });

  let batch = await svc.ok('POST', '/git/batch-status', { projectIds: ['a', 'b', 'missing', '../x', 'a'] });
  assert.deepEqual(Object.keys(batch.statuses).sort(), ['../x', 'a', 'b', 'missing']);
  assert.deepEqual(batch.statuses.a, {
    isGitRepo: true,
    hasUncommittedChanges: false,
    hasUnpushedChanges: true,
    unpushedCount: 1,
    hasUnpulledChanges: false,
    unpulledCount: 0,
  });
  assert.equal(batch.statuses.missing.isGitRepo, false);
  assert.equal(batch.statuses['../x'].isGitRepo, false);

  const push = await svc.ok('POST', '/git/a/push', { remote: 'origin', branch: 'main' });
  assert.equal(push.success, true, push.error);
  assert.equal((await svc.ok('GET', '/git/a/branches')).ahead, 0);

  await svc.ok('POST', '/git/b/fetch');
  const behindB = await svc.ok('GET', '/git/b/branches');
  assert.equal(behindB.behind, 1);
  assert.equal(behindB.ahead, 0);

  // An uncommitted change to the same file stops a plain pull; autostash carries it over.
  svc.write('b', 'README.md', '# notes\n\nline two\nline three edited in b\n');
  batch = await svc.ok('POST', '/git/batch-status', { projectIds: ['b'] });
  assert.equal(batch.statuses.b.hasUncommittedChanges, true);
  assert.equal(batch.statuses.b.unpulledCount, 1);

  const refused = await svc.ok('POST', '/git/b/pull', { remote: 'origin' });
  assert.equal(refused.success, false);
  assert.match(refused.stderr, /local changes/);
  assert.equal(refused.error, refused.stderr.trim());

  const stashed = await svc.ok('POST', '/git/b/pull', { remote: 'origin', autostash: true });
  assert.equal(stashed.success, true, stashed.error);
  const readme = fs.readFileSync(path.join(svc.projectDir('b'), 'README.md'), 'utf8');
  assert.equal(readme, '# notes changed in a\n\nline two\nline three edited in b\n');
  assert.equal((await svc.ok('GET', '/git/b/branches')).behind, 0);
  assert.deepEqual((await svc.ok('GET', '/git/b/status')).unstaged, [{ path: 'README.md', status: 'M' }]);

  // When the stashed change collides with the pulled one, the pull is not reported as a success.
  svc.write('a', 'README.md', '# notes changed in a\n\nline two\nline three changed in a\n');
  await svc.ok('POST', '/git/a/stage', { files: ['README.md'] });
  await svc.ok('POST', '/git/a/commit', { message: 'Same line' });
  assert.equal((await svc.ok('POST', '/git/a/push', { remote: 'origin' })).success, true);
  const collided = await svc.ok('POST', '/git/b/pull', { remote: 'origin', autostash: true });
  assert.equal(collided.success, false);
  assert.match(collided.error, /^Applying autostash resulted in conflicts\.\nYour changes are safe in the stash\./);
  assert.deepEqual((await svc.ok('GET', '/git/b/status')).unstaged, [{ path: 'README.md', status: 'U' }]);
});

test('remote: adding origin again replaces its address; push to a new remote sets its upstream', async () => {
  fs.mkdirSync(svc.projectDir('local1'), { recursive: true });
  const dir = svc.projectDir('local1');
  gitIn(dir, 'init', '-q', '-b', 'main');
  svc.write('local1', 'a.txt', 'a\n');
  assert.deepEqual((await svc.ok('GET', '/git/local1/log')).commits, []);
  assert.equal((await svc.ok('GET', '/git/local1/status')).remoteUrl, undefined);
  await svc.ok('POST', '/git/local1/stage', { files: ['a.txt'] });
  // Before the first commit, unstaging leaves the index without a HEAD to reset to.
  await svc.ok('POST', '/git/local1/unstage', { files: ['a.txt'] });
  assert.deepEqual((await svc.ok('GET', '/git/local1/status')).untracked, [{ path: 'a.txt', status: '?' }]);
  await svc.ok('POST', '/git/local1/stage', { files: ['a.txt'] });
  assert.equal((await svc.ok('POST', '/git/local1/commit', { message: 'First' })).success, true);

  const created = await svc.ok(
    'POST',
    '/github/repos',
    { name: 'published', description: 'x' },
    { 'X-GitHub-Token': 'alice-token' },
  );
  await svc.ok('POST', '/git/local1/remote', { name: 'origin', url: '/nowhere/else.git' });
  await svc.ok('POST', '/git/local1/remote', { name: 'origin', url: created.cloneUrl });
  assert.equal(gitIn(dir, 'remote', 'get-url', 'origin').trim(), created.cloneUrl);

  const push = await svc.ok('POST', '/git/local1/push', { remote: 'origin', branch: 'main' });
  assert.equal(push.success, true, push.error);
  const branches = await svc.ok('GET', '/git/local1/branches');
  assert.deepEqual([branches.remote, branches.ahead, branches.behind], [['origin/main'], 0, 0]);
  assert.equal(gitIn(svc.bare('alice/published'), 'log', '--format=%s').trim(), 'First');
});

test('switching branches: local ones, a remote one through a tracking branch, and git refusing', async () => {
  // A branch "topic/x" that only the remote has, with a file of its own.
  await svc.clone('sw-up', 'alice/notes');
  const up = svc.projectDir('sw-up');
  gitIn(up, 'switch', '-q', '-c', 'topic/x');
  svc.write('sw-up', 'topic.txt', 'topic\n');
  gitIn(up, 'add', 'topic.txt');
  gitIn(up, 'commit', '-q', '-m', 'Topic');
  gitIn(up, 'push', '-q', 'origin', 'topic/x');

  await svc.clone('sw', 'alice/notes');
  const dir = svc.projectDir('sw');
  await svc.ok('POST', '/git/sw/fetch');
  assert.deepEqual((await svc.ok('GET', '/git/sw/branches')).remote, ['origin/main', 'origin/topic/x']);

  const tracked = await svc.ok('POST', '/git/sw/switch', { branch: 'origin/topic/x', remote: true });
  assert.deepEqual(tracked, { success: true, stderr: tracked.stderr, current: 'topic/x' });
  assert.equal(gitIn(dir, 'rev-parse', '--abbrev-ref', 'topic/x@{upstream}').trim(), 'origin/topic/x');
  assert.ok(fs.existsSync(path.join(dir, 'topic.txt')));
  const onTopic = await svc.ok('GET', '/git/sw/branches');
  assert.deepEqual([onTopic.local, onTopic.current, onTopic.ahead, onTopic.behind], [['main', 'topic/x'], 'topic/x', 0, 0]);

  // Back to main, then the remote branch again: the tracking branch made before is reused.
  assert.equal((await svc.ok('POST', '/git/sw/switch', { branch: 'main' })).current, 'main');
  assert.ok(!fs.existsSync(path.join(dir, 'topic.txt')));
  assert.equal((await svc.ok('POST', '/git/sw/switch', { branch: 'origin/topic/x', remote: true })).current, 'topic/x');
  assert.equal((await svc.ok('POST', '/git/sw/switch', { branch: 'main' })).current, 'main');

  // A change that the other branch would overwrite: git refuses, and says so; nothing moves.
  svc.write('sw', 'topic.txt', 'mine\n');
  const refused = await svc.ok('POST', '/git/sw/switch', { branch: 'topic/x' });
  assert.equal(refused.success, false);
  assert.match(refused.error, /untracked working tree files would be overwritten by checkout:\n\s+topic\.txt/);
  assert.equal(gitIn(dir, 'branch', '--show-current').trim(), 'main');
  assert.equal(fs.readFileSync(path.join(dir, 'topic.txt'), 'utf8'), 'mine\n');
  fs.rmSync(path.join(dir, 'topic.txt'));
  // An edit of a file that the other branch changes too.
  svc.write('sw-up', 'README.md', '# changed on topic\n');
  gitIn(up, 'commit', '-q', '-am', 'Readme on topic');
  gitIn(up, 'push', '-q', 'origin', 'topic/x');
  await svc.ok('POST', '/git/sw/fetch');
  gitIn(dir, 'branch', '-q', '-f', 'topic/x', 'origin/topic/x');
  svc.write('sw', 'README.md', '# edited on main\n');
  const overwritten = await svc.ok('POST', '/git/sw/switch', { branch: 'topic/x' });
  assert.equal(overwritten.success, false);
  assert.match(overwritten.error, /Your local changes to the following files would be overwritten by checkout:\n\s+README\.md/);
  assert.equal(fs.readFileSync(path.join(dir, 'README.md'), 'utf8'), '# edited on main\n');

  for (const [body, status, error] of [
    [{ branch: 'nowhere' }, 404, 'No such branch: nowhere'],
    [{ branch: 'origin/nowhere', remote: true }, 404, 'No such remote branch: origin/nowhere'],
    // A local branch is not taken for a remote one, nor the other way round.
    [{ branch: 'main', remote: true }, 404, 'No such remote branch: main'],
    [{ branch: 'origin/main' }, 404, 'No such branch: origin/main'],
    [{}, 400, 'branch is required'],
    [{ branch: '-f' }, 400, 'Invalid branch name'],
    [{ branch: 'main..x' }, 400, 'Invalid branch name'],
  ]) {
    const r = await svc.request('POST', '/git/sw/switch', body);
    assert.deepEqual([r.status, r.json?.error], [status, error], JSON.stringify(body));
  }
  assert.equal((await svc.request('POST', '/git/no-such-env/switch', { branch: 'main' })).status, 404);
});

test("a commit its pre-commit hook refuses answers with the hook's text, and the service stays up", async () => {
  await svc.clone('hooked', 'alice/notes');
  const dir = svc.projectDir('hooked');
  const head = gitIn(dir, 'rev-parse', 'HEAD');
  const hook = path.join(dir, '.git', 'hooks', 'pre-commit');
  fs.writeFileSync(hook, '#!/bin/sh\necho "pre-commit: the hook says no" >&2\nexit 1\n', { mode: 0o755 });
  svc.write('hooked', 'refused.md', 'refused\n');
  await svc.ok('POST', '/git/hooked/stage', { files: ['refused.md'] });
  // The refused commit never reads its message: one larger than a pipe holds is still being
  // written when git ends, and a short one may be too on a loaded machine.
  for (const message of ['Not wanted by the hook', `Long\n\n${'x'.repeat(1024 * 1024)}`]) {
    const refused = await svc.ok('POST', '/git/hooked/commit', { message });
    assert.equal(refused.success, false);
    assert.match(refused.stderr, /pre-commit: the hook says no/);
  }
  assert.equal(gitIn(dir, 'rev-parse', 'HEAD'), head);
  fs.rmSync(hook);
  const made = await svc.ok('POST', '/git/hooked/commit', { message: 'Wanted after all' });
  assert.equal(made.success, true, JSON.stringify(made));
  assert.equal(gitIn(dir, 'log', '-1', '--format=%s').trim(), 'Wanted after all');
});
