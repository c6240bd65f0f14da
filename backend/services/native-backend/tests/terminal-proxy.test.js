import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { startService } from './helpers/server.js';
import { proxyTerminal, waitUntil } from './helpers/terminal-client.js';

const canConnect = (port) =>
  new Promise((resolve) => {
    const s = net.connect(port, '127.0.0.1');
    s.once('connect', () => resolve(s.destroy() || true));
    s.once('error', () => resolve(false));
  });

const strictUtf8 = new TextDecoder('utf-8', { fatal: true });

async function open(svc, urlPath, options) {
  const c = proxyTerminal(svc.proxyPort, urlPath, options);
  await c.opened;
  c.handshake(100, 30);
  return c;
}

test('terminal proxy: token, Host, Origin and subprotocol checks; a plain shell; tmux sessions with client counts', async (t) => {
  const svc = await startService();
  t.after(() => svc.close());
  fs.mkdirSync(path.join(svc.home, 'Quorvel', 'env1'), { recursive: true });
  await waitUntil(
    () => canConnect(svc.proxyPort),
    () => 'the proxy port',
    15000,
  );
  const { token } = (await svc.request('POST', '/terminal/token', undefined, { 'X-GitHub-Token': 'gh' })).json;

  const refusals = [
    ['/terminal/env1', {}, 401],
    ['/terminal/env1', { token: 'not-a-token' }, 401],
    ['/terminal/env1', { token, protocols: [] }, 400],
    ['/terminal/env1', { token, headers: { Origin: 'http://evil.example' } }, 403],
    ['/terminal/env1', { token, headers: { Host: 'evil.example:4445' } }, 403],
    ['/terminal/..%2Fx', { token }, 400],
    ['/terminal/nowhere', { token }, 404],
    ['/terminal/env1/a%20b', { token }, 400],
  ];
  for (const [urlPath, options, status] of refusals) {
    await assert.rejects(
      proxyTerminal(svc.proxyPort, urlPath, options).opened,
      new RegExp(`HTTP ${status}`),
      `${urlPath} ${JSON.stringify(options)}`,
    );
  }
  assert.ok(!svc.stdout().includes(token) && !svc.stderr().includes(token), 'the token is never logged');

  // Without a tmux id: a plain shell in the environment's folder, ended with its socket.
  const plain = await open(svc, '/terminal/env1', { token });
  assert.equal(plain.ws.protocol, 'tty');
  await plain.waitCount(1);
  plain.type('echo "pid=$$ size=$(stty size) é€😀"\r');
  await plain.waitOutput('size=30 100 é€😀');
  for (const frame of plain.outputFrames()) strictUtf8.decode(frame);
  plain.ws.send(Buffer.concat([Buffer.from('1'), Buffer.from(JSON.stringify({ columns: 90, rows: 20 }))]));
  plain.type('stty size\r');
  await plain.waitOutput('20 90');
  const pid = /pid=(\d+)/.exec(plain.output())[1];
  plain.ws.close();
  await plain.whenClosed();
  await waitUntil(
    () => !fs.existsSync(`/proc/${pid}`),
    () => `shell ${pid} to end`,
    10000,
  );
  assert.deepEqual((await svc.request('GET', '/terminal/all-sessions')).json, [], 'a plain shell is no tmux session');

  // With a tmux id: the session is made for the environment and shared between sockets.
  const one = await open(svc, '/terminal/env1/shared-1', { token });
  await one.waitCount(1);
  const two = await open(svc, '/terminal/env1/shared-1', { token });
  await Promise.all([one.waitCount(2), two.waitCount(2)]);
  one.type('echo QV$((7*6))DONE\r');
  await two.waitOutput('QV42DONE');
  const [entry] = (await svc.request('GET', '/terminal/all-sessions')).json;
  assert.deepEqual([entry.id, entry.projectId, entry.clientCount], ['shared-1', 'env1', 2]);
  two.ws.close();
  await one.waitCount(1);

  // The session's shell ending closes the socket normally.
  one.type('exit\r');
  assert.equal((await one.whenClosed()).code, 1000);
});

test('terminal proxy: a taken port gives one log line, and the service runs on', async (t) => {
  const taken = net.createServer();
  await new Promise((resolve) => taken.listen(0, '127.0.0.1', resolve));
  t.after(() => taken.close());
  const { port } = taken.address();
  const svc = await startService({ env: { QUORVEL_TERMINAL_PROXY_PORT: String(port) } });
  t.after(() => svc.close());
  const line = `Terminal proxy not started: port ${port} is in use`;
  await waitUntil(
    () => svc.stderr().includes(line),
    () => `"${line}" in ${svc.stderr()}`,
    15000,
  );
  assert.equal(svc.stderr().trim(), line);
  assert.equal((await svc.request('GET', '/terminal/all-sessions')).status, 200);
});

test('terminal proxy: a proxy whose service dies while it starts ends instead of holding the service streams', async () => {
  // A stand-in service forks the proxy and exits at once, before the proxy has started listening.
  const probe = net.createServer();
  await new Promise((resolve) => probe.listen(0, '127.0.0.1', resolve));
  const { port } = probe.address();
  await new Promise((resolve) => probe.close(resolve));
  const main = path.resolve('src/terminal-proxy/main.js');
  const parent = spawnSync(
    process.execPath,
    [
      '-e',
      `const c = require('node:child_process').fork(${JSON.stringify(main)}, [], { stdio: 'ignore', detached: true });
     console.log(c.pid); process.exit(0);`,
    ],
    { env: { ...process.env, QUORVEL_TERMINAL_PROXY_PORT: String(port) }, encoding: 'utf8' },
  );
  const pid = Number(parent.stdout.trim());
  assert.ok(pid > 0, parent.stderr);
  const alive = () => {
    try {
      process.kill(pid, 0);
      return true;
    } catch {
      return false;
    }
  };
  try {
    await waitUntil(
      () => !alive(),
      () => `the orphaned proxy ${pid} still runs`,
      15000,
    );
  } finally {
    if (alive()) process.kill(pid, 'SIGKILL');
  }
});
