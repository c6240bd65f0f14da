import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DEADLINE_MS, startService } from './helpers/server.js';

// Waits until the service has printed `line` as a line of its own.
async function printed(svc, line) {
  const deadline = Date.now() + DEADLINE_MS;
  while (!svc.stdout().split('\n').includes(line)) {
    if (Date.now() > deadline) assert.fail(`not printed: ${JSON.stringify(line)}\n${svc.stdout()}`);
    await new Promise((res) => setTimeout(res, 20));
  }
}

test('log lines, host and origin checks', async (t) => {
  const svc = await startService();
  t.after(() => svc.close());

  const r = await svc.request('POST', '/log', { level: 'warn', message: 'two\nlines' });
  assert.equal(r.status, 200);
  await printed(svc, '[page:warn] two\\nlines');

  // A lone carriage return cannot start a line of its own either.
  const forged = await svc.request('POST', '/log', { level: 'log', message: 'x\r[page:log] FORGED' });
  assert.equal(forged.status, 200);
  await printed(svc, '[page:log] x\\r[page:log] FORGED');
  const entries = svc.stdout().split(/\r\n|\r|\n/);
  assert.ok(!entries.includes('[page:log] FORGED'), svc.stdout());

  // Nor any other line break a reader may split on, nor a control character that would drive the
  // terminal the output is shown in: each is written as an escape.
  const controls = [
    ['line separator', 'a\u2028[page:log] FORGED', 'a\\u2028[page:log] FORGED'],
    ['paragraph separator', 'a\u2029b', 'a\\u2029b'],
    ['next line (C1)', 'a\u0085[page:log] FORGED', 'a\\u0085[page:log] FORGED'],
    ['vertical tab and form feed', 'a\u000bb\u000cc', 'a\\u000bb\\u000cc'],
    ['an escape sequence that clears the screen', 'a\u001b[2J\u001b]0;title\u0007b', 'a\\u001b[2J\\u001b]0;title\\u0007b'],
    ['the C1 control sequence introducer', 'a\u009b31mb', 'a\\u009b31mb'],
    ['NUL, DEL and a tab', 'a\u0000b\u007fc\td', 'a\\u0000b\\u007fc\\td'],
    ['CR LF', 'a\r\nb', 'a\\nb'],
  ];
  for (const [what, message, shown] of controls) {
    assert.equal((await svc.request('POST', '/log', { level: 'info', message })).status, 200, what);
    await printed(svc, `[page:info] ${shown}`);
  }
  assert.doesNotMatch(svc.stdout(), /[\u0000-\u0009\u000b-\u001f\u007f-\u009f\u2028\u2029]/);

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
