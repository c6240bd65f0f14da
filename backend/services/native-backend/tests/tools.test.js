import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startService } from './helpers/server.js';

const SSH = { hostPath: '~/.ssh', containerPath: '/home/developer/.ssh', readOnly: true };
const CLAUDE = { hostPath: '~/.claude', containerPath: '/home/developer/.claude', readOnly: false };
const ALL = [
  ['claude', CLAUDE],
  ['gh', { hostPath: '~/.config/gh', containerPath: '/home/developer/.config/gh', readOnly: true }],
  ['docker', { hostPath: '/var/run/docker.sock', containerPath: '/var/run/docker.sock', readOnly: false }],
  ['aws', { hostPath: '~/.aws', containerPath: '/home/developer/.aws', readOnly: true }],
  ['gcloud', { hostPath: '~/.config/gcloud', containerPath: '/home/developer/.config/gcloud', readOnly: true }],
  ['kube', { hostPath: '~/.kube', containerPath: '/home/developer/.kube', readOnly: true }],
  ['ssh', SSH],
];
const request = (entries) => ({ tools: entries.map(([id, mount]) => ({ id, mounts: [mount] })) });

async function startWithTools(t) {
  const svc = await startService();
  t.after(() => svc.close());
  fs.mkdirSync(path.join(svc.home, '.ssh'), { mode: 0o700 });
  fs.writeFileSync(path.join(svc.home, '.ssh', 'id_ed25519'), 'secret');
  fs.mkdirSync(path.join(svc.home, '.claude'));
  return svc;
}

test('tool detection: the known tools whose host path exists, in table order, nothing else probed', async (t) => {
  const svc = await startWithTools(t);
  const docker = fs.existsSync('/var/run/docker.sock') ? ['docker'] : [];
  const detect = async (body) => {
    const r = await svc.request('POST', '/tools/detect', body);
    assert.equal(r.status, 200, r.text);
    return r.json.available;
  };
  // The page sends every tool in table order; the answer keeps that order whatever the request's.
  assert.deepEqual(await detect(request(ALL)), ['claude', ...docker, 'ssh']);
  assert.deepEqual(await detect(request([...ALL].reverse())), ['claude', ...docker, 'ssh']);
  assert.deepEqual(await detect(request([['ssh', SSH]])), ['ssh']);
  // Unknown ids are not looked at, and a known id is checked at its own path only.
  const probes = [
    ['passwd', { hostPath: '/etc/passwd', containerPath: '/x', readOnly: true }],
    ['gh', { hostPath: '~/.ssh', containerPath: '/home/developer/.config/gh', readOnly: true }],
  ];
  assert.deepEqual(await detect(request(probes)), []);
  assert.deepEqual(await detect({ tools: [] }), []);
  for (const body of [{}, { tools: 'ssh' }]) {
    assert.equal((await svc.request('POST', '/tools/detect', body)).status, 400, JSON.stringify(body));
  }
});

test('container mounts: only the known pairs, recorded with the environment, nothing put into its folder', async (t) => {
  const svc = await startWithTools(t);
  await svc.request('POST', '/containers', { projectId: 'env-tools' });
  const folder = path.join(svc.home, 'Quorvel', 'env-tools');
  const put = (id, body) => svc.request('PUT', `/containers/${id}/mounts`, body);
  const mountsOf = async () => (await svc.request('GET', '/containers/env-tools')).json.mounts;
  assert.deepEqual(await mountsOf(), []);

  const refused = [
    {},
    { mounts: 'ssh' },
    { mounts: ['~/.ssh'] },
    { mounts: [{ ...SSH, hostPath: '/etc' }] },
    { mounts: [{ ...SSH, hostPath: '~/.ssh/' }] },
    { mounts: [{ ...SSH, readOnly: false }] },
    { mounts: [{ ...SSH, readOnly: 'true' }] },
    { mounts: [{ ...CLAUDE, containerPath: '/root/.claude' }] },
    { mounts: [SSH, { hostPath: '~/.gnupg', containerPath: '/home/developer/.gnupg', readOnly: true }] },
  ];
  for (const body of refused) {
    const r = await put('env-tools', body);
    assert.equal(r.status, 400, JSON.stringify(body));
    assert.equal(typeof r.json.error, 'string');
  }
  assert.deepEqual(await mountsOf(), []);
  assert.equal((await put('no-such-env', { mounts: [SSH] })).status, 404);
  assert.equal((await put('..', { mounts: [SSH] })).status, 400);

  const ok = await put('env-tools', { mounts: [SSH, CLAUDE, SSH] });
  assert.equal(ok.status, 200, ok.text);
  assert.deepEqual(await mountsOf(), [SSH, CLAUDE]);
  // Stop and start keep their meaning and the record.
  await svc.request('POST', '/containers/env-tools/stop');
  await svc.request('POST', '/containers/env-tools/start');
  assert.deepEqual(await mountsOf(), [SSH, CLAUDE]);
  assert.deepEqual(fs.readdirSync(folder), []);
  assert.equal((await put('env-tools', { mounts: [] })).status, 200);
  assert.deepEqual(await mountsOf(), []);
});

test('a database made before mounts were recorded gets the column, its rows kept', async () => {
  const { default: Database } = await import('better-sqlite3');
  const { createTables } = await import('../src/db/schema.js');
  const db = new Database(':memory:');
  db.exec(`CREATE TABLE containers (id TEXT NOT NULL PRIMARY KEY, project_id TEXT, name TEXT, type TEXT NOT NULL,
    status TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL)`);
  db.prepare("INSERT INTO containers VALUES ('old', 'old', 'old', 'environment', 'stopped', 't', 't')").run();
  createTables(db);
  createTables(db);
  assert.deepEqual(db.prepare('SELECT id, mounts FROM containers').all(), [{ id: 'old', mounts: null }]);
  db.close();
});
