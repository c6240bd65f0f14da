// The terminal proxy ends with the service that started it, also when the service ended while the
// proxy was still starting (before it could hear the channel close).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fork } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const MAIN = fileURLToPath(new URL('../src/terminal-proxy/main.js', import.meta.url));

test('a proxy whose service left during its start-up ends by itself', { timeout: 30000 }, async (t) => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-proxy-orphan-'));
  t.after(() => fs.rmSync(home, { recursive: true, force: true }));
  const port = String(40000 + Math.floor(Math.random() * 20000));
  const child = fork(MAIN, [], { stdio: 'ignore', env: { ...process.env, HOME: home, QUORVEL_TERMINAL_PROXY_PORT: port } });
  t.after(() => child.kill('SIGKILL'));
  const exited = new Promise((resolve) => child.once('exit', (code) => resolve(code)));
  // The channel closes at once, as when the service is killed right after starting it.
  child.disconnect();
  const code = await Promise.race([exited, new Promise((resolve) => setTimeout(() => resolve('still running'), 15000))]);
  assert.equal(code, 0);
});
