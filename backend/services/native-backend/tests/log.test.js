import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DEADLINE_MS, startService } from './helpers/server.js';

test('log lines, host and origin checks', async (t) => {
  const svc = await startService();
  t.after(() => svc.close());

  // The answer may leave before the line reaches the pipe: wait for the line to be out.
  const printed = async (line) => {
    for (const deadline = Date.now() + DEADLINE_MS; !svc.stdout().split(/\r\n|\r|\n/).includes(line) && Date.now() < deadline; ) {
      await new Promise((res) => setTimeout(res, 20));
    }
  };
  const r = await svc.request('POST', '/log', { level: 'warn', message: 'two\nlines' });
  assert.equal(r.status, 200);
  await printed('[page:warn] two\\nlines');
  assert.match(svc.stdout(), /^\[page:warn\] two\\nlines$/m);

  // A lone carriage return cannot start a line of its own either.
  const forged = await svc.request('POST', '/log', { level: 'log', message: 'x\r[page:log] FORGED' });
  assert.equal(forged.status, 200);
  await printed('[page:log] x\\r[page:log] FORGED');
  const entries = svc.stdout().split(/\r\n|\r|\n/);
  assert.ok(entries.includes('[page:log] x\\r[page:log] FORGED'), svc.stdout());
  assert.ok(!entries.includes('[page:log] FORGED'), svc.stdout());

  const cases = [
    { headers: { Origin: 'zelvo://localhost' }, status: 200, acao: 'zelvo://localhost' },
    { headers: { Origin: 'http://evil.example' }, status: 403 },
    { headers: { Host: 'evil.example:80' }, status: 403 },
  ];
  for (const c of cases) {
    const res = await svc.request('POST', '/log', { level: 'log', message: 'x' }, c.headers);
    assert.equal(res.status, c.status, JSON.stringify(c.headers));
    if (c.acao) assert.equal(res.headers.get('access-control-allow-origin'), c.acao);
    assert.ok(res.json && (c.status === 200 || typeof res.json.error === 'string'));
  }
});
