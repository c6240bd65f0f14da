import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startService } from './helpers/server.js';

test('CORS: the app and configured origins only, with preflights', async (t) => {
  const svc = await startService({ env: { QUORVEL_ALLOWED_ORIGINS: 'http://localhost:5173, http://127.0.0.1:4173' } });
  t.after(() => svc.close());
  const allowed = ['zelvo://localhost', 'http://localhost:5173', 'http://127.0.0.1:4173'];
  const refused = ['http://evil.example', 'null', 'zelvo://localhost.evil', 'http://localhost:5174', 'https://localhost:5173'];

  for (const origin of allowed) {
    const pre = await svc.request('OPTIONS', '/db/query', undefined, {
      Origin: origin,
      'Access-Control-Request-Method': 'POST',
      'Access-Control-Request-Headers': 'content-type, x-user-id',
    });
    assert.equal(pre.status, 204, origin);
    assert.equal(pre.headers.get('access-control-allow-origin'), origin);
    const allowHeaders = pre.headers.get('access-control-allow-headers').toLowerCase();
    for (const h of ['content-type', 'authorization', 'x-github-token', 'x-user-id']) assert.ok(allowHeaders.includes(h), h);
    const methods = pre.headers.get('access-control-allow-methods');
    for (const m of ['GET', 'POST', 'PUT', 'DELETE']) assert.ok(methods.includes(m), m);

    const r = await svc.request('POST', '/db/query', { sql: 'SELECT 1 AS one', params: [] }, { Origin: origin });
    assert.equal(r.status, 200);
    assert.equal(r.headers.get('access-control-allow-origin'), origin);
    assert.notEqual(r.headers.get('access-control-allow-origin'), '*');
  }

  for (const origin of refused) {
    const pre = await svc.request('OPTIONS', '/db/query', undefined, { Origin: origin, 'Access-Control-Request-Method': 'POST' });
    assert.equal(pre.status, 403, origin);
    assert.equal(pre.headers.get('access-control-allow-origin'), null);
    const r = await svc.request('POST', '/db/execute', { sql: 'DELETE FROM settings', params: [] }, { Origin: origin });
    assert.equal(r.status, 403, origin);
    assert.equal(typeof r.json.error, 'string');
  }

  // Requests without Origin (the shell, tools) pass; foreign Host names never do.
  const hosts = [
    [`127.0.0.1:${svc.port}`, 200],
    [`localhost:${svc.port}`, 200],
    [`[::1]:${svc.port}`, 200],
    ['evil.example', 403],
    [`evil.example:${svc.port}`, 403],
    [`127.0.0.1:${svc.port + 1}`, 403],
  ];
  for (const [host, status] of hosts) {
    const r = await svc.request('POST', '/db/query', { sql: 'SELECT 1', params: [] }, { Host: host });
    assert.equal(r.status, status, host);
  }
});
