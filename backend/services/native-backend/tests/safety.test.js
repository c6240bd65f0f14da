import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startService } from './helpers/server.js';
import { makeProject } from './helpers/fixtures.js';

// Every case must answer a 4xx {error} and leave the fixture as it was.
test('bad input is refused with a clear error and changes nothing', async (t) => {
  const svc = await startService();
  t.after(() => svc.close());
  const root = makeProject(svc.home, 'safe', { 'keep.txt': 'keep', 'dir/a.txt': 'a' });
  const outside = path.join(svc.home, 'outside');
  fs.mkdirSync(outside);
  fs.writeFileSync(path.join(outside, 'secret.txt'), 'secret');
  fs.symlinkSync(outside, path.join(root, 'link-out'));
  fs.symlinkSync(path.join(outside, 'new.txt'), path.join(root, 'dangling-out'));
  const json = { 'Content-Type': 'application/json' };
  const big = 'x'.repeat(17 * 1024 * 1024);

  const cases = [
    ['id with a slash', 'GET', '/files/..%2Fetc/tree', undefined, 400],
    ['id "..", encoded', 'GET', '/files/%2E%2E/read?path=x', undefined, 400],
    ['id with a space', 'POST', '/containers', { projectId: 'a b' }, 400],
    ['container id with a slash', 'GET', '/containers/a%2Fb', undefined, 400],
    ['unknown project', 'GET', '/files/nope/tree', undefined, 404],
    ['.. in a path', 'GET', '/files/safe/read?path=..%2F..%2F.bashrc', undefined, 400],
    // ".." alone and "a/../.." name $HOME/Quorvel itself, which is no file of the project.
    ['path exactly ..', 'GET', '/files/safe/tree?path=..', undefined, 400],
    ['delete ..', 'DELETE', '/files/safe?path=..', undefined, 400],
    ['delete a/../..', 'DELETE', '/files/safe?path=a%2F..%2F..', undefined, 400],
    ['move a/../..', 'POST', '/files/safe/move', { from: 'a/../..', to: 'moved' }, 400],
    ['mkdir ..', 'POST', '/files/safe/mkdir', { path: '..' }, 400],
    ['absolute path outside', 'GET', '/files/safe/read?path=%2F..%2Fsafe2%2Fx', undefined, 400],
    ['read through a symlink out', 'GET', '/files/safe/read?path=link-out%2Fsecret.txt', undefined, 400],
    ['tree through a symlink out', 'GET', '/files/safe/tree?path=link-out', undefined, 400],
    ['write through a symlink out', 'POST', '/files/safe/write', { path: 'link-out/x.txt', content: 'x' }, 400],
    ['write through a dangling symlink out', 'POST', '/files/safe/write', { path: 'dangling-out', content: 'x' }, 400],
    ['mkdir escaping', 'POST', '/files/safe/mkdir', { path: '../../made' }, 400],
    ['move out of the root', 'POST', '/files/safe/move', { from: 'keep.txt', to: '../keep.txt' }, 400],
    ['copy from outside', 'POST', '/files/safe/copy', { from: 'link-out/secret.txt', to: 'stolen.txt' }, 400],
    ['move onto an existing file', 'POST', '/files/safe/move', { from: 'dir/a.txt', to: 'keep.txt' }, 409],
    ['copy onto an existing folder', 'POST', '/files/safe/copy', { from: 'keep.txt', to: 'dir' }, 409],
    ['upload outside', 'POST', '/files/safe/upload', { path: '../x.bin', content: 'eA==', encoding: 'base64' }, 400],
    ['nul byte in a path', 'GET', '/files/safe/read?path=keep.txt%00.png', undefined, 400],
    ['json of a path outside', 'GET', '/files/safe/json?path=..%2F..%2Fx.json', undefined, 400],
    ['raw through a symlink out', 'GET', '/files/safe/raw?path=link-out%2Fsecret.txt', undefined, 400],
    [
      'sqlite select outside',
      'POST',
      '/files/safe/sqlite/select?path=..%2F.local%2Fshare%2Fquorvel%2Fquorvel.db',
      { sql: 'SELECT 1' },
      400,
    ],
    ['malformed JSON', 'POST', '/files/safe/write', '{"path": "keep.txt", "content": ', 400],
    ['JSON that is not an object', 'POST', '/db/query', '[1, 2]', 400],
    ['bad SQL', 'POST', '/db/query', { sql: 'SELEC nothing', params: [] }, 400],
    ['two statements', 'POST', '/db/execute', { sql: 'DELETE FROM settings; DELETE FROM plugins', params: [] }, 400],
    ['unknown table', 'POST', '/db/query', { sql: 'SELECT * FROM nope', params: [] }, 400],
    ['params not a list', 'POST', '/db/query', { sql: 'SELECT ?', params: 'x' }, 400],
    ['object parameter', 'POST', '/db/execute', { sql: 'SELECT ?', params: [{ a: 1 }] }, 400],
    ['too few parameters', 'POST', '/db/execute', { sql: 'SELECT ?, ?', params: [1] }, 400],
    ['missing sql', 'POST', '/db/query', {}, 400],
    ['statements not a list', 'POST', '/db/transaction', { statements: 'x' }, 400],
    ['oversized body', 'POST', '/db/query', { sql: 'SELECT ?', params: [big] }, 413],
    ['missing content', 'POST', '/files/safe/write', { path: 'keep.txt' }, 400],
    ['bad encoding', 'POST', '/files/safe/upload', { path: 'keep.txt', content: 'eA==', encoding: 'rot13' }, 400],
    ['container without a shape', 'POST', '/containers', { name: 'x' }, 400],
    ['unknown container', 'POST', '/containers/none/start', undefined, 404],
    ['unknown route', 'GET', '/nothing/here', undefined, 404],
  ];
  for (const [name, method, url, body, status] of cases) {
    const r = await svc.request(method, url, body, body === undefined ? json : {});
    assert.equal(r.status, status, `${name}: ${r.status} ${r.text.slice(0, 200)}`);
    assert.equal(typeof r.json?.error, 'string', `${name}: ${r.text.slice(0, 200)}`);
  }

  assert.equal(fs.readFileSync(path.join(root, 'keep.txt'), 'utf8'), 'keep');
  assert.equal(fs.readFileSync(path.join(root, 'dir/a.txt'), 'utf8'), 'a');
  assert.deepEqual(fs.readdirSync(outside), ['secret.txt']);
  assert.deepEqual(fs.readdirSync(root).sort(), ['dangling-out', 'dir', 'keep.txt', 'link-out']);
  assert.deepEqual(fs.readdirSync(path.join(svc.home, 'Quorvel')), ['safe']);
  assert.ok(!fs.existsSync(path.join(svc.home, 'made')));
  const settings = await svc.request('POST', '/db/query', { sql: 'SELECT COUNT(*) AS n FROM plugins', params: [] });
  assert.deepEqual(settings.json.rows, [{ n: 0 }]);
  // Bodies and their secrets never reach the service's output.
  assert.doesNotMatch(svc.stdout() + svc.stderr(), /secret|keep\.txt/);

  // A symlink inside the root is the entry itself: deleting it leaves its target alone.
  const del = await svc.request('DELETE', '/files/safe?path=link-out');
  assert.equal(del.status, 200, del.text);
  assert.deepEqual(fs.readdirSync(outside), ['secret.txt']);
});

