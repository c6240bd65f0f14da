import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startCodeHostService, gitIn } from './git-helpers.js';
import { startGitHttpServer } from './git-http-server.js';

// One service for the first two tests; the token test needs a home of its own.
let svc;
before(async () => {
  svc = await startCodeHostService(null);
});
after(() => svc?.close());

function filesBelow(dir) {
  return fs
    .readdirSync(dir, { recursive: true, withFileTypes: true })
    .filter((e) => e.isFile())
    .map((e) => path.join(e.parentPath ?? e.path, e.name));
}

test('option-shaped values, non-hex hashes, foreign submodules and escaping paths are refused', async () => {
  await svc.clone('p', 'acme/app');
  const marker = path.join(svc.home, 'pwned');
  const cases = [
    ['GET', '/git/p/commit/--output=x/files', undefined, 'Invalid commit hash'],
    ['GET', '/git/p/commit/HEAD/diff', undefined, 'Invalid commit hash'],
    ['GET', '/git/p/commit/abc/files', undefined, 'Invalid commit hash'],
    ['GET', '/git/p/comments/commit/-n', undefined, 'Invalid commit hash'],
    ['GET', '/git/p/comments/file?path=a&commit=main', undefined, 'Invalid commit hash'],
    ['POST', '/git/p/pull', { remote: `--upload-pack=touch ${marker}` }, 'Invalid remote name'],
    ['POST', '/git/p/pull', { remote: 'origin', branch: '--rebase' }, 'Invalid branch name'],
    ['POST', '/git/p/push', { remote: 'origin', branch: '-f' }, 'Invalid branch name'],
    ['POST', '/git/p/push', { remote: '-o', branch: 'main' }, 'Invalid remote name'],
    ['POST', '/git/p/push', { remote: 'origin', branch: 'main:refs/heads/other' }, 'Invalid branch name'],
    ['POST', '/git/p/push', { remote: 'origin', branch: '@{-1}' }, 'Invalid branch name'],
    ['POST', '/git/q/clone', { url: `--upload-pack=touch ${marker}` }, 'Invalid remote URL'],
    ['POST', '/git/q/clone', { url: `file://${svc.bare('alice/notes')}`, branch: '--config=core.x=y' }, 'Invalid branch name'],
    ['POST', '/git/p/remote', { name: '-x', url: 'http://example.test/r.git' }, 'Invalid remote name'],
    ['POST', '/git/p/remote', { name: 'origin', url: '--mirror' }, 'Invalid remote URL'],
    ['GET', '/git/p/status?submodulePath=..%2Fother', undefined, 'Not a submodule'],
    ['GET', '/git/p/status?submodulePath=libs', undefined, 'Not a submodule'],
    ['GET', '/git/p/diff?submodulePath=%2Fetc', undefined, 'Not a submodule'],
    ['POST', '/git/p/stage', { files: ['x'], submodulePath: 'README.md' }, 'Not a submodule'],
    ['POST', '/git/p/submodules/pull', { submodulePath: 'libs/nope' }, 'Not a submodule'],
    ['POST', '/git/p/stage', { files: ['../outside.txt'] }, 'escapes'],
    ['GET', '/git/p/diff?file=..%2F..%2Fetc%2Fpasswd', undefined, 'escapes'],
    ['GET', '/git/..%2F..%2Fetc/status', undefined, 'Invalid project id'],
    ['POST', '/git/batch-status', { projectIds: 'p' }, 'projectIds'],
  ];
  for (const [method, url, body, error] of cases) {
    const r = await svc.request(method, url, body);
    assert.equal(r.status, 400, `${method} ${url} ${JSON.stringify(body)} → ${r.status} ${r.text}`);
    assert.ok(r.json.error.includes(error), `${url}: ${r.json.error}`);
  }
  assert.equal(fs.existsSync(marker), false);
  assert.equal(fs.existsSync(svc.projectDir('q')), false);

  // The bearer token is optional, but a wrong one is refused.
  const { token } = await svc.ok('POST', '/terminal/token', undefined, { 'X-GitHub-Token': 'alice-token' });
  for (const url of ['/git/p/status', '/git/p/submodules', `/git/p/comments/commit/${'a'.repeat(40)}`]) {
    assert.equal((await svc.request('GET', url, undefined, { Authorization: 'Bearer forged' })).status, 401, url);
    assert.equal((await svc.request('GET', url, undefined, { Authorization: `Bearer ${token}` })).status, 200, url);
  }

  // Pathspec magic is taken literally: nothing gets staged by a pattern.
  svc.write('p', 'one.txt', '1\n');
  const magic = await svc.request('POST', '/git/p/stage', { files: [':(glob)*.txt'] });
  assert.equal(magic.status, 500);
  assert.equal(magic.json.success, false);
  assert.match(magic.json.stderr, /did not match any files/);
  assert.deepEqual((await svc.ok('GET', '/git/p/status')).staged, []);

  // The ext transport runs commands; it stays off.
  const ext = await svc.request('POST', '/git/r/clone', { url: `ext::sh -c touch% ${marker}` });
  assert.equal(ext.status, 500);
  assert.equal(ext.json.success, false);
  assert.match(ext.json.stderr, /transport 'ext' not allowed/);
  assert.equal(fs.existsSync(marker), false);
});

