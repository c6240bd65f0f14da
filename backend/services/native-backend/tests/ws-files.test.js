import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startCodeHostService } from './git-helpers.js';
import { allowedHosts, makeOriginPolicy, upgradeVerifier } from '../src/shared/origin.js';
import { openSocket } from './helpers/socket.js';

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
  assert.deepEqual(await s.next((m) => m.type === 'error'), {
    type: 'error',
    message: 'Path escapes its root',
    projectId: 'plink',
  });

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

  // A project folder that is a link to another folder of the workspace: its changes arrive, relative
  // to the project folder.
  const target = svc.projectDir('real-folder');
  fs.mkdirSync(target);
  fs.symlinkSync(target, svc.projectDir('linked'));
  s.send({ type: 'subscribe', projectId: 'linked' });
  await s.next((m) => m.type === 'subscribed' && m.projectId === 'linked');
  fs.writeFileSync(path.join(target, 'through-link.txt'), 'x\n');
  const linked = await s.next((m) => m.type === 'fileChange' && m.events.some((e) => e.path === 'through-link.txt'));
  // The write may come as an add and a change of the same path; every event names it as the project sees it.
  assert.deepEqual([...new Set(linked.events.map((e) => e.path))], ['through-link.txt']);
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
