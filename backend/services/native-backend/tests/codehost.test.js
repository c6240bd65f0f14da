import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { startCodeHostService } from './git-helpers.js';
import { createDeviceFlows } from '../src/codehost/device-flow.js';

const alice = { 'X-GitHub-Token': 'alice-token' };
let svc;
before(async () => {
  svc = await startCodeHostService(null);
});
after(() => svc?.close());

test('device flow against the offline code host: pending, slow-down, success', async () => {
  const start = await svc.ok('POST', '/auth/github/device');
  assert.match(start.userCode, /^[A-Z]{4}-[A-Z]{4}$/);
  assert.deepEqual(
    [typeof start.deviceCode, start.expiresIn, start.interval, typeof start.verificationUri],
    ['string', 600, 1, 'string'],
  );

  const poll = () => svc.request('POST', '/auth/github/device/poll', { deviceCode: start.deviceCode });
  const answers = [];
  for (let i = 0; i < 3; i++) answers.push((await poll()).json);
  assert.deepEqual(answers[0], { success: false, pending: true });
  assert.equal(answers[1].slowDown, true);
  assert.equal(answers[1].success, false);
  assert.equal(answers[1].interval, start.interval + 5);
  assert.deepEqual(answers[2], {
    success: true,
    accessToken: 'alice-token',
    user: { id: 5001, login: 'alice', name: 'Alice Example', avatarUrl: '', email: 'alice@example.test' },
  });
  // A code is used once.
  const again = await poll();
  assert.equal(again.status, 400);
  assert.equal((await svc.request('POST', '/auth/github/device/poll', {})).status, 400);
  assert.ok(!svc.stdout().includes('alice-token'));
});

test('device codes expire and slow down only once', () => {
  let now = 0;
  const flows = createDeviceFlows(
    { interval: 5, expiresIn: 60, approveAfterPolls: 3 },
    () => ({ accessToken: 't' }),
    () => now,
  );
  const { deviceCode } = flows.start();
  const seq = [];
  for (const at of [1000, 2000, 3000, 9000]) {
    now = at;
    const r = flows.poll(deviceCode);
    seq.push(r.success ? 'success' : r.slowDown ? 'slowDown' : 'pending');
    // A slow-down raises the interval by 5 seconds.
    if (r.slowDown) assert.equal(r.interval, 10);
  }
  // The second poll comes too soon (slow down); the third is too soon as well but counts.
  assert.deepEqual(seq, ['pending', 'slowDown', 'pending', 'success']);

  const late = flows.start();
  now += 60001;
  assert.throws(() => flows.poll(late.deviceCode), /Device code expired/);
  assert.throws(() => flows.poll(late.deviceCode), /Unknown device code/);
});

test('organisations, repositories and projects as each token may see them', async () => {
  assert.deepEqual(await svc.ok('GET', '/github/orgs', undefined, alice), [
    { id: 6001, login: 'acme', name: 'Acme', avatarUrl: '' },
  ]);
  assert.deepEqual(await svc.ok('GET', '/github/orgs', undefined, { 'X-GitHub-Token': 'bob-token' }), []);
  for (const headers of [{}, { 'X-GitHub-Token': 'forged' }]) {
    const r = await svc.request('GET', '/github/repos', undefined, headers);
    assert.equal(r.status, 401);
    assert.ok(r.json.error);
  }

  const names = async (query, headers = alice) =>
    (await svc.ok('GET', `/github/repos${query}`, undefined, headers)).map((r) => r.fullName).sort();
  const cases = [
    ['', ['acme/app', 'acme/core-lib', 'acme/extras', 'alice/notes', 'bob/open']],
    ['?owner=alice&owner_type=user', ['alice/notes', 'bob/open']],
    ['?owner=acme&owner_type=organization', ['acme/app', 'acme/core-lib', 'acme/extras']],
    ['?owner=bob', ['bob/open']],
  ];
  for (const [query, expected] of cases) assert.deepEqual(await names(query), expected, query);
  assert.deepEqual(await names('?owner=acme&owner_type=organization', { 'X-GitHub-Token': 'bob-token' }), [
    'acme/app',
    'acme/core-lib',
  ]);

  const [notes] = await svc.ok('GET', '/github/repos?owner=alice', undefined, alice);
  assert.deepEqual(
    { ...notes, updatedAt: typeof notes.updatedAt },
    {
      id: 7001,
      name: 'notes',
      fullName: 'alice/notes',
      private: false,
      fork: false,
      archived: false,
      description: "Alice's notes",
      cloneUrl: `file://${svc.bare('alice/notes')}`,
      sshUrl: `file://${svc.bare('alice/notes')}`,
      htmlUrl: `file://${svc.bare('alice/notes')}`,
      defaultBranch: 'main',
      owner: { login: 'alice', avatarUrl: '', type: 'User' },
      updatedAt: 'string',
      language: 'Markdown',
    },
  );

  const projects = await svc.ok('GET', '/github/projects?owner=alice&owner_type=user', undefined, alice);
  assert.deepEqual(
    projects.map((p) => [p.id, p.number, p.title, p.closed]),
    [
      ['PVT_a1', 1, 'Roadmap', false],
      ['PVT_a2', 2, 'Old plan', true],
    ],
  );
  assert.deepEqual(
    (await svc.ok('GET', '/github/projects?owner=acme&owner_type=organization', undefined, alice)).map((p) => p.id),
    ['PVT_o1'],
  );
  assert.deepEqual(
    await svc.ok('GET', '/github/projects?owner=acme&owner_type=organization', undefined, { 'X-GitHub-Token': 'bob-token' }),
    [],
  );
});