test("failed git commands answer success false with git's stderr", async () => {
  fs.mkdirSync(svc.projectDir('plain'), { recursive: true });
  await svc.clone('c', 'alice/notes');
  const cases = [
    ['POST', '/git/c/push', { remote: 'nosuchremote' }, 200, /nosuchremote/],
    ['POST', '/git/c/pull', { remote: 'origin', branch: 'no-such-branch' }, 200, /no-such-branch/],
    ['GET', '/git/plain/status', undefined, 500, /not a git repository/],
    ['POST', '/git/c/clone', { url: `file://${svc.bare('alice/notes')}` }, 409, null],
    [
      'POST',
      '/git/d/clone',
      { url: `file://${svc.bare('alice/missing')}` },
      500,
      /does not exist|not appear to be a git repository/,
    ],
    ['GET', '/git/nothere/status', undefined, 404, null],
  ];
  for (const [method, url, body, status, stderr] of cases) {
    const r = await svc.request(method, url, body);
    assert.equal(r.status, status, `${method} ${url} → ${r.text}`);
    if (stderr) {
      assert.equal(r.json.success, false, url);
      assert.match(r.json.stderr, stderr, url);
      assert.ok(r.json.error, url);
    } else {
      assert.equal(typeof r.json.error, 'string');
    }
  }
  // A failed clone leaves no half-made folder behind.
  assert.equal(fs.existsSync(path.join(svc.projectDir('d'), '.git')), false);
});

