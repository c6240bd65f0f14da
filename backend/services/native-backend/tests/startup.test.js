// Start-up on the port: the service takes its port before its modules have loaded, and what arrives
// meanwhile is answered once it is ready; a port already taken ends the start with the bind error. The
// ready notice the desktop shell waits on (descriptor 3 here) comes once the port is taken.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { freePort, startService } from './helpers/server.js';

const serviceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

// `notice`: hand the service a ready-notice pipe as descriptor 3.
function launch(port, proxyPort, home, { notice = false } = {}) {
  const child = spawn(process.execPath, ['src/index.js'], {
    cwd: serviceDir,
    env: {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: path.join(home, 'data'),
      PORT: String(port),
      QUORVEL_TERMINAL_PROXY_PORT: String(proxyPort),
      ...(notice ? { QUORVEL_READY_FD: '3' } : {}),
    },
    stdio: ['ignore', 'pipe', 'pipe', ...(notice ? ['pipe'] : [])],
  });
  let out = '';
  let err = '';
  child.stdout.on('data', (d) => (out += d));
  child.stderr.on('data', (d) => (err += d));
  const exited = new Promise((resolve) => child.once('exit', resolve));
  return { child, exited, out: () => out, err: () => err, notice: notice ? readNotice(child.stdio[3], port) : null };
}

// What came on the notice pipe until its end, and whether the port answered when its first byte came.
function readNotice(pipe, port) {
  return new Promise((resolve) => {
    let text = '';
    let answered = null;
    pipe.setEncoding('utf8');
    pipe.on('data', (d) => {
      if (!text) answered = canConnect(port);
      text += d;
    });
    pipe.once('close', async () => resolve({ text, answered: await answered }));
  });
}

function canConnect(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });
}

// A connection opened as soon as the port answers, with a request written on it at once.
function earliestRequest(port, request, deadline) {
  return new Promise((resolve, reject) => {
    const attempt = () => {
      if (Date.now() > deadline) return reject(new Error('the port never answered'));
      const socket = net.connect(port, '127.0.0.1');
      socket.once('error', () => setTimeout(attempt, 2));
      socket.once('connect', () => {
        const connectedAt = Date.now();
        let answer = '';
        socket.on('data', (d) => (answer += d));
        socket.once('end', () => resolve({ answer, connectedAt }));
        socket.end(request);
      });
    };
    attempt();
  });
}

test('a request sent the moment the port answers is answered in full once the service is ready', async (t) => {
  const port = await freePort();
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-startup-'));
  const run = launch(port, await freePort(), home);
  t.after(async () => {
    run.child.kill('SIGTERM');
    await run.exited;
    fs.rmSync(home, { recursive: true, force: true });
  });
  const body = JSON.stringify({ sql: 'SELECT 41 + 1 AS answer', params: [] });
  const request =
    `POST /db/query HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nX-User-Id: default\r\nContent-Type: application/json\r\n` +
    `Content-Length: ${Buffer.byteLength(body)}\r\nConnection: close\r\n\r\n${body}`;
  const { answer } = await earliestRequest(port, request, Date.now() + 60000);
  assert.match(answer, /^HTTP\/1\.1 200 /);
  assert.ok(answer.endsWith('{"rows":[{"answer":42}]}'), answer);
  assert.match(run.out(), new RegExp(`listening on 127\\.0\\.0\\.1:${port}`));
});

test('a second service on a port that is taken ends at once with the bind error, and the first goes on', async (t) => {
  const first = await startService();
  t.after(() => first.close());
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-startup-'));
  t.after(() => fs.rmSync(home, { recursive: true, force: true }));
  const second = launch(first.port, await freePort(), home);
  const code = await second.exited;
  assert.equal(code, 1);
  assert.match(second.err(), /^Failed to start workspace service: .*EADDRINUSE/m);
  const still = await first.request('POST', '/db/query', { sql: 'SELECT 1 AS one', params: [] }, { 'X-User-Id': 'default' });
  assert.deepEqual(still.json, { rows: [{ one: 1 }] });
});

test('the ready notice comes once the port is taken and then ends; a failed start ends it with nothing said', async (t) => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-startup-'));
  t.after(() => fs.rmSync(home, { recursive: true, force: true }));
  const port = await freePort();
  const run = launch(port, await freePort(), home, { notice: true });
  t.after(async () => {
    run.child.kill('SIGTERM');
    await run.exited;
  });
  // The pipe ends while the service goes on running: it closed its end, so its children hold none.
  let timer;
  const late = new Promise((resolve) => (timer = setTimeout(resolve, 60000, 'no notice within a minute')));
  const notice = await Promise.race([run.notice, late]);
  clearTimeout(timer);
  assert.deepEqual(notice, { text: '\n', answered: true });
  assert.equal(run.child.exitCode, null);

  const taken = launch(port, await freePort(), home, { notice: true });
  assert.equal(await taken.exited, 1);
  assert.deepEqual(await taken.notice, { text: '', answered: null });
});