test('creating repositories for a user and for an organisation', async () => {
  const mine = await svc.ok('POST', '/github/repos', { name: 'my.repo_1-x', description: 'd', private: true }, alice);
  assert.equal(mine.fullName, 'alice/my.repo_1-x');
  assert.equal(mine.cloneUrl, `file://${svc.bare('alice/my.repo_1-x')}`);
  assert.equal(mine.private, true);
  const org = await svc.ok('POST', '/github/repos', { name: 'tool', org: 'acme' }, alice);
  assert.equal(org.owner.type, 'Organization');
  assert.ok(
    (await svc.ok('GET', '/github/repos?owner=acme&owner_type=organization', undefined, alice)).some((r) => r.name === 'tool'),
  );

  const refusals = [
    [{ name: 'my.repo_1-x' }, alice, 422],
    [{ name: 'bad name' }, alice, 422],
    [{ name: '../escape' }, alice, 422],
    [{ name: 'x', org: 'acme' }, { 'X-GitHub-Token': 'bob-token' }, 403],
  ];
  for (const [body, headers, status] of refusals) {
    const r = await svc.request('POST', '/github/repos', body, headers);
    assert.equal(r.status, status, JSON.stringify(body));
    assert.ok(r.json.error);
  }

  // The new, empty repository can be cloned.
  const clone = await svc.ok('POST', '/git/fresh/clone', { url: mine.cloneUrl, token: 'alice-token' });
  assert.equal(clone.success, true);
});

test('product service: health and registration with a code-host token', async () => {
  const health = await svc.request('GET', '/health');
  assert.equal(health.status, 200);
  assert.equal(health.json.status, 'ok');

  const first = await svc.ok('POST', '/auth/github-register', { githubToken: 'alice-token' });
  assert.equal(first.success, true);
  assert.equal(first.accessTokenExpiresIn, 604800);
  assert.equal(typeof first.accessToken, 'string');
  assert.notEqual(first.accessToken, 'alice-token');
  assert.deepEqual(
    { ...first.user, id: typeof first.user.id, createdAt: typeof first.user.createdAt },
    {
      id: 'string',
      email: 'alice@example.test',
      displayName: 'Alice Example',
      avatarUrl: null,
      createdAt: 'string',
      metadata: { github_login: 'alice', github_id: 5001 },
    },
  );
  const second = await svc.ok('POST', '/auth/github-register', { githubToken: 'alice-token' });
  assert.equal(second.user.id, first.user.id);
  assert.equal(second.user.createdAt, first.user.createdAt);
  assert.notEqual(second.accessToken, first.accessToken);

  for (const [body, status] of [
    [{ githubToken: 'forged' }, 401],
    [{}, 400],
  ]) {
    const r = await svc.request('POST', '/auth/github-register', body);
    assert.equal(r.status, status);
    assert.equal(r.json.success, false);
    assert.ok(r.json.error);
  }
});