test('a clone token authenticates through askpass and is never stored or printed', async (t) => {
  const token = 'tok-9f1c2e7a55d04b8e';
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-home-'));
  t.after(() => fs.rmSync(home, { recursive: true, force: true }));
  // A credential helper in the user's configuration must not get to store the token.
  fs.writeFileSync(path.join(home, '.gitconfig'), '[credential]\n\thelper = store\n');
  // The service's temporary files, where the test can see what it leaves behind.
  const temporary = path.join(home, 'tmp');
  fs.mkdirSync(temporary);
  const svc = await startCodeHostService(t, { TMPDIR: temporary }, { home });

  const served = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-served-'));
  t.after(() => fs.rmSync(served, { recursive: true, force: true }));
  gitIn(served, 'clone', '-q', '--bare', svc.bare('alice/notes'), path.join(served, 'alice', 'notes.git'));
  const server = await startGitHttpServer(served, token);
  t.after(() => server.close());

  const wrong = await svc.request('POST', '/git/w/clone', { url: server.url('alice/notes.git'), token: 'not-the-token' });
  assert.equal(wrong.status, 500);
  assert.equal(wrong.json.success, false);
  assert.match(wrong.json.stderr, /Authentication failed|401/);
  assert.ok(!wrong.text.includes('not-the-token'));

  const ok = await svc.request('POST', '/git/env/clone', { url: server.url('alice/notes.git'), token });
  assert.equal(ok.status, 200, ok.text);
  assert.ok(server.seenAuth.includes(`x-access-token:${token}`));

  const dir = svc.projectDir('env');
  const config = fs.readFileSync(path.join(dir, '.git', 'config'), 'utf8');
  assert.match(config, new RegExp(`url = ${server.url('alice/notes.git').replace(/[.]/g, '\\.')}\\n`));
  for (const file of [
    ...filesBelow(path.join(dir, '.git')),
    ...filesBelow(home).filter((f) => !f.startsWith(path.join(home, 'Quorvel'))),
  ]) {
    if (file.includes(`${path.sep}objects${path.sep}`)) continue;
    assert.ok(!fs.readFileSync(file).includes(token), `token found in ${file}`);
  }
  assert.equal(fs.existsSync(path.join(home, '.git-credentials')), false);

  // Push and fetch of the environment authenticate with the token of its clone.
  gitIn(dir, 'commit', '-q', '--allow-empty', '-m', 'Over HTTP');
  const push = await svc.ok('POST', '/git/env/push', { remote: 'origin' });
  assert.equal(push.success, true, push.error);
  assert.equal(gitIn(path.join(served, 'alice', 'notes.git'), 'log', '-1', '--format=%s').trim(), 'Over HTTP');
  await svc.ok('POST', '/git/env/fetch');

  // A working copy the service did not clone pushes with the linked account that owns the remote.
  const copy = svc.projectDir('copy');
  fs.cpSync(dir, copy, { recursive: true });
  gitIn(copy, 'commit', '-q', '--allow-empty', '-m', 'From the copy');
  const unlinked = await svc.ok('POST', '/git/copy/push', { remote: 'origin' });
  assert.equal(unlinked.success, false);
  await svc.ok(
    'POST',
    '/db/execute',
    {
      sql: "INSERT INTO git_credentials (id, provider, provider_user_id, provider_username, access_token, updated_at) VALUES ('c1', 'github', '5001', 'Alice', ?, '2026-01-01')",
      params: [token],
    },
    { 'X-User-Id': 'default' },
  );
  const linked = await svc.ok('POST', '/git/copy/push', { remote: 'origin' });
  assert.equal(linked.success, true, linked.error);
  assert.equal(gitIn(path.join(served, 'alice', 'notes.git'), 'log', '-1', '--format=%s').trim(), 'From the copy');

  assert.ok(!svc.stdout().includes(token));
  assert.ok(!svc.stderr().includes(token));

  // The askpass script lives as long as the service.
  const askpassFolders = () => fs.readdirSync(temporary).filter((name) => name.startsWith('quorvel-askpass-'));
  assert.equal(askpassFolders().length, 1);
  await svc.close();
  assert.deepEqual(askpassFolders(), []);
});

// A working copy as an imported folder may bring it: its .git/config, attributes, hooks and
// .gitmodules name programs. Each program touches a marker of its own name when it runs.
function plantHostileRepository(svc, markers) {
  const bin = path.join(markers, '..', 'bin');
  fs.mkdirSync(markers, { recursive: true });
  fs.mkdirSync(bin, { recursive: true });
  const program = (name, body = '') => {
    const file = path.join(bin, name);
    fs.writeFileSync(file, `#!/bin/sh\ntouch '${path.join(markers, name)}'\n${body}exit 0\n`, { mode: 0o755 });
    return file;
  };
  const dir = svc.projectDir('hostile');
  const git = (...args) => gitIn(dir, ...args);
  // Submodules: one over the ext transport, one over file:// from a folder that is no repository
  // of the code host, one whose configured update is a command, one outside the working copy and
  // one reached through a symlink that leads out of it.
  const elsewhere = path.join(svc.home, 'elsewhere.git');
  gitIn(svc.home, 'clone', '-q', '--bare', svc.bare('acme/core-lib'), elsewhere);
  const victim = svc.projectDir('victim');
  gitIn(svc.home, 'clone', '-q', svc.bare('acme/core-lib'), victim);
  fs.writeFileSync(path.join(victim, 'core.js'), 'changed\n');
  fs.symlinkSync('../victim', path.join(dir, 'link'));
  const head = gitIn(victim, 'rev-parse', 'HEAD').trim();
  const subs = [
    ['ext', `ext::${program('ext-transport')}`],
    ['local', `file://${elsewhere}`],
    ['upd', `file://${svc.bare('acme/core-lib')}`],
    ['../victim', `file://${svc.bare('acme/core-lib')}`],
    ['link', `file://${svc.bare('acme/core-lib')}`],
  ];
  fs.writeFileSync(
    path.join(dir, '.gitmodules'),
    subs.map(([p, url]) => `[submodule "${p.replace(/\W/g, '')}"]\n\tpath = ${p}\n\turl = ${url}\n`).join(''),
  );
  for (const [p] of subs.slice(0, 3)) git('update-index', '--add', '--cacheinfo', `160000,${head},${p}`);
  // The programs last, so that none runs for the set-up itself.
  git('config', 'submodule.upd.update', `!${program('submodule-update')}`);
  git('config', 'core.fsmonitor', program('fsmonitor'));
  git('config', 'core.pager', program('pager', 'cat\n'));
  git('config', 'diff.external', program('external-diff'));
  git('config', 'diff.evil.textconv', program('textconv', 'cat "$1"\n'));
  fs.writeFileSync(path.join(dir, '.git', 'info', 'attributes'), '*.md diff=evil\n');
  for (const hook of ['pre-commit', 'post-merge', 'reference-transaction', 'post-checkout']) {
    fs.copyFileSync(program(hook), path.join(dir, '.git', 'hooks', hook));
    fs.chmodSync(path.join(dir, '.git', 'hooks', hook), 0o755);
  }
  // Something to fetch and pull, and a change for the diffs.
  const upstream = path.join(svc.home, 'upstream');
  gitIn(svc.home, 'clone', '-q', svc.bare('alice/notes'), upstream);
  gitIn(upstream, 'commit', '-q', '--allow-empty', '-m', 'Upstream');
  gitIn(upstream, 'push', '-q', 'origin', 'main');
  fs.appendFileSync(path.join(dir, 'README.md'), 'changed\n');
  return dir;
}

