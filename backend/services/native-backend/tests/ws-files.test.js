import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import WebSocket from 'ws';
import { startCodeHostService } from './git-helpers.js';
import { allowedHosts, makeOriginPolicy, upgradeVerifier } from '../src/shared/origin.js';

// Collects the socket's frames; next(type) waits for the next frame of that type.
function openSocket(url, headers) {
  const ws = new WebSocket(url, { headers });
  const frames = [];
  const waiters = [];
  ws.on('message', (data) => {
    const msg = JSON.parse(data.toString());
    const w = waiters.find((x) => x.pred(msg));
    if (!w) return void frames.push(msg);
    waiters.splice(waiters.indexOf(w), 1);
    w.resolve(msg);
  });
  const next = (pred) =>
    new Promise((resolve) => {
      const seen = frames.find(pred);
      if (seen) {
        frames.splice(frames.indexOf(seen), 1);
        return resolve(seen);
      }
      waiters.push({ pred, resolve });
    });
  const opened = new Promise((resolve, reject) => {
    ws.once('open', resolve);
    ws.once('error', reject);
    ws.once('unexpected-response', (req, res) => {
      req.destroy();
      reject(new Error(`HTTP ${res.statusCode}`));
    });
  });
  return { ws, opened, next, send: (m) => ws.send(JSON.stringify(m)) };
}

test('file-change socket: subscribe, a new file arrives as an add event, errors, pong', async (t) => {
  const svc = await startCodeHostService(t);
  const root = svc.projectDir('watched');
  fs.mkdirSync(path.join(root, 'src'), { recursive: true });
  const url = `ws://127.0.0.1:${svc.port}/ws/files`;

  await assert.rejects(openSocket(url, { Origin: 'http://evil.example' }).opened, /403/);

  const s = openSocket(url, { Origin: 'zelvo://localhost' });
  t.after(() => s.ws.close());
  await s.opened;

  s.send({ type: 'ping' });
  assert.deepEqual(await s.next((m) => m.type === 'pong'), { type: 'pong' });
  s.ws.send('not json');
  assert.equal((await s.next((m) => m.type === 'error')).message, 'Invalid message');
  s.send({ type: 'subscribe', projectId: '../etc' });
  assert.equal((await s.next((m) => m.type === 'error')).message, 'Invalid project id');

  // A project folder that is a symbolic link out of the workspace is not watched.
  const outside = fs.mkdtempSync(path.join(svc.home, 'outside-'));
  fs.symlinkSync(outside, svc.projectDir('plink'));
  s.send({ type: 'subscribe', projectId: 'plink' });
  assert.deepEqual(await s.next((m) => m.type === 'error'), { type: 'error', message: 'Path escapes its root', projectId: 'plink' });

  s.send({ type: 'subscribe', projectId: 'watched' });
  assert.deepEqual(await s.next((m) => m.type === 'subscribed'), { type: 'subscribed', projectId: 'watched' });

  fs.writeFileSync(path.join(root, 'src', 'new.txt'), 'hello\n');
  const batch = await s.next((m) => m.type === 'fileChange' && m.events.some((e) => e.path === 'src/new.txt'));
  const event = batch.events.find((e) => e.path === 'src/new.txt');
  assert.equal(event.type, 'add');
  assert.equal(event.isDirectory, false);
  assert.equal(typeof event.timestamp, 'number');

  fs.mkdirSync(path.join(root, 'docs'));
  const dir = await s.next((m) => m.type === 'fileChange' && m.events.some((e) => e.path === 'docs'));
  assert.deepEqual(dir.events.find((e) => e.path === 'docs').isDirectory, true);

  s.send({ type: 'unsubscribe', projectId: 'watched' });
  assert.deepEqual(await s.next((m) => m.type === 'unsubscribed'), { type: 'unsubscribed', projectId: 'watched' });
});

// The HTTP checks answer a foreign Origin before any upgrade starts, so the upgrade's own check is
// tried on its own here.
test('the socket upgrade checks Host and Origin by itself', () => {
  const verify = upgradeVerifier(allowedHosts(4446), makeOriginPolicy(['http://localhost:9000']));
  const cases = [
    [{ host: '127.0.0.1:4446', origin: 'zelvo://localhost' }, true],
    [{ host: 'localhost:4446', origin: 'http://localhost:9000' }, true],
    [{ host: '[::1]:4446' }, true],
    [{ host: '127.0.0.1:4446', origin: 'http://evil.example' }, false],
    [{ host: '127.0.0.1:4446', origin: 'null' }, false],
    [{ host: 'evil.example:4446', origin: 'zelvo://localhost' }, false],
    [{ host: '127.0.0.1:4447' }, false],
  ];
  for (const [headers, allowed] of cases) {
    let answer;
    verify({ req: { headers } }, (ok, code) => {
      answer = { ok, code };
    });
    assert.deepEqual(answer, { ok: allowed, code: 403 }, JSON.stringify(headers));
  }
});
