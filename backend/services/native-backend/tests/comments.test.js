import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startCodeHostService } from './git-helpers.js';

test('review comments on commits and diff lines, with one level of replies', async (t) => {
  const svc = await startCodeHostService(t);
  await svc.clone('p', 'alice/notes');
  const hash = (await svc.ok('GET', '/git/p/log')).commits[0].hash;
  const other = (await svc.ok('GET', '/git/p/log')).commits[1].hash;

  const top = (await svc.ok('POST', `/git/p/comments/commit/${hash}`, { body: 'Looks good' })).comment;
  assert.equal(top.body, 'Looks good');
  assert.equal(top.author, 'Test Author');
  assert.ok(!Number.isNaN(Date.parse(top.createdAt)));
  assert.equal(top.parentId, undefined);
  assert.equal(top.updatedAt, undefined);
  const reply = (await svc.ok('POST', `/git/p/comments/commit/${hash.toUpperCase()}`, { body: 'Thanks', parentId: top.id }))
    .comment;
  assert.equal(reply.parentId, top.id);
  await svc.ok('POST', `/git/p/comments/commit/${other}`, { body: 'Elsewhere' });

  const listed = (await svc.ok('GET', `/git/p/comments/commit/${hash}`)).comments;
  assert.deepEqual(
    listed.map((c) => c.body),
    ['Looks good', 'Thanks'],
  );

  const refusals = [
    [`/git/p/comments/commit/${hash}`, { body: 'Nested', parentId: reply.id }, 'one level'],
    [`/git/p/comments/commit/${other}`, { body: 'Wrong list', parentId: top.id }, 'Parent comment not found'],
    [`/git/p/comments/commit/${hash}`, { body: '   ' }, 'body is required'],
    ['/git/p/comments/file', { path: 'README.md', lineNumber: 1, lineType: 'sideways', body: 'x' }, 'lineType'],
  ];
  for (const [url, body, error] of refusals) {
    const r = await svc.request('POST', url, body);
    assert.equal(r.status, 400, r.text);
    assert.ok(r.json.error.includes(error), r.json.error);
  }

  // File comments: the working copy and each commit have lists of their own; "./x" and "x" are one path.
  const fields = { lineNumber: 3, lineType: 'addition', contextLines: ['line two', 'line three', ''] };
  const working = (await svc.ok('POST', '/git/p/comments/file', { path: './README.md', body: 'Working copy', ...fields }))
    .comment;
  assert.deepEqual(
    {
      path: working.path,
      lineNumber: working.lineNumber,
      lineType: working.lineType,
      contextLines: working.contextLines,
      commit: working.commit,
    },
    { path: 'README.md', ...fields, commit: undefined },
  );
  const inCommit = (
    await svc.ok('POST', '/git/p/comments/file', { path: 'README.md', commit: hash, body: 'In commit', ...fields })
  ).comment;
  assert.equal(inCommit.commit, hash);
  await svc.ok('POST', '/git/p/comments/file', {
    path: 'README.md',
    commit: hash,
    body: 'Reply',
    parentId: inCommit.id,
    ...fields,
  });
  assert.deepEqual(
    (await svc.ok('GET', '/git/p/comments/file?path=README.md')).comments.map((c) => c.body),
    ['Working copy'],
  );
  assert.deepEqual(
    (await svc.ok('GET', `/git/p/comments/file?path=.%2FREADME.md&commit=${hash}`)).comments.map((c) => c.body),
    ['In commit', 'Reply'],
  );

  // Editing: the type and target must match the comment.
  const edited = (await svc.ok('PUT', `/git/p/comments/${top.id}`, { body: 'Looks great', type: 'commit', target: hash }))
    .comment;
  assert.equal(edited.body, 'Looks great');
  assert.ok(edited.updatedAt);
  for (const body of [
    { body: 'x', type: 'file', target: hash },
    { body: 'x', type: 'commit', target: other },
  ]) {
    assert.equal((await svc.request('PUT', `/git/p/comments/${top.id}`, body)).status, 404);
  }
  assert.equal((await svc.request('PUT', `/git/q/comments/${top.id}`, { body: 'x', type: 'commit', target: hash })).status, 404);

  // Deleting a comment deletes its replies; deleting a reply leaves its parent.
  await svc.ok('DELETE', `/git/p/comments/${top.id}?type=commit&target=${hash}`);
  assert.deepEqual((await svc.ok('GET', `/git/p/comments/commit/${hash}`)).comments, []);
  const replies = (await svc.ok('GET', `/git/p/comments/file?path=README.md&commit=${hash}`)).comments;
  await svc.ok('DELETE', `/git/p/comments/${replies[1].id}?type=file&target=README.md&commit=${hash}`);
  assert.deepEqual(
    (await svc.ok('GET', `/git/p/comments/file?path=README.md&commit=${hash}`)).comments.map((c) => c.body),
    ['In commit'],
  );
  assert.deepEqual(
    (await svc.ok('GET', `/git/p/comments/commit/${other}`)).comments.map((c) => c.body),
    ['Elsewhere'],
  );
});