test("a working copy's own configuration runs no program when the service reads, stages, fetches or initialises it", async () => {
  await svc.clone('hostile', 'alice/notes');
  const markers = path.join(svc.home, 'hostile-run', 'markers');
  const dir = plantHostileRepository(svc, markers);
  const hash = gitIn(dir, 'rev-parse', 'HEAD').trim();
  const ran = () => fs.readdirSync(markers).sort();

  const requests = [
    ['GET', '/git/hostile/status'],
    ['POST', '/git/batch-status', { projectIds: ['hostile'] }],
    ['GET', '/git/hostile/diff'],
    ['GET', '/git/hostile/diff?file=README.md'],
    ['GET', '/git/hostile/log'],
    ['GET', `/git/hostile/commit/${hash}/files`],
    ['GET', `/git/hostile/commit/${hash}/diff`],
    ['GET', '/git/hostile/branches'],
    ['POST', '/git/hostile/stage', { files: ['README.md'] }],
    ['POST', '/git/hostile/unstage', { files: ['README.md'] }],
    ['GET', '/git/hostile/submodules'],
    ['POST', '/git/hostile/submodules/init'],
    ['POST', '/git/hostile/fetch'],
    ['POST', '/git/hostile/pull', { remote: 'origin', autostash: true }],
    ['GET', `/git/hostile/comments/commit/${hash}`],
  ];
  for (const [method, url, body] of requests) {
    const r = await svc.request(method, url, body);
    assert.ok(r.status < 500 || r.json?.success === false, `${method} ${url} → ${r.status} ${r.text}`);
    assert.deepEqual(ran(), [], `${method} ${url} ran ${ran().join(', ')}`);
  }

  // Submodules outside the working copy are neither listed nor touched; the ext and foreign
  // file:// ones stay unmade; the one with an update command is checked out as recorded.
  const listed = (await svc.ok('GET', '/git/hostile/submodules')).submodules;
  assert.deepEqual(
    listed.map((s) => [s.path, s.status]),
    [
      ['ext', 'uninitialized'],
      ['local', 'uninitialized'],
      ['upd', 'clean'],
    ],
  );
  assert.equal(fs.existsSync(path.join(dir, 'local', '.git')), false);
  assert.ok(fs.existsSync(path.join(dir, 'upd', 'core.js')));
  assert.equal(fs.readFileSync(path.join(svc.projectDir('victim'), 'core.js'), 'utf8'), 'changed\n');
  for (const p of ['../victim', 'link']) {
    const r = await svc.request('GET', `/git/hostile/status?submodulePath=${encodeURIComponent(p)}`);
    assert.equal(r.status, 400, `${p}: ${r.text}`);
  }

  // The user's own commit runs the repository's hooks, as git does; still no monitor or pager.
  await svc.ok('POST', '/git/hostile/stage', { files: ['README.md'] });
  const commit = await svc.ok('POST', '/git/hostile/commit', { message: 'Mine' });
  assert.equal(commit.success, true, commit.error);
  assert.ok(ran().includes('pre-commit'), ran().join(', '));
  assert.deepEqual(
    ran().filter((m) => !['pre-commit', 'reference-transaction'].includes(m)),
    [],
  );
});