// A project folder that is itself a symbolic link must still lead below $HOME/Quorvel.
test('a project folder that links out of the workspace is refused everywhere', async (t) => {
  const svc = await startService();
  t.after(() => svc.close());
  const workspace = path.join(svc.home, 'Quorvel');
  makeProject(svc.home, 'inside', { 'a.txt': 'inside' });
  const outside = path.join(svc.home, 'elsewhere');
  fs.mkdirSync(path.join(outside, '.git'), { recursive: true });
  fs.writeFileSync(path.join(outside, 'secret.txt'), 'secret');
  fs.symlinkSync(outside, path.join(workspace, 'plink'));
  fs.symlinkSync(workspace, path.join(workspace, 'wlink'));
  // A link that stays inside the workspace is a project like any other.
  fs.symlinkSync(path.join(workspace, 'inside'), path.join(workspace, 'alias'));

  for (const id of ['plink', 'wlink']) {
    const cases = [
      ['GET', `/files/${id}/read?path=secret.txt`],
      ['GET', `/files/${id}/tree`],
      ['GET', `/files/${id}/raw?path=secret.txt`],
      ['POST', `/files/${id}/write`, { path: 'x.txt', content: 'x' }],
      ['GET', `/git/${id}/status`],
      ['POST', '/containers', { projectId: id }],
    ];
    for (const [method, url, body] of cases) {
      const r = await svc.request(method, url, body);
      assert.equal(r.status, 400, `${method} ${url}: ${r.text}`);
      assert.equal(r.json?.error, 'Path escapes its root', `${method} ${url}`);
    }
  }
  const batch = await svc.request('POST', '/git/batch-status', { projectIds: ['plink', 'inside'] });
  assert.equal(batch.status, 200, batch.text);
  assert.equal(batch.json.statuses.plink.isGitRepo, false);
  const alias = await svc.request('GET', '/files/alias/read?path=a.txt');
  assert.equal(alias.json?.content, 'inside', alias.text);
  assert.deepEqual(fs.readdirSync(outside).sort(), ['.git', 'secret.txt']);
  assert.doesNotMatch(svc.stdout() + svc.stderr(), /secret/);

  // Removing such a project removes the link and leaves what it points to.
  const del = await svc.request('DELETE', '/containers/plink');
  assert.equal(del.status, 200, del.text);
  assert.ok(!fs.existsSync(path.join(workspace, 'plink')));
  assert.deepEqual(fs.readdirSync(outside).sort(), ['.git', 'secret.txt']);
});
