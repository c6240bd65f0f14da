import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startService } from './helpers/server.js';

test('containers: both create forms, status, start, stop, delete', async (t) => {
  const svc = await startService();
  t.after(() => svc.close());
  const folder = (id) => path.join(svc.home, 'Quorvel', id);
  const json = { 'Content-Type': 'application/json' };

  const env = await svc.request('POST', '/containers', { projectId: 'env-1' });
  assert.equal(env.status, 200, env.text);
  assert.equal(env.json.containerId, 'env-1');
  assert.ok(fs.statSync(folder('env-1')).isDirectory());
  fs.writeFileSync(path.join(folder('env-1'), 'cloned.txt'), 'x');
  // Asking again for the same project reuses the folder and its contents.
  const again = await svc.request('POST', '/containers', { projectId: 'env-1' });
  assert.equal(again.json.containerId, 'env-1');
  assert.ok(fs.existsSync(path.join(folder('env-1'), 'cloned.txt')));

  const imp = await svc.request('POST', '/containers', { name: 'My folder', type: 'local-import' });
  assert.equal(imp.status, 200, imp.text);
  assert.match(imp.json.containerId, /^[A-Za-z0-9._-]+$/);
  assert.ok(fs.statSync(folder(imp.json.containerId)).isDirectory());
  const imp2 = await svc.request('POST', '/containers', { name: 'My folder', type: 'local-import' });
  assert.notEqual(imp2.json.containerId, imp.json.containerId);

  // The page's start and stop calls carry the JSON content type and no body.
  const steps = [
    ['GET', '', 'running'],
    ['POST', '/stop', 'stopped'],
    ['GET', '', 'stopped'],
    ['POST', '/start', 'running'],
    ['GET', '', 'running'],
  ];
  for (const [method, suffix, status] of steps) {
    const r = await svc.request(method, `/containers/env-1${suffix}`, undefined, json);
    assert.equal(r.status, 200, `${method} ${suffix}: ${r.text}`);
    if (method === 'GET') assert.equal(r.json.status, status);
  }
  const imported = await svc.request('GET', `/containers/${imp.json.containerId}`);
  assert.equal(imported.json.type, 'local-import');
  assert.equal(imported.json.name, 'My folder');

  // Files of an imported folder are addressed by its container id.
  const up = await svc.request('POST', `/files/${imp.json.containerId}/bulk`, {
    files: [{ path: 'a/b.txt', content: Buffer.from('hi').toString('base64'), encoding: 'base64' }],
  });
  assert.equal(up.status, 200, up.text);

  for (const id of ['env-1', imp.json.containerId]) {
    const del = await svc.request('DELETE', `/containers/${id}`, undefined, json);
    assert.equal(del.status, 200, del.text);
    assert.ok(!fs.existsSync(folder(id)));
    assert.equal((await svc.request('GET', `/containers/${id}`)).status, 404);
    assert.equal((await svc.request('DELETE', `/containers/${id}`)).status, 404);
  }
  assert.ok(fs.existsSync(folder(imp2.json.containerId)));
});
